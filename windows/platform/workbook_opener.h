#pragma once
// Opening a finished workbook with the program the desktop associates with it
// (xdg-open through QDesktopServices).
//
// Tests install an opener that records the path instead of starting a program.

#include <QString>

#include "windows/platform/seam.h"

namespace WorkbookOpener {

// Hands the file to the desktop; false when nothing could open it.
Seam<bool(const QString& path)>& seam();

// Opens the file with its default application. Throws std::runtime_error with a
// clear Russian text when the file does not exist or no program opens it.
void open(const QString& path);

} // namespace WorkbookOpener
