#include "windows/platform/workbook_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <stdexcept>

namespace WorkbookOpener {
namespace {

Opener& currentOpener()
{
    static Opener opener;
    return opener;
}

}  // namespace

void setOpener(Opener opener) { currentOpener() = std::move(opener); }

void open(const QString& path)
{
    if (!QFileInfo::exists(path))
        throw std::runtime_error(
            QStringLiteral("Не удалось открыть файл: файл не найден.\n%1").arg(path).toStdString());
    const bool opened = currentOpener() ? currentOpener()(path)
                                        : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        throw std::runtime_error(
            QStringLiteral("Не удалось открыть файл: нет программы, которая открывает файлы "
                           "этого типа.\n%1")
                .arg(path)
                .toStdString());
}

}  // namespace WorkbookOpener
