/*
 * Keeps the language code in the user's QSettings for the organisation i18n; sync forces the
 * write, and Record never reports a failure.
 */
#include "windows/platform/language_setting.h"

#include <QSettings>

namespace LanguageSetting {

QString Record(const QString& code)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("i18n"));
    store.setValue(KeyName(), code);
    store.sync();
    return {};
}

QString Recorded()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("i18n"));
    return store.value(KeyName()).toString();
}

} // namespace LanguageSetting
