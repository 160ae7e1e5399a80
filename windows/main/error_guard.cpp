#include "windows/main/error_guard.h"

#include <exception>

#include "windows/platform/message_boxes.h"

namespace {

void showCurrentException()
{
    try {
        throw;
    } catch (const std::exception& error) {
        MessageBoxes::showError(QString::fromUtf8(error.what()));
    } catch (...) {
        MessageBoxes::showError(QStringLiteral("Неизвестная ошибка."));
    }
}

} // namespace

void GuardedCall(const std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        showCurrentException();
    }
}

TrimelonApplication::TrimelonApplication(int& argc, char** argv) : QApplication(argc, argv) { }

bool TrimelonApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCurrentException();
        return false;
    }
}
