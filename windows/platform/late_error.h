#pragma once
// A failure found after the program's windows are gone (config.xml that cannot be
// written at the end): on Linux a line on standard error, where a program started
// from a terminal or a desktop's log shows it; on Windows, where a windowed program
// has no standard error to see, also a system message box under "Ошибка!" (or the
// replacement of the message boxes' seam, where one is set).
// The platform's side is in late_error_linux.cpp and late_error_windows.cpp.

#include <string>

void TellLateError(const std::string& text);
