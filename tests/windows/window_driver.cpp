#include "window_driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "windows/widgets/animation_module.h"
#include "windows/widgets/message_text.h"
#include "windows/widgets/upper_case_edit.h"

ModalDriver::ModalDriver()
{
    qApp->installEventFilter(this);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start(10);
}

ModalDriver::~ModalDriver() { qApp->removeEventFilter(this); }

bool ModalDriver::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* window = qobject_cast<TfrmMessage*>(watched))
            m_shown.push_back(window);
    }
    return QObject::eventFilter(watched, event);
}

void ModalDriver::poll()
{
    if (m_shown.empty())
        return;
    TfrmMessage* window = m_shown.front();
    if (!window->isVisible() || IsAnimating(window) || AlphaBlendValue(window) != 255)
        return;
    m_shown.pop_front();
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
    if (m_steps.empty()) {
        ++m_unexpected;
        window->btnCloseClick();
        return;
    }
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    step(window);
}

void TypeText(QWidget* widget, const QString& text)
{
    widget->setFocus(Qt::TabFocusReason);  // as the user moves into the field first
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void PressKey(QWidget* widget, int key)
{
    QTest::sendKeyEvent(QTest::Press, widget, static_cast<Qt::Key>(key), QString(), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, widget, static_cast<Qt::Key>(key), QString(), Qt::NoModifier);
}

bool WholeTextReadable(const MessageText* view)
{
    const bool fitsAcross = view->document()->idealWidth() <= view->viewport()->width() + 1;
    const bool reachable =
        view->missingHeight() == 0 || view->verticalScrollBar()->maximum() >= view->missingHeight();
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

ScopedAnimationDuration::ScopedAnimationDuration(std::uint16_t duration) : m_saved(AnimationDuration)
{
    AnimationDuration = duration;
}

ScopedAnimationDuration::~ScopedAnimationDuration() { AnimationDuration = m_saved; }
