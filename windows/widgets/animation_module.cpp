/*
 * Animates a widget's panel colour, its position along one axis, a window shake and a window's
 * opacity, one animation per object at a time. A global table maps each object to its running
 * animation. Each Animate function cancels the object's earlier entry and builds an animation
 * parented to the widget. It connects a step that writes the property, and start() registers the
 * animation and handles cleanup and the callback. Colour and opacity are also stored in dynamic
 * properties, so they read back even where the platform keeps none.
 */
#include "windows/widgets/animation_module.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>
#include <numbers>

#include "windows/platform/window_drag.h"

// Read by makeAnimation when each animation is built, so a change affects only later animations.
std::uint16_t AnimationDuration = 300;

namespace {

const char* const ColorProperty = "trimelonPanelColor";
const char* const AlphaProperty = "trimelonAlphaBlend";
const char* const ShakeOriginProperty = "trimelonShakeOrigin";

// The one running animation of each object.
QHash<const QObject*, QPointer<QVariantAnimation>>& running()
{
    // Entries hold QPointer. An animation that has been destroyed reads as null, which IsAnimating
    // and CancelAnimations treat as none running.
    static QHash<const QObject*, QPointer<QVariantAnimation>> table;
    return table;
}

// Starts `animation` as the object's one animation; the callback runs when it
// reaches its end, unless it was cancelled before.
void start(QWidget* target, QVariantAnimation* animation, const TAnonymNotifyEvent& onComplete)
{
    // insert replaces any earlier entry for the target. Each caller cancels that earlier animation
    // first.
    running().insert(target, animation);
    QPointer<QWidget> guard(target);
    QObject::connect(animation, &QVariantAnimation::finished, animation, [animation, guard, onComplete]() {
        // A target destroyed before the end gets no callback.
        if (guard.isNull())
            return;
        // The entry is removed only while it still points at this animation.
        if (running().value(guard.data()) == animation)
            running().remove(guard.data());
        // deleteLater, because this runs inside the animation's own finished signal.
        animation->deleteLater();
        if (onComplete)
            onComplete(guard.data());
    });
    animation->start();
}

QVariantAnimation* makeAnimation(QWidget* target, const QVariant& from, const QVariant& to,
                                 QEasingCurve::Type easing)
{
    // Parented to the target, so it is destroyed together with the widget.
    auto* animation = new QVariantAnimation(target);
    animation->setDuration(AnimationDuration);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(easing);
    return animation;
}

} // namespace

bool CancelAnimations(QObject* object)
{
    // take removes the entry in any case, so a second call returns false.
    QPointer<QVariantAnimation> animation = running().take(object);
    if (animation.isNull())
        return false;
    QObject::disconnect(animation, nullptr, nullptr, nullptr); // no step, no callback
    animation->stop();
    animation->deleteLater();
    return true;
}

bool IsAnimating(const QObject* object)
{
    const QPointer<QVariantAnimation> animation = running().value(object);
    // An animation that is registered but stopped or paused does not count.
    return !animation.isNull() && animation->state() == QAbstractAnimation::Running;
}

QVariantAnimation* RunningAnimation(const QObject* object)
{
    QVariantAnimation* animation = running().value(object).data();
    return animation != nullptr && animation->state() == QAbstractAnimation::Running ? animation : nullptr;
}

QColor PanelColor(const QWidget* control)
{
    const QVariant stored = control->property(ColorProperty);
    // Until SetPanelColor is first called, the palette's Window colour is the start, so the first
    // AnimateColor begins from the colour shown.
    return stored.isValid() ? stored.value<QColor>() : control->palette().color(QPalette::Window);
}

void SetPanelColor(QWidget* control, const QColor& color)
{
    // The property is set first so PanelColor reads back exactly this colour. Both Window and
    // Button roles change, and autofill makes the background paint it.
    control->setProperty(ColorProperty, color);
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Button, color);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

int AlphaBlendValue(const QWidget* form)
{
    const QVariant stored = form->property(AlphaProperty);
    // A window whose alpha was never set reads as fully opaque.
    return stored.isValid() ? stored.toInt() : 255;
}

void SetAlphaBlendValue(QWidget* form, int alpha)
{
    // Example: 300 stores 255, -4 stores 0, and 128 gives an opacity of about 0.502.
    alpha = std::clamp(alpha, 0, 255);
    form->setProperty(AlphaProperty, alpha);
    // The offscreen platform (tests) keeps no opacity; the value above is the truth.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        form->setWindowOpacity(alpha / 255.0);
}

