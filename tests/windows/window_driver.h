#pragma once
// Drives the message windows of a flow under test: every showing of a message
// window is recorded once its fade-in has ended, then answered by the next
// scripted step. A showing with no step left is closed with Esc and counted as
// unexpected, so that a flow never hangs a test.

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

#include "windows/dialogs/message_window.h"
#include "windows/widgets/upper_case_edit.h"
#include "windows/platform/screens.h"
#include "windows/main/startup.h"

#include <QApplication>
#include <QTest>

class MessageText;
class QWidget;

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();

    QTimer m_timer;
    std::deque<TfrmMessage*> m_shown;
    std::deque<Step> m_steps;
    std::vector<SeenMessage> m_seen;
    int m_unexpected = 0;
};

// Moves the focus into the widget, then types the text one character at a time, as a keyboard would,
// with the character's text (Cyrillic included).
void TypeText(QWidget* widget, const QString& text);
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
#define TRIMELON_QTEST_MAIN(TestObject)                  \
    int main(int argc, char** argv)                      \
    {                                                    \
        Screens::DisableHighDpiScaling();                \
        QApplication app(argc, argv);                    \
        UseRussianLocale();                              \
        InitWindowResources();                           \
        TestObject test;                                 \
        return QTest::qExec(&test, argc, argv);          \
    }
