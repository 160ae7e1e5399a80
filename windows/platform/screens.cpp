/*
 * Answers screen questions through Qt's QScreen: DPI, primary and per-window rectangles, and
 * raising windows. Each query has a fixed answer when no screen exists.
 */
#include "windows/platform/screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace Screens {

void DisableHighDpiScaling()
{
    // These variables are read when the application object is created, so setting them later has
    // no effect.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
}

// The product is divided last: 13 at 120 dpi gives 1560 / 96 = 16.
int ScaleByDpi(int design, int dpi) { return design * dpi / 96; }

int ScreenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
}

QRect PrimaryScreenRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
}

QRect ScreenWorkAreaOf(const QWidget* widget)
{
    const QScreen* screen = nullptr;
    if (widget != nullptr) {
        const QRect frame = widget->window()->frameGeometry();
        // Starting below zero lets even a non-overlapping screen be taken. The largest overlap
        // wins, and the first listed screen wins ties.
        int best = -1;
        for (QScreen* candidate : QGuiApplication::screens()) {
            const QRect common = candidate->geometry().intersected(frame);
            const int area = common.isEmpty() ? 0 : common.width() * common.height();
            if (area > best) {
                best = area;
                screen = candidate;
            }
        }
        // A window off every screen falls back to the screen under its centre, which may be none.
        if (best <= 0)
            screen = QGuiApplication::screenAt(frame.center());
    }
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the result is the rectangle 0,0 1024×768.
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void BringToFront(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window->raise();
}

QVector<QRect> ScreenBounds()
{
    QVector<QRect> result;
    for (const QScreen* screen : QGuiApplication::screens())
        result.append(screen->geometry());
    return result;
}

} // namespace Screens
