/*
 * Opens the file through Qt's desktop services as a local-file URL and returns their result.
 */
#include "windows/platform/workbook_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace WorkbookOpener {

bool OpenWithDesktop(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

} // namespace WorkbookOpener
