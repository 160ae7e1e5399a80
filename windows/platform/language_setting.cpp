#include "windows/platform/language_setting.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace LanguageSetting {

QString KeyName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower(); }

void Record(const QString& code)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("i18n"));
    store.setValue(KeyName(), code);
    store.sync();
}

QString Recorded()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("i18n"));
    return store.value(KeyName()).toString();
}

} // namespace LanguageSetting
