#pragma once
// Opening a finished workbook with the program the desktop associates with it:
// on Windows through the shell (ShellExecuteExW, "open"), on Linux xdg-open through
// QDesktopServices. The platform's side is in workbook_opener_linux.cpp and
// workbook_opener_windows.cpp.
//
// Tests install an opener that records the path instead of starting a program.

#include <QString>

#include "windows/platform/seam.h"

namespace WorkbookOpener {

// Hands the file to the desktop; false when nothing could open it. By default
// OpenWithDesktop.
Seam<bool(const QString& path)>& seam();

// The platform's opening described above; false when nothing could open the file.
bool OpenWithDesktop(const QString& path);

// Opens the file with its default application. Throws std::runtime_error with a
// clear Russian text when the file does not exist or no program opens it.
void open(const QString& path);

} // namespace WorkbookOpener
