#include "windows/pages/server_reason.h"

#include "server_link/rest_client.h"
#include "windows/dialogs/message_window.h"

std::string ServerFailureReason(const TSQLHttpClient& client)
{
    return client.LastFailure().Reason();
}

bool LastCallFailed(const TSQLHttpClient& client)
{
    return client.LastFailure().Failed();
}

void ShowServerFailure(const QString& what, const TSQLHttpClient& client)
{
    if (frmMessage)
        frmMessage->ShowModalForm(msgtError, QStringLiteral("Ошибка!"),
                                  what + QLatin1Char('\n') + QString::fromStdString(ServerFailureReason(client)));
}