void AnimateColor(QWidget* control, const QColor& color, TAnonymNotifyEvent onComplete)
{
    CancelAnimations(control);
    // The start is PanelColor: the last colour set, or the palette's.
    auto* animation = makeAnimation(control, PanelColor(control), color, QEasingCurve::InQuad);
    QObject::connect(animation, &QVariantAnimation::valueChanged, control,
                     [control](const QVariant& value) { SetPanelColor(control, value.value<QColor>()); });
    start(control, animation, onComplete);
}

void AnimateMove(QWidget* control, int newPosition, bool vertical, TAnonymNotifyEvent onComplete)
{
    CancelAnimations(control);
    const QPoint from = control->pos();
    // Only the animated coordinate is read here. Each step re-reads the other coordinate, so a
    // move on the other axis during the slide is kept.
    const int current = vertical ? from.y() : from.x();
    auto* animation = makeAnimation(control, current, newPosition, QEasingCurve::InQuad);
    QObject::connect(
        animation, &QVariantAnimation::valueChanged, control, [control, vertical](const QVariant& value) {
            const QPoint now = control->pos();
            control->move(vertical ? QPoint(now.x(), value.toInt()) : QPoint(value.toInt(), now.y()));
        });
    start(control, animation, onComplete);
}

void ShakeForm(QWidget* form)
{
    // A shake that interrupts a running shake swings around that shake's starting
    // place, not around wherever the window stands at this moment: a quick second
    // refused login must not leave the window a few pixels off.
    QPoint origin = form->pos();
    // Read before CancelAnimations, which drops the table entry.
    const QPointer<QVariantAnimation> current = running().value(form);
    if (!current.isNull() && current->property(ShakeOriginProperty).isValid())
        origin = current->property(ShakeOriginProperty).toPoint();
    CancelAnimations(form);
    // Linear progress from 0 to 1; the step turns it into a pixel offset.
    auto* animation = makeAnimation(form, 0.0, 1.0, QEasingCurve::Linear);
    animation->setProperty(ShakeOriginProperty, origin);
    QObject::connect(animation, &QVariantAnimation::valueChanged, form,
                     [form, origin](const QVariant& value) {
                         // Two whole oscillations of 5 pixels, both axes in step.
                         const double t = value.toDouble();
                         // Example: t = 0.125 gives sin(π/2) = 1 and an offset of 5. t = 0.375
                         // gives -5, and t = 0.25 gives 0.
                         const int offset = static_cast<int>(
                             std::lround(5.0 * std::sin(2.0 * std::numbers::pi * 2.0 * t)));
                         // The last step places the window at origin outright instead of relying
                         // on the rounded sine.
                         form->move(t >= 1.0 ? origin : origin + QPoint(offset, offset));
                     });
    // A shake has no completion callback.
    start(form, animation, {});
}

void AnimateAlphaBlend(QWidget* form, int alpha, TAnonymNotifyEvent onComplete)
{
    CancelAnimations(form);
    // The target is clamped to 0..255. The start is the stored alpha, which is 255 if it was never
    // set.
    auto* animation = makeAnimation(form, AlphaBlendValue(form), std::clamp(alpha, 0, 255),
                                    QEasingCurve::InQuad);
    QObject::connect(animation, &QVariantAnimation::valueChanged, form,
                     [form](const QVariant& value) { SetAlphaBlendValue(form, value.toInt()); });
    start(form, animation, onComplete);
}

void DragForm(QWidget* form) { WindowDrag::StartMove(form); }

void DragActiveForm()
{
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr)
        return;
    // A maximised, minimised or full-screen window is left where it is.
    if (active->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    DragForm(active);
}

// Uses the cursor's current global position.
bool IsMouseOutside(const QWidget* control) { return IsMouseOutside(control, QCursor::pos()); }

bool IsMouseOutside(const QWidget* control, const QPoint& cursor)
{
    // R and B lie one pixel beyond the last column and row, as the client
    // rectangle's bottom-right corner does.
    const QPoint topLeft = control->mapToGlobal(QPoint(0, 0));
    const QPoint bottomRight = control->mapToGlobal(QPoint(control->width(), control->height()));
    // Example: for a 100x50 control at global (10,20), cursor x 110 counts as inside and 111 as
    // outside.
    return cursor.x() < topLeft.x() || cursor.x() > bottomRight.x() || cursor.y() < topLeft.y() ||
           cursor.y() > bottomRight.y();
}
