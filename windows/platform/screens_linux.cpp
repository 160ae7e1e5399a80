/*
 * On Linux the work area and the bounds come straight from Qt's screens.
 */
#include "windows/platform/screens.h"

namespace Screens {

QRect WorkAreaOf(const QWidget* widget) { return ScreenWorkAreaOf(widget); }

QVector<QRect> MonitorBounds() { return ScreenBounds(); }

} // namespace Screens
