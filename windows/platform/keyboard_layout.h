#pragma once
// Switching the keyboard between the Russian and the English layout.
//
// On Windows the layout of the language is loaded and made the thread's active
// one (LoadKeyboardLayoutW with KLF_ACTIVATE, then ActivateKeyboardLayout).
// Under X11 the layout is an XKB group: when the keymap holds a group named
// Russian (for 1049) or English (for 1033), that group is locked; otherwise, and
// on platforms without XKB, nothing changes. Either way the caller gets the
// indicator text of the layout it asked for, so the indicator shows the wanted
// layout even where the switch could not be made.
// The platform's side is in keyboard_layout_linux.cpp and keyboard_layout_windows.cpp.

#include <QString>

#include "windows/platform/seam.h"

namespace KeyboardLayout {

inline constexpr int LangRussian = 1049;
inline constexpr int LangEnglishUS = 1033;

// The layout name of a language identifier: "0000" followed by the identifier in
// upper-case hexadecimal with at least 4 digits (1049 gives "00000419").
QString LayoutName(int languageId);

// Makes the switch; by default ActivateLayout.
Seam<void(int languageId)>& seam();

// The platform's switch described above; its outcome is not looked at.
void ActivateLayout(int languageId);

// The language identifier of the calling thread's active layout; 0 where the
// platform does not say (Linux).
int ActiveLanguage();

// The identifier of the last request, 0 before the first.
int lastRequested();

} // namespace KeyboardLayout

// Asks for the layout of the language and returns in `text` the indicator text:
// "РУ" for 1049, "EN" for any other identifier. The outcome of the switch itself
// is not looked at.
void SetKeyboardLayout(int languageId, QString& text);
