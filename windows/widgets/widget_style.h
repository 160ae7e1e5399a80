#pragma once
// Small helpers that give the windows' widgets their designed look.

#include <QColor>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace WidgetStyle {

// A solid panel of the colour (no bevel).
QWidget* MakePanel(QWidget* parent, const QString& objectName, const QColor& color);

// A flat image button with the caption beside its icon, never taking the focus,
// like the speed buttons of the design.
QToolButton* MakeFlatButton(QWidget* parent, const QString& objectName, const QString& caption,
                            const QString& iconPath, int fontPixels);

// A font of the family at a pixel height.
void SetFont(QWidget* widget, const QString& family, int pixels, bool bold = false);

} // namespace WidgetStyle
