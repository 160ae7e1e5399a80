#pragma once
// No exception crosses the Qt event loop: handlers run their work through
// GuardedCall, which shows the default error box with the exception's text; the
// program goes on.

#include <functional>

// Runs `work`; an exception shows the default error box with its text.
void GuardedCall(const std::function<void()>& work);

// Inside a catch block: the default error box with the caught exception's text.
void ShowCurrentException();
