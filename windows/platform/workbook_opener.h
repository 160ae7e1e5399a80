#pragma once
// Opening a finished workbook with the program the desktop associates with it
// (xdg-open through QDesktopServices).
//
// Tests install an opener that records the path instead of starting a program.

#include <QString>
#include <functional>

namespace WorkbookOpener {

// Returns false when nothing could open the file.
using Opener = std::function<bool(const QString& path)>;

// An empty opener restores the desktop's.
void setOpener(Opener opener);

// Opens the file with its default application. Throws std::runtime_error with a
// clear Russian text when the file does not exist or no program opens it.
void open(const QString& path);

}  // namespace WorkbookOpener
