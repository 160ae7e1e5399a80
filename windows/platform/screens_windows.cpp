/*
 * Asks Windows for monitor work areas and bounds on Qt's windows platform. It uses Qt's screens on
 * any other platform, or when the system call fails.
 */
#include "windows/platform/screens.h"

#include <QGuiApplication>
#include <QWidget>

#include <windows.h>

namespace Screens {
namespace {

// Qt's high-DPI scaling is off for the client, so one Qt pixel is one pixel of the
// system and its rectangles are taken as they come.
bool AsksTheSystem() { return QGuiApplication::platformName() == QLatin1String("windows"); }

// RECT's right and bottom are exclusive while QRect's corner points are inclusive: {0,0,1920,1080}
// becomes 0,0 1920×1080.
QRect RectOf(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // A monitor whose info cannot be read is left out; returning TRUE keeps the enumeration going.
    if (::GetMonitorInfoW(monitor, &info))
        reinterpret_cast<QVector<QRect>*>(list)->append(RectOf(info.rcMonitor));
    return TRUE;
}

} // namespace

QRect WorkAreaOf(const QWidget* widget)
{
    if (!AsksTheSystem())
        return ScreenWorkAreaOf(widget);
    HMONITOR monitor = nullptr;
    // winId() would create a native window, so it is called only when the window already has one.
    // Otherwise the frame's rectangle picks the monitor.
    if (widget != nullptr && widget->window()->testAttribute(Qt::WA_WState_Created))
        monitor = ::MonitorFromWindow(reinterpret_cast<HWND>(widget->window()->winId()),
                                      MONITOR_DEFAULTTOPRIMARY);
    else if (widget != nullptr) {
        const QRect frame = widget->window()->frameGeometry();
        const RECT r{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
        monitor = ::MonitorFromRect(&r, MONITOR_DEFAULTTOPRIMARY);
    } else {
        // Without a widget, the monitor at the origin is used, falling back to the primary one.
        monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    }
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor == nullptr || !::GetMonitorInfoW(monitor, &info))
        return ScreenWorkAreaOf(widget);
    return RectOf(info.rcWork);
}

QVector<QRect> MonitorBounds()
{
    if (!AsksTheSystem())
        return ScreenBounds();
    QVector<QRect> result;
    ::EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&result));
    // An empty enumeration falls back to Qt's list of screens.
    return result.isEmpty() ? ScreenBounds() : result;
}

} // namespace Screens
