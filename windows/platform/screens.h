#pragma once
// Screens, work areas and the DPI arithmetic of the windows.
//
// The windows size themselves as "design size × DPI / 96" (integer division), so
// Qt's own high-DPI scaling is switched off for this program: one logical pixel is
// one device pixel, and the DPI comes from the screen's logical DPI.

#include <QRect>
#include <QVector>

class QWidget;

namespace Screens {

// Must run before the QApplication is created.
void DisableHighDpiScaling();

// design × dpi / 96 with integer division (550 at 120 dpi gives 687).
int ScaleByDpi(int design, int dpi);

// The primary screen's logical DPI, rounded; 96 without a screen.
int ScreenDpi();

// The primary screen's full rectangle.
QRect PrimaryScreenRect();

// The work area (without panels) of the screen that holds most of the widget's
// window; the primary screen's when the widget has none. On Windows the monitor's
// work area from the system (MonitorFromWindow, GetMonitorInfoW).
QRect WorkAreaOf(const QWidget* widget);

// Raises the window to the top of the stacking order where the platform can
// (the offscreen platform of the tests has no stacking order).
void BringToFront(QWidget* window);

// The full bounds of every screen, in the order the system lists them; on Windows
// the monitors as EnumDisplayMonitors lists them.
QVector<QRect> MonitorBounds();

// WorkAreaOf and MonitorBounds by Qt's screens (QScreen), which the Windows build
// takes on Qt's platforms other than "windows" (offscreen). The platform's choice is
// in screens_linux.cpp and screens_windows.cpp.
QRect ScreenWorkAreaOf(const QWidget* widget);
QVector<QRect> ScreenBounds();

} // namespace Screens
