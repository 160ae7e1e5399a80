#include "windows/platform/message_boxes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace MessageBoxes {
namespace {

Handler& currentHandler()
{
    static Handler handler;
    return handler;
}

void showBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    box.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
    }
    box.exec();
}

}  // namespace

void setHandler(Handler handler) { currentHandler() = std::move(handler); }

void showMessage(const QString& text)
{
    if (currentHandler())
        return currentHandler()(Kind::Message, text);
    showBox(QMessageBox::NoIcon, text);
}

void showError(const QString& text)
{
    if (currentHandler())
        return currentHandler()(Kind::Error, text);
    showBox(QMessageBox::Critical, text);
}

}  // namespace MessageBoxes
