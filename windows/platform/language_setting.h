#pragma once
// The framework's interface language, kept per user and per program in the
// user's settings (QSettings, organisation "i18n"): one value named after the
// executable's file name in lower case. The choice takes effect at the next start;
// the running client does not change its language.

#include <QString>

namespace LanguageSetting {

// Records the language code ("ru") for the running executable.
void Record(const QString& code);

// The recorded code, empty when none.
QString Recorded();

// The key the value is stored under: the executable's file name in lower case.
QString KeyName();

} // namespace LanguageSetting
