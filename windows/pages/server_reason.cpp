/*
 * Reads the reason and state of a client's last failed call and shows error or notice texts in the
 * message window, falling back to a plain message box when that window does not exist.
 */
#include "windows/pages/server_reason.h"

#include "server_link/connection.h"
#include "server_link/rest_client.h"
#include "windows/dialogs/message_window.h"
#include "windows/dialogs/session_renewal.h"
#include "windows/platform/message_boxes.h"

namespace {

constexpr const char* NoConnectionText = "Соединение с сервером не установлено.";

} // namespace

std::string ServerFailureReason(const TSQLHttpClient& client) { return client.LastFailure().Reason(); }

std::string LastFailureReason()
{
    if (!Client)
        return NoConnectionText;
    const std::string reason = ServerFailureReason(*Client);
    // A full stop is added only to a non-empty reason, so a missing reason stays empty rather than
    // becoming ".".
    return reason.empty() ? std::string() : reason + ".";
}

bool LastCallFailed(const TSQLHttpClient& client) { return client.LastFailure().Failed(); }

bool WriteOutcomeUnknown(const TSQLHttpClient& client) { return client.LastFailure().outcomeUnknown; }

void ShowServerFailure(const QString& what, const TSQLHttpClient& client, const QString& whenUnknown)
{
    // A session the server no longer knows is told as such, with a new login.
    if (&client == Client.get() && RenewSessionIfEnded())
        return;
    // The alternative text replaces `what` only when the write's outcome is unknown and a text was
    // given; the reason always follows on its own line.
    const QString first = WriteOutcomeUnknown(client) && !whenUnknown.isEmpty() ? whenUnknown : what;
    ShowErrorText(first + QLatin1Char('\n') + QString::fromStdString(ServerFailureReason(client)));
}

void ShowErrorText(const QString& text)
{
    if (frmMessage)
        frmMessage->ShowModalForm(msgtError, QStringLiteral("Ошибка!"), text);
    else
        MessageBoxes::showError(text);
}

void ShowNoticeText(const QString& text)
{
    if (frmMessage)
        frmMessage->ShowModalForm(msgtError, QStringLiteral("Внимание"), text);
    else
        MessageBoxes::showMessage(text);
}
