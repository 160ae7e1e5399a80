/*
 * Builds the flat panels and image buttons of the windows and sets pixel-sized fonts on them.
 * MakeFlatButton gets its font through SetFont.
 */
#include "windows/widgets/widget_style.h"

#include <QIcon>
#include <QLabel>
#include <QToolButton>

#include "windows/widgets/animation_module.h"

namespace WidgetStyle {

QWidget* MakePanel(QWidget* parent, const QString& objectName, const QColor& color)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(objectName);
    SetPanelColor(panel, color);
    return panel;
}

QToolButton* MakeFlatButton(QWidget* parent, const QString& objectName, const QString& caption,
                            const QString& iconPath, int fontPixels)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(caption);
    if (!iconPath.isEmpty()) {
        // Only a non-empty path gives the button an icon, shown at 32 by 32 pixels.
        button->setIcon(QIcon(iconPath));
        button->setIconSize(QSize(32, 32));
    }
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Every flat button uses Tahoma, at the pixel height the caller passes.
    SetFont(button, QStringLiteral("Tahoma"), fontPixels);
    return button;
}

void SetFont(QWidget* widget, const QString& family, int pixels, bool bold)
{
    QFont font(family);
    // A pixel size keeps text at the same size whatever the screen's DPI.
    font.setPixelSize(pixels);
    font.setBold(bold);
    widget->setFont(font);
}

} // namespace WidgetStyle
