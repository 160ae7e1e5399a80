/*
 * Routes message and error boxes through one seam. Its standard function opens a modal QMessageBox
 * titled with the application's name and centred on the primary screen. Errors get the critical
 * icon, plain messages no icon.
 */
#include "windows/platform/message_boxes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace MessageBoxes {
namespace {

void showBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    // The size is settled before centring, because the move uses the box's width and height.
    box.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
    }
    box.exec();
}

} // namespace

Seam<void(Kind kind, const QString& text)>& seam()
{
    static Seam<void(Kind, const QString&)> boxes([](Kind kind, const QString& text) {
        showBox(kind == Kind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, text);
    });
    return boxes;
}

void showMessage(const QString& text) { seam()(Kind::Message, text); }

void showError(const QString& text) { seam()(Kind::Error, text); }

} // namespace MessageBoxes
