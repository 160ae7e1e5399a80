/*
 * Switches and reads the calling thread's Windows keyboard layout.
 */
#include "windows/platform/keyboard_layout.h"

#include <windows.h>

namespace KeyboardLayout {

void ActivateLayout(int languageId)
{
    const std::wstring name = LayoutName(languageId).toStdWString();
    const HKL layout = ::LoadKeyboardLayoutW(name.c_str(), KLF_ACTIVATE);
    if (layout != nullptr)
        ::ActivateKeyboardLayout(layout, 0); // KLF_ACTIVATE alone leaves a loaded layout inactive
}

int ActiveLanguage()
{
    // The low word of a layout handle is its language identifier: 0x04190419 gives 0x0419, which
    // is 1049.
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(::GetKeyboardLayout(0)) & 0xFFFF);
}

} // namespace KeyboardLayout
