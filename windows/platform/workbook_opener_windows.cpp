#include "windows/platform/workbook_opener.h"

#include <QDir>

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
// clang-format on

namespace WorkbookOpener {

bool OpenWithDesktop(const QString& path)
{
    // The shell may hand the file to a handler that needs COM on this thread; Qt has
    // usually set it up already, in which case this call only counts up.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No waiting for a handler that starts late, and no "Open with" dialog: a file
    // type nothing opens is told by the caller in the client's own words.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    const bool opened = ::ShellExecuteExW(&info) != FALSE;
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return opened;
}

} // namespace WorkbookOpener
