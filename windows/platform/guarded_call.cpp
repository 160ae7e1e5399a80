/*
 * Runs work and turns any exception it throws into the default error box.
 */
#include "windows/platform/guarded_call.h"

#include <exception>

#include "windows/platform/message_boxes.h"

void ShowCurrentException()
{
    try {
        // Rethrowing needs an exception in flight; called outside a catch block this ends the
        // program through std::terminate.
        throw;
    } catch (const std::exception& error) {
        MessageBoxes::showError(QString::fromUtf8(error.what()));
    } catch (...) {
        MessageBoxes::showError(QStringLiteral("Неизвестная ошибка."));
    }
}

void GuardedCall(const std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        ShowCurrentException();
    }
}
