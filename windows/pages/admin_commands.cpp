/*
 * Runs administrative commands in an administrator session of their own. RunAdminCommand swaps the
 * message window's login handler for one that opens an AdminSession, while AdminLoginPage adjusts
 * the login page for as long as it exists; after the window closes it reports a failed login, runs
 * the command through RunWork and, unless cancelled, calls the follow-up with the same client. The
 * session is destroyed, and so logged out, when RunAdminCommand returns or throws. The region
 * clean-up counts the statements the server accepted so that a partial run can be reported.
 */
#include "windows/pages/admin_commands.h"

#include <QEvent>
#include <QTimer>
#include <memory>
#include <string>

#include "server_link/rest_client.h"
#include "windows/dialogs/message_window.h"
#include "windows/pages/admin_session.h"
#include "windows/pages/case_form.h"
#include "windows/pages/region_cleanup.h"
#include "windows/pages/report_worker.h"
#include "windows/pages/server_reason.h"
#include "windows/widgets/upper_case_edit.h"

namespace {

// While the login page asks for the administrator: "Admin" in the login field, the
// focus in the password field, and both fields keeping the case as typed.
class AdminLoginPage : public QObject {
public:
    explicit AdminLoginPage(TfrmMessage* window) : m_window(window)
    {
        // The filter must be in place before the window is shown, since it acts on the Show event;
        // upper casing is turned off so the administrator's login and password keep their case.
        m_window->installEventFilter(this);
        m_window->edtLogin->setUpperCasing(false);
        m_window->edtPassword->setUpperCasing(false);
    }
    ~AdminLoginPage() override
    {
        m_window->removeEventFilter(this);
        m_window->edtLogin->setUpperCasing(true);
        m_window->edtPassword->setUpperCasing(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            m_window->edtLogin->setText(QString::fromUtf8(AdminLogonName));
            // A zero-delay single shot runs after the Show event has been handled, so the focus
            // lands on the password field once the window is up; the field is the timer's context
            // object.
            QTimer::singleShot(0, m_window->edtPassword,
                               [edit = m_window->edtPassword] { edit->setFocus(Qt::OtherFocusReason); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmMessage* m_window;
};

} // namespace

bool RunAdminCommand(const std::function<void(TSQLHttpClient& admin)>& command,
                     const std::function<void(TSQLHttpClient& admin)>& afterwards)
{
    // Both are filled only inside the login handler: `session` on an accepted login, `failure` on
    // a failed one. Both stay empty when the window is closed without either.
    std::unique_ptr<AdminSession> session;
    std::string failure;
    {
        ScopedSeam<TfrmMessage::LoginFunction> login(
            TfrmMessage::loginSeam(), [&](const std::string& name, const std::string& password) {
                auto attempt = std::make_unique<AdminSession>(name, password);
                switch (attempt->Outcome()) {
                case LoginOutcome::Accepted: session = std::move(attempt); return true;
                case LoginOutcome::Refused: return false; // the window shakes: another try, or Esc
                case LoginOutcome::Failed:
                    failure = attempt->Reason();
                    return true; // the window closes; the reason follows
                }
                return false;
            });
        // Declared after the seam, so it is destroyed first, and both are gone before the error
        // window below opens, which then shows without the administrator's changes.
        AdminLoginPage page(frmMessage);
        frmMessage->ShowModalForm(msgtLogin, QStringLiteral("Вход администратора"), QString());
    }
    if (!failure.empty()) {
        frmMessage->ShowModalForm(msgtError, QStringLiteral("Ошибка!"),
                                  QStringLiteral("Вход администратора не выполнен.\n") +
                                      QString::fromStdString(failure));
        return false;
    }
    if (!session)
        return false;
    // On the worker, like a report; what it raised is raised here again.
    TSQLHttpClient& admin = session->Client();
    const WorkOutcome outcome = RunWork(
        QStringLiteral("Команда администратора"),
        [&command, &admin](const ReportContext&) {
            command(admin);
            return std::string();
        },
        ReportContext::Current());
    // Rethrowing unwinds `session`, so the administrator session is logged out on an error as
    // well.
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    // Runs while `session` still lives, so `admin` is valid here; a cancelled run skips it and
    // still returns true.
    if (!outcome.cancelled && afterwards)
        afterwards(admin);
    return true;
}

void btnUpdateRZClick()
{
    const std::vector<std::string> statements = RegionCleanupStatements();
    std::size_t done = 0;
    RunAdminCommand(
        [&statements, &done](TSQLHttpClient& admin) {
            // After a refusal the later statements are not sent: the user repeats the
            // whole clean-up, which changes nothing that is already clean.
            while (done < statements.size() && admin.Execute(statements[done]))
                ++done;
        },
        [&statements, &done](TSQLHttpClient& admin) {
            if (done == statements.size())
                return;
            // With five statements and the third refused, the loop stops at done = 2 and the text
            // reads "2 из 5"; when all five pass, nothing is shown.
            const QString counted = QStringLiteral("%1 из %2").arg(done).arg(statements.size());
            ShowServerFailure(
                QStringLiteral("Места укуса исправлены не все: выполнено изменений ") + counted + '.', admin,
                QStringLiteral("Места укуса исправлены не все: выполнено изменений ") + counted +
                    QStringLiteral(", сервер не подтвердил следующее."));
        });
}

void btnAddUserClick()
{
    RunAdminCommand([](TSQLHttpClient&) {});
}

void btnWorkMarkingClick()
{
    RunAdminCommand([](TSQLHttpClient&) {});
}

void btnUpdateClick() { }

void btnClearClick(CaseForm& form) { form.SaveRecord(false); }
