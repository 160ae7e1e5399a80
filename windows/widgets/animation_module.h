#pragma once
// Every visual transition of the client: a panel's background colour, a slide
// along one axis, a shake and a fade of a window's opacity.
//
// Contract shared by the four animations:
// - each lasts AnimationDuration milliseconds (read when it starts);
// - colour, slide and fade use a quadratic ease-in (QEasingCurve::InQuad), the
//   shake runs linearly;
// - each first cancels every running animation of the same object: a cancelled
//   animation stops where it stands and never calls its completion callback;
// - the completion callback runs once on the GUI thread, after the last step has
//   set the final value;
// - an animation whose target equals the current value still runs its full
//   duration and then calls its callback, so an action that ends in a callback
//   (closing a window) always ends.

#include <QColor>
#include <cstdint>
#include <functional>

class QObject;
class QPoint;
class QVariantAnimation;
class QWidget;

// Length of every animation in milliseconds; 300 from the unit's start-up on.
extern std::uint16_t AnimationDuration;

// Called with the animated widget when an animation completes.
using TAnonymNotifyEvent = std::function<void(QWidget* sender)>;

// The panel's background colour, from its current colour to `color`.
void AnimateColor(QWidget* control, const QColor& color, TAnonymNotifyEvent onComplete = {});

// vertical: the top moves to `newPosition`, the left stays; otherwise the left
// moves and the top stays. Width and height stay.
void AnimateMove(QWidget* control, int newPosition, bool vertical, TAnonymNotifyEvent onComplete = {});

// Two oscillations of 5 pixels on each axis; the window ends exactly at its
// starting position.
void ShakeForm(QWidget* form);

// The window's opacity (0-255), from its current value to `alpha`.
void AnimateAlphaBlend(QWidget* form, int alpha, TAnonymNotifyEvent onComplete = {});

// Starts a mouse move of the window (the window manager's, or our own fallback).
void DragForm(QWidget* form);
// DragForm of the active window when it is neither maximised nor minimised.
void DragActiveForm();

// True when the mouse cursor lies outside the control's client rectangle. The
// column and the row just beyond the last pixel still count as inside.
bool IsMouseOutside(const QWidget* control);
bool IsMouseOutside(const QWidget* control, const QPoint& cursor);

// The animated properties, readable and settable directly.
QColor PanelColor(const QWidget* control);
void SetPanelColor(QWidget* control, const QColor& color);
int AlphaBlendValue(const QWidget* form); // 255 unless set
void SetAlphaBlendValue(QWidget* form, int alpha);

// Cancels the object's running animation (no callback); true when one was running.
bool CancelAnimations(QObject* object);
bool IsAnimating(const QObject* object);
// The object's running animation, or none. Tests move it to a point of its
// duration with setCurrentTime instead of waiting for the clock; its end
// (setCurrentTime(duration())) finishes it as the clock would.
QVariantAnimation* RunningAnimation(const QObject* object);
