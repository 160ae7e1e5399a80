/*
 * Hands the window to Qt's system move. Returns false when there is no native window yet or the
 * platform refuses.
 */
#include "windows/platform/window_drag.h"

#include <QWidget>
#include <QWindow>

namespace WindowDrag {

bool StartSystemMove(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    return handle != nullptr && handle->startSystemMove();
}

} // namespace WindowDrag
