/*
 * Creates and destroys the grey overlay across all screens. Whether the global list exists marks
 * whether the overlay is up, so repeated calls to either function do nothing.
 */
#include "windows/widgets/gray_out.h"

#include <QApplication>

#include "windows/platform/screens.h"
#include "windows/widgets/animation_module.h"

std::unique_ptr<TGrayOutList> GrayOutForms;

void ShowGrayOut()
{
    if (GrayOutForms)
        return;
    GrayOutForms = std::make_unique<TGrayOutList>();
    for (const QRect& bounds : Screens::MonitorBounds()) {
        auto* overlay = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::Tool |
                                                 Qt::WindowDoesNotAcceptFocus);
        GrayOutForms->append(overlay);
        overlay->setObjectName(QStringLiteral("grayOutWindow"));
        overlay->setAttribute(Qt::WA_ShowWithoutActivating);
        SetPanelColor(overlay, Qt::black);
        SetAlphaBlendValue(overlay, 64);
        overlay->setEnabled(false);
        overlay->setGeometry(bounds);
        overlay->show();
        Screens::BringToFront(overlay);
        // Lets each window's pending show and paint events run before the next screen's window is
        // made.
        QApplication::processEvents();
    }
}

void HideGrayOut()
{
    // The list is moved out first, so the global is already null while the windows are deleted.
    std::unique_ptr<TGrayOutList> taken = std::move(GrayOutForms);
    if (!taken)
        return;
    for (QWidget* overlay : *taken)
        delete overlay;
}
