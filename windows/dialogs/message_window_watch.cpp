/*
 * Collects each TfrmMessage into a first-in, first-out queue of guarded pointers as it receives a
 * Show event, through a filter on the application object. Before answering, pending and takeShown
 * drop front entries whose window was destroyed, or is hidden with no animation running. takeShown
 * gives out the front window only when it is visible, not animating and fully opaque; otherwise it
 * leaves the window queued.
 */
#include "windows/dialogs/message_window_watch.h"

#include <QApplication>
#include <QEvent>

#include "windows/dialogs/message_window.h"
#include "windows/widgets/animation_module.h"

MessageWindowWatch::MessageWindowWatch(QObject* parent) : QObject(parent)
{
    // A filter on the application object sees the events of every object in the application.
    QCoreApplication::instance()->installEventFilter(this);
}

MessageWindowWatch::~MessageWindowWatch()
{
    // A watch that lives as long as the application goes after it.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

bool MessageWindowWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show)
        if (auto* window = qobject_cast<TfrmMessage*>(watched))
            m_shown.push_back(window);
    return QObject::eventFilter(watched, event);
}

void MessageWindowWatch::dropGone()
{
    // Only the front is checked, so a closed window further back stays queued until it reaches the
    // front.
    while (!m_shown.empty() &&
           (m_shown.front().isNull() || (!m_shown.front()->isVisible() && !IsAnimating(m_shown.front()))))
        m_shown.pop_front();
}

bool MessageWindowWatch::pending()
{
    dropGone();
    return !m_shown.empty();
}

TfrmMessage* MessageWindowWatch::takeShown()
{
    dropGone();
    if (m_shown.empty())
        return nullptr;
    TfrmMessage* window = m_shown.front();
    // A front window still fading stays queued, so a later poll returns it.
    if (!window->isVisible() || IsAnimating(window) || AlphaBlendValue(window) != 255)
        return nullptr;
    m_shown.pop_front();
    return window;
}
