/*
 * Plays the TRIMELON_DRIVE steps against the real windows. A Drive object owned by the application
 * polls every 20 ms. It answers each message window that the watch hands over, and it acts on each
 * new main window once that window is visible and no longer animating. While the Drive lives, it
 * replaces the workbook opener and, if no one has replaced it yet, the message box seam, so that
 * both write to the console and can end a report. Steps are taken from the front of a deque. A
 * report click sets m_awaitingReport, and the next workbook, box or message window then ends the
 * program through the main window's close button.
 */
#include "windows/main/drive_mode.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <deque>

#include "windows/dialogs/message_window.h"
#include "windows/dialogs/message_window_watch.h"
#include "windows/main/main_window.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/workbook_opener.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/message_text.h"
#include "windows/widgets/upper_case_edit.h"

namespace {

struct Step {
    QString command; // "login" or "report"
    QStringList words;
};

void Say(FILE* stream, const QString& text)
{
    // Flushed at once, so a process reading the stream gets each line even when the program ends
    // right after it.
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
    std::fflush(stream);
}

// Types the text into the field one character at a time, as a keyboard would.
void Type(QWidget* field, const QString& text)
{
    // The field gets the focus first, as if tabbed into. Each character then goes as a press and
    // release pair with Key_unknown, the character carried as the event's text.
    field->setFocus(Qt::TabFocusReason);
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
    }
}

class Drive : public QObject {
public:
    Drive(std::deque<Step> steps, QObject* parent) : QObject(parent), m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, &Drive::poll);
        m_timer.start(20);
        WorkbookOpener::seam().replace([this](const QString& path) {
            Say(stdout, QStringLiteral("opened ") + path);
            reportEnded();
            return true;
        });
        // The seam is taken only when no one has replaced it, and the destructor clears it only in
        // that case, so an earlier replacement stays in place.
        m_ownsBoxes = !MessageBoxes::seam().isReplaced();
        if (m_ownsBoxes)
            MessageBoxes::seam().replace([this](MessageBoxes::Kind, const QString& text) {
                Say(stderr, QStringLiteral("box: ") + text);
                reportEnded();
            });
    }
    ~Drive() override
    {
        WorkbookOpener::seam().replace({});
        if (m_ownsBoxes)
            MessageBoxes::seam().replace({});
    }

private:
    // Acts on one window at a time, once its fade-in has ended; every action runs
    // from a timer of its own, as the modal loop it may start must not run inside
    // this one.
    void poll()
    {
        // Message windows come first: while one is pending, this tick does not look at the main
        // window. When none can be taken yet, the next tick 20 ms later tries again.
        if (m_messages.pending()) {
            if (TfrmMessage* window = m_messages.takeShown())
                QTimer::singleShot(0, window, [this, window]() { answer(window); });
            return;
        }
        // m_mainSeen handles each main window once. Because it is a QPointer, it turns null when
        // that window is destroyed, so a later main window still counts as new.
        if (frmMain != nullptr && frmMain != m_mainSeen && frmMain->isVisible() && !IsAnimating(frmMain)) {
            m_mainSeen = frmMain;
            QTimer::singleShot(0, frmMain, [this]() { onMainWindow(); });
        }
    }

    void answer(TfrmMessage* window)
    {
        // The login page uses the front step only when it is a login step with exactly two words.
        // Any other case closes the page without logging in.
        if (window->MsgType() == msgtLogin) {
            if (!m_steps.empty() && m_steps.front().command == QLatin1String("login") &&
                m_steps.front().words.size() == 2) {
                const QStringList words = m_steps.front().words;
                m_steps.pop_front();
                Type(window->edtLogin, words.at(0));
                Type(window->edtPassword, words.at(1));
                window->btnLoginClick();
            } else {
                window->btnCloseClick();
            }
            return;
        }
        Say(stderr,
            QStringLiteral("message: ") + window->lblInfo->text() + QStringLiteral(": ") +
                (window->MsgType() == msgtButton ? window->lblMessage->text() : window->lblError->text()));
        window->btnCloseClick();
        // Any message window that appears after a report click counts as that report's end.
        reportEnded();
    }

    void onMainWindow()
    {
        // When no step is left, or the front step is not a report, the program ends instead of
        // waiting. With TRIMELON_DRIVE="login a b", the login happens and then the main window
        // closes.
        if (m_steps.empty() || m_steps.front().command != QLatin1String("report")) {
            endProgram();
            return;
        }
        // The caption words are joined back with single spaces. So "report A  B" has already lost
        // its double space and matches a button whose text is "A B".
        const QString caption = m_steps.front().words.join(QLatin1Char(' '));
        m_steps.pop_front();
        // The first visible button anywhere under the main window whose text matches exactly is
        // the one clicked.
        for (QAbstractButton* button : frmMain->findChildren<QAbstractButton*>()) {
            if (button->text() == caption && button->isVisible()) {
                // Set before the click, because the click may open a workbook or a box that calls
                // reportEnded before click returns.
                m_awaitingReport = true;
                button->click();
                return;
            }
        }
        Say(stderr, QStringLiteral("drive: no button «") + caption + QStringLiteral("» on the main window"));
        endProgram();
    }

    void reportEnded()
    {
        if (!m_awaitingReport)
            return;
        m_awaitingReport = false;
        // Deferred, so that the window or box that called this returns before the main window
        // starts closing.
        QTimer::singleShot(0, this, [this]() { endProgram(); });
    }

    void endProgram()
    {
        if (frmMain != nullptr)
            frmMain->btnCloseClick();
    }

    QTimer m_timer;
    std::deque<Step> m_steps;
    MessageWindowWatch m_messages;
    QPointer<QWidget> m_mainSeen;
    bool m_awaitingReport = false;
    bool m_ownsBoxes = false;
};

} // namespace

void InstallDriveFromEnvironment()
{
    if (!qEnvironmentVariableIsSet("TRIMELON_DRIVE"))
        return;
    std::deque<Step> steps;
    for (const QString& part :
         qEnvironmentVariable("TRIMELON_DRIVE").split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QStringList words = part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString command = words.takeFirst();
        steps.push_back({command, words});
    }
    new Drive(std::move(steps), qApp); // freed with the application
}
