#include "windows/pages/admin_session.h"

#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/http_client.h"
#include "server_link/rest_client.h"
#include "windows/pages/server_reason.h"

AdminSession::AdminSession(const std::string& name, const std::string& password)
{
    if (!Model) {
        m_reason = "Соединение с сервером не установлено.";
        return;
    }
    // the timeouts of the client program's own connection (mode 0)
    m_client = std::make_unique<TSQLHttpClient>(ServerAddress, ServerPort, *Model, TimeoutsForMode(0));
    if (m_client->SetUser(name, password)) {
        m_outcome = AdminLogonOutcome::Accepted;
        return;
    }
    const int status = m_client->LastErrorCode();
    if (status == 401 || status == 403) {
        m_outcome = AdminLogonOutcome::Refused;
        return;
    }
    m_reason = ServerFailureReason(*m_client);
}

AdminSession::~AdminSession()
{
    if (m_client && m_client->HasSession())
        m_client->SessionClose();
}
