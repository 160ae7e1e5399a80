/*
 * Moves a window with the mouse. StartMove tries the platform's system move first. If that fails,
 * it creates a ManualMove. A ManualMove watches every event of the application, keeps the point it
 * grabbed under the cursor while moving the window, and removes itself when a button is released.
 */
#include "windows/platform/window_drag.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace WindowDrag {
namespace {

// Follows the mouse until any button is released; then removes itself.
class ManualMove : public QObject {
public:
    // The offset is the cursor's distance from the window's corner. Example: cursor at (500,300)
    // and window at (400,250) give (100,50). Moving the cursor to (520,310) then puts the window
    // at (420,260).
    explicit ManualMove(QWidget* window) : m_window(window), m_offset(QCursor::pos() - window->pos())
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // If the window was destroyed during the drag, the mover deletes itself instead of
        // touching it.
        if (m_window.isNull()) {
            deleteLater();
            return false;
        }
        if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            m_window->move(mouse->globalPosition().toPoint() - m_offset);
            // Mouse moves are consumed here, so no widget sees them while the window follows the
            // cursor.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            qApp->removeEventFilter(this);
            deleteLater();
        }
        // The release still goes on to normal handling after the filter is removed.
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
    QPoint m_offset;
};

} // namespace

void StartMove(QWidget* window)
{
    if (window == nullptr)
        return;
    if (StartSystemMove(window))
        return;
    // The object has no parent. It lives until a button release or the window's loss deletes it.
    new ManualMove(window);
}

} // namespace WindowDrag
