/*
 * Opens a file with the desktop's program. The file's existence is checked first, then seam()'s
 * opener is called. Either failure becomes a std::runtime_error whose Russian text ends with the
 * path.
 */
#include "windows/platform/workbook_opener.h"

#include <QFileInfo>
#include <stdexcept>

namespace WorkbookOpener {

Seam<bool(const QString& path)>& seam()
{
    // A function-local static, initialised with OpenWithDesktop on the first call. Every later
    // call returns this same object.
    static Seam<bool(const QString&)> opener(OpenWithDesktop);
    return opener;
}

void open(const QString& path)
{
    if (!QFileInfo::exists(path))
        throw std::runtime_error(
            QStringLiteral("Не удалось открыть файл: файл не найден.\n%1").arg(path).toStdString());
    const bool opened = seam()(path);
    if (!opened)
        throw std::runtime_error(
            QStringLiteral("Не удалось открыть файл: нет программы, которая открывает файлы "
                           "этого типа.\n%1")
                .arg(path)
                .toStdString());
}

} // namespace WorkbookOpener
