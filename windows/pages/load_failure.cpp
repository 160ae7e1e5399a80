/*
 * Keeps asking whether to read again until failure() is empty, the user declines, or session
 * renewal is refused.
 */
#include "windows/pages/load_failure.h"

#include "server_link/connection.h"
#include "server_link/rest_client.h"
#include "windows/dialogs/message_window.h"
#include "windows/dialogs/session_renewal.h"

bool OfferReload(const QString& notRead, const QString& question, const std::function<QString()>& failure,
                 const std::function<void()>& reload)
{
    // failure() is asked again after every reload, so the loop ends as soon as a read succeeds;
    // while it fails, the message calls it a second time for its text.
    while (!failure().isEmpty()) {
        // An ended session is renewed and the data reloaded without asking the question; a refused
        // renewal returns false with the data still unread.
        if (Client != nullptr && Client->SessionEnded()) {
            // Every read fails until a new login: that is what the user is asked for.
            if (!RenewSession(QString::fromStdString(Client->LastFailure().Reason())))
                return false;
            reload();
            continue;
        }
        // Without a message window the question cannot be put, so the data stays unread and false
        // is returned.
        if (frmMessage == nullptr)
            return false;
        const QString text = notRead + QLatin1Char('\n') + failure() + QLatin1Char('\n') + question;
        if (frmMessage->ShowQuestion(QStringLiteral("Внимание"), text, QStringLiteral("Прочитать")) != mrOk)
            return false;
        reload();
    }
    return true;
}
