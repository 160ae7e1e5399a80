#pragma once
// No exception crosses the Qt event loop: handlers run their work through
// GuardedCall, and the application object catches whatever slips past a handler.
// Either way the default error box shows the exception's text and the program
// goes on.

#include <QApplication>
#include <functional>

// Runs `work`; an exception shows the default error box with its text.
void GuardedCall(const std::function<void()>& work);

class TrimelonApplication : public QApplication {
public:
    TrimelonApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
