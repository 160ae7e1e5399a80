#pragma once
// The framework's interface language, kept per user and per program: one value
// named after the executable's file name in lower case. The choice takes effect at
// the next start; the running client does not change its language.
//
// Windows: the registry key HKEY_CURRENT_USER\Software\i18n, a text value.
// Linux: the user's settings (QSettings, organisation "i18n", ~/.config/i18n.conf).
// The platform's side is in language_setting_linux.cpp and language_setting_windows.cpp.

#include <QString>

namespace LanguageSetting {

// Records the language code ("ru") for the running executable. Returns why it could
// not be recorded, for the user in Russian naming the key; empty when it was (and
// always on Linux, whose settings file is written in the background).
QString Record(const QString& code);

// The recorded code, empty when none.
QString Recorded();

// The key the value is stored under: the executable's file name in lower case.
QString KeyName();

} // namespace LanguageSetting
