/*
 * Tells the user that the server session has ended and opens the login page again through the
 * message window. It then runs one of two main-window actions, depending on how the login ended.
 * SetSessionRenewalActions stores both actions in file-level function objects. Run skips an empty
 * action, so a renewal before the main window sets them only shows the messages.
 */
#include "windows/dialogs/session_renewal.h"

#include "server_link/connection.h"
#include "server_link/globals.h"
#include "windows/dialogs/message_window.h"
#include "windows/platform/message_boxes.h"

namespace {

std::function<void()> closeWindowAction;
std::function<void()> prepareForAccountAction;

void Run(const std::function<void()>& action)
{
    if (action)
        action();
}

} // namespace

void SetSessionRenewalActions(std::function<void()> closeWindow, std::function<void()> prepareForAccount)
{
    closeWindowAction = std::move(closeWindow);
    prepareForAccountAction = std::move(prepareForAccount);
}

// Example: " Нет доступа " becomes "Нет доступа." and a newline, then the fixed line. A blank
// failure gives the fixed line alone, with no leading newline.
QString SessionEndedText(const QString& failure)
{
    QString text = failure.trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    return text + QStringLiteral("Войдите снова и повторите действие.");
}

bool RenewSession(const QString& failure)
{
    if (frmMessage == nullptr) { // no window to log in with: say it at least
        MessageBoxes::showError(SessionEndedText(failure));
        return false;
    }
    // Kept from before the login so that a login into another organisation can be noticed
    // afterwards.
    const int organisation = CurrentMO;
    frmMessage->ShowModalForm(msgtError, QStringLiteral("Ошибка!"), SessionEndedText(failure));
    // Any result other than mrOk counts as the user closing the login page.
    if (frmMessage->ShowModalForm(msgtLogin, QStringLiteral("Авторизация"), QString()) != mrOk) {
        Run(closeWindowAction);
        return false;
    }
    // The other supervisor sees other pages.
    if (CurrentMO != organisation)
        Run(prepareForAccountAction);
    return true;
}

bool RenewSessionIfEnded()
{
    if (Client == nullptr || !Client->SessionEnded())
        return false;
    RenewSession(QString::fromStdString(Client->LastFailure().Reason()));
    return true;
}
