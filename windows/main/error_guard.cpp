/*
 * Wraps every event delivery, so that an exception shows the error box and the event counts as
 * unhandled.
 */
#include "windows/main/error_guard.h"

TrimelonApplication::TrimelonApplication(int& argc, char** argv) : QApplication(argc, argv) { }

bool TrimelonApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}
