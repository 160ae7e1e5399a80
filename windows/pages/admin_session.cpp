/*
 * Opens one administrator login on a fresh client from clientSeam and, in the destructor, logs it
 * out when that client holds a session. Without a server connection (Model) no client is made, the
 * outcome keeps its default, Failed, and the reason is set.
 */
#include "windows/pages/admin_session.h"

#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/http_client.h"
#include "server_link/rest_client.h"

AdminSession::AdminSession(const std::string& name, const std::string& password)
{
    if (!Model) {
        m_logon.reason = "Соединение с сервером не установлено.";
        return;
    }
    m_client = clientSeam()();
    m_logon = OpenSession(*m_client, name, password);
}

Seam<std::unique_ptr<TSQLHttpClient>()>& AdminSession::clientSeam()
{
    // the client program's own connection: its server, its checks, its timeouts (mode 0)
    static Seam<std::unique_ptr<TSQLHttpClient>()> seam([] { return NewServerClient(0); });
    return seam;
}

AdminSession::~AdminSession()
{
    if (m_client && m_client->HasSession())
        m_client->SessionClose();
}
