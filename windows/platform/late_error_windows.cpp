/*
 * Reports a late failure on standard error and then in a box. That box is the message boxes' seam
 * when it is replaced, otherwise a system message box with no owner window.
 */
#include "windows/platform/late_error.h"

#include <QString>
#include <cstdio>

#include <windows.h>

#include "windows/platform/message_boxes.h"

void TellLateError(const std::string& text)
{
    std::fprintf(stderr, "trimelon: %s\n", text.c_str());
    const QString message = QString::fromStdString(text);
    if (MessageBoxes::seam().isReplaced()) { // a box log, or a test's stand-in
        MessageBoxes::seam()(MessageBoxes::Kind::Error, message);
        return;
    }
    ::MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(message.utf16()), L"Ошибка!",
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
