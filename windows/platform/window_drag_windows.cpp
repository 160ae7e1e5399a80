#include "windows/platform/window_drag.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <windows.h>

namespace WindowDrag {

bool StartSystemMove(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("windows")) {
        QWindow* handle = window->windowHandle();
        return handle != nullptr && handle->startSystemMove();
    }
    const HWND handle = reinterpret_cast<HWND>(window->winId());
    if (handle == nullptr)
        return false;
    ::ReleaseCapture();
    // The move by the caption: the system moves the window with the mouse until the
    // button is released.
    ::SendMessageW(handle, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    return true;
}

} // namespace WindowDrag
