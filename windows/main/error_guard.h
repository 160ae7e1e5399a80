#pragma once
// No exception crosses the Qt event loop: handlers run their work through
// GuardedCall, and the application object catches whatever slips past a handler.
// Either way the default error box shows the exception's text and the program
// goes on.

#include <QApplication>

#include "windows/platform/guarded_call.h"

class TrimelonApplication : public QApplication {
public:
    TrimelonApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
