/*
 * Gives the window tests a scripted user and shared set-up. ModalDriver checks every 10 ms for a
 * shown message window, records its fields as a SeenMessage, then runs the next queued Step on it,
 * or closes it and counts it as unexpected. The Step factories and typing helpers send key events
 * and clicks the way a user would. The set-up functions run in order: UseScratchHome, then
 * ConnectAsSupervisor, then OpenMainWindow, later paired with CloseMainWindow.
 */
#include "window_driver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/rest_client.h"
#include "tests/support/dev_server.h"
#include "tests/support/scratch_folder.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/message_text.h"
#include "windows/widgets/upper_case_edit.h"

ModalDriver::ModalDriver()
{
    // Polling keeps working inside any nested event loop a modal window runs, because the timer
    // still fires there.
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start(10);
}

ModalDriver::~ModalDriver() = default;

void ModalDriver::poll()
{
    TfrmMessage* window = m_messages.takeShown();
    if (window == nullptr)
        return;
    // The fields are recorded before the step runs, because the step may close the window and
    // change them.
    SeenMessage seen;
    seen.mode = window->MsgType();
    seen.page = window->pcMessage->currentWidget();
    seen.title = window->lblInfo->text();
    seen.errorText = window->lblError->text();
    seen.messageText = window->lblMessage->text();
    seen.login = window->edtLogin->text();
    seen.password = window->edtPassword->text();
    seen.locale = window->lblLocale->text();
    seen.localeVisible = window->lblLocale->isVisible();
    seen.size = window->size();
    seen.position = window->pos();
    m_seen.push_back(seen);
    // With no step queued, the window is closed through its close-button handler so the flow goes
    // on. The count lets the test fail on it.
    if (m_steps.empty()) {
        ++m_unexpected;
        window->btnCloseClick();
        return;
    }
    // The step is moved out and popped before it runs. A poll that re-enters from a nested loop
    // the step starts then takes the next step, not this one again.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    step(window);
}

void TypeText(QWidget* widget, const QString& text)
{
    widget->setFocus(Qt::TabFocusReason); // as the user moves into the field first
    for (const QChar ch : text) {
        // Key_unknown carrying the character as text makes the widget insert exactly that text,
        // e.g. 'Д', whatever the key layout.
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void TypeAfterText(QLineEdit* edit, const QString& text)
{
    // Typing the empty string only gives the edit focus. end(false) then puts the cursor after the
    // last character without selecting anything.
    TypeText(edit, QString());
    edit->end(false);
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void PressKey(QWidget* widget, int key)
{
    QTest::sendKeyEvent(QTest::Press, widget, static_cast<Qt::Key>(key), QString(), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, widget, static_cast<Qt::Key>(key), QString(), Qt::NoModifier);
}

bool WholeTextReadable(const MessageText* view)
{
    // One pixel of slack absorbs rounding between the document's ideal width and the viewport.
    const bool fitsAcross = view->document()->idealWidth() <= view->viewport()->width() + 1;
    // Example: with 40 px missing, the scroll bar's maximum must be at least 40.
    const bool reachable = view->missingHeight() == 0 ||
                           view->verticalScrollBar()->maximum() >= view->missingHeight();
    return fitsAcross && reachable;
}

ModalDriver::Step PressEsc()
{
    return [](TfrmMessage* window) { PressKey(window, Qt::Key_Escape); };
}

ModalDriver::Step PressEnter()
{
    return [](TfrmMessage* window) { PressKey(window, Qt::Key_Return); };
}

ModalDriver::Step ClickClose()
{
    return [](TfrmMessage* window) { QTest::mouseClick(window->btnClose, Qt::LeftButton); };
}

ModalDriver::Step LogIn(const QString& login, const QString& password)
{
    return [login, password](TfrmMessage* window) {
        TypeText(window->edtLogin, login);
        TypeText(window->edtPassword, password);
        PressKey(window->edtPassword, Qt::Key_Return);
    };
}

// The previous global value is saved and put back by the destructor, so nested scopes restore in
// reverse order.
ScopedAnimationDuration::ScopedAnimationDuration(std::uint16_t duration) : m_saved(AnimationDuration)
{
    AnimationDuration = duration;
}

ScopedAnimationDuration::~ScopedAnimationDuration() { AnimationDuration = m_saved; }

bool UseScratchHome(const QTemporaryDir& home)
{
    if (!home.isValid())
        return false;
    // An invalid folder returns before anything changes. Otherwise configuration is looked up in a
    // config-home subfolder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config-home")));
    KeyboardLayout::seam().replace([](int) {}); // for the whole program
    return QDir::setCurrent(home.path());
}

bool ConnectAsSupervisor(const QTemporaryDir& home, const trimelon::testing::DevServer& server)
{
    trimelon::testing::WriteMinimalConfig(home.path().toStdString(), server.portText());
    InitializeUnits();
    return Connect(0) && Login("ДЗО", "DZO1");
}

bool OpenMainWindow(const std::function<void()>& beforeShow)
{
    // The calls below reach the new window through frmMain. The message window is told the main
    // window before it is built.
    new TfrmMain();
    ClientCreate();
    TfrmMessage::setApplicationMainWindow(frmMain);
    frmMessage = new TfrmMessage();
    ClientPrepare();
    if (beforeShow)
        beforeShow();
    frmMain->show();
    return QTest::qWaitForWindowExposed(frmMain);
}

void CloseMainWindow()
{
    // The message window goes first, and its main-window link is cleared before the main window is
    // deleted.
    delete frmMessage;
    frmMessage = nullptr;
    TfrmMessage::setApplicationMainWindow(nullptr);
    delete frmMain;
}

std::unique_ptr<TSQLHttpClient> RelayClient(int port)
{
    // Each timeout is 2000 ms, and a transfer counts as stalled under 1024 bytes in 2 s. The
    // client shares the global Model.
    return std::make_unique<TSQLHttpClient>(
        std::make_unique<CurlTransport>("127.0.0.1", std::to_string(port), HttpTimeouts{2000, 2000, 2000},
                                        HttpStallLimit{1024, std::chrono::seconds(2)}),
        *Model, std::make_shared<SystemClock>(), std::make_unique<ThreadScheduler>());
}

std::function<void(MessageBoxes::Kind, const QString&)> RecordBoxesInto(QStringList& boxes)
{
    return [&boxes](MessageBoxes::Kind kind, const QString& text) {
        // The list is captured by reference and must outlive the returned function. An Error box
        // with text x adds "error: x".
        boxes << (kind == MessageBoxes::Kind::Error ? "error: " : "message: ") + text;
    };
}

std::function<bool(const QString&)> RecordOpenedInto(QStringList& opened)
{
    return [&opened](const QString& path) {
        opened << path;
        return true;
    };
}

QByteArray ReadWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opened, was truncated and every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
