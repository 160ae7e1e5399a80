/*
 * Names the language value after the executable: "/opt/app/Client" gives "client".
 */
#include "windows/platform/language_setting.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace LanguageSetting {

QString KeyName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower(); }

} // namespace LanguageSetting
