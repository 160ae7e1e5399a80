#pragma once
// Drives the message windows of a flow under test: every showing of a message
// window is recorded once its fade-in has ended, then answered by the next
// scripted step. A showing with no step left is closed with Esc and counted as
// unexpected, so that a flow never hangs a test.

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "windows/dialogs/message_window.h"
#include "windows/dialogs/message_window_watch.h"
#include "windows/main/startup.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/screens.h"
#include "windows/widgets/upper_case_edit.h"

#include <QApplication>
#include <QTest>

class MessageText;
namespace trimelon::testing {
class DevServer;
}
class QWidget;
class TSQLHttpClient;

struct SeenMessage {
    TMsgType mode = msgtError;
    QWidget* page = nullptr;
    QString title;
    QString errorText;
    QString messageText;
    QString login;
    QString password;
    QString locale;
    bool localeVisible = false;
    QSize size;
    QPoint position;
};

class ModalDriver : public QObject {
public:
    using Step = std::function<void(TfrmMessage*)>;

    ModalDriver();
    ~ModalDriver() override;

    void then(Step step) { m_steps.push_back(std::move(step)); }
    const std::vector<SeenMessage>& seen() const { return m_seen; }
    int unexpected() const { return m_unexpected; }
    std::size_t stepsLeft() const { return m_steps.size(); }

private:
    void poll();

    QTimer m_timer;
    MessageWindowWatch m_messages;
    std::deque<Step> m_steps;
    std::vector<SeenMessage> m_seen;
    int m_unexpected = 0;
};

// Moves the focus into the widget, then types the text one character at a time, as a keyboard would,
// with the character's text (Cyrillic included).
void TypeText(QWidget* widget, const QString& text);
// Puts the cursor after the edit's text (nothing selected) and types there, as a
// user adding to what the field shows.
void TypeAfterText(QLineEdit* edit, const QString& text);
// One key press and release with no text (Esc, Enter).
void PressKey(QWidget* widget, int key);

// The whole text of a message window's text view can be read: no line runs past
// the side, and what is taller than the view can be scrolled to.
bool WholeTextReadable(const MessageText* view);

// Steps.
ModalDriver::Step PressEsc();
ModalDriver::Step PressEnter();
ModalDriver::Step ClickClose();
// Types the login and the password into the login page, then presses Enter.
ModalDriver::Step LogIn(const QString& login, const QString& password);

// Set-up the main-window tests share.

// Makes the scratch folder the test's home: the configuration folder and the
// current folder, and keeps the keyboard layout of the machine untouched for the
// whole program.
bool UseScratchHome(const QTemporaryDir& home);
// Writes a config.xml of the server into the home, starts the units, connects and
// logs in as "ДЗО".
bool ConnectAsSupervisor(const QTemporaryDir& home, const trimelon::testing::DevServer& server);
// Builds the main window and its message window as the program does after the
// login, then shows it. What the caller must do before the showing goes in
// beforeShow.
bool OpenMainWindow(const std::function<void()>& beforeShow = {});
// Deletes the message window and the main window that OpenMainWindow built.
void CloseMainWindow();
// A client of the loopback port (a test's relay) that gives up after 2 s without
// progress, as the program's does after 60 s.
std::unique_ptr<TSQLHttpClient> RelayClient(int port);

// Seam replacements that record instead of showing: each box as "error: " or
// "message: " and its text; each workbook the program would open, as opened.
std::function<void(MessageBoxes::Kind, const QString&)> RecordBoxesInto(QStringList& boxes);
std::function<bool(const QString&)> RecordOpenedInto(QStringList& opened);

// A whole file's bytes (empty when it cannot be read); writes a whole file.
QByteArray ReadWholeFile(const QString& path);
bool WriteWholeFile(const QString& path, const QByteArray& bytes);

// Lengthens every animation while a test looks at one half-way, so that a busy
// machine cannot let it end before the test acts.
class ScopedAnimationDuration {
public:
    explicit ScopedAnimationDuration(std::uint16_t duration);
    ~ScopedAnimationDuration();

private:
    std::uint16_t m_saved;
};

// QTEST_MAIN with Qt's own high-DPI scaling switched off and the Russian locale,
// as the client runs.
#define TRIMELON_QTEST_MAIN(TestObject)                                                                      \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        Screens::DisableHighDpiScaling();                                                                    \
        QApplication app(argc, argv);                                                                        \
        UseRussianLocale();                                                                                  \
        InitWindowResources();                                                                               \
        TestObject test;                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
