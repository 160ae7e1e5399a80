/*
 * Opens and decodes the program's PNG pictures from the Qt resource prefix /images.
 */
#include "windows/platform/png_resources.h"

#include <QFile>

std::unique_ptr<QIODevice> GetResourceStream(const QString& name)
{
    // The name is lowered into the path: "SORT_UP" opens ":/images/sort_up.png".
    auto file = std::make_unique<QFile>(QStringLiteral(":/images/%1.png").arg(name.toLower()));
    // An empty name throws even though a path is built for it. The message names the picture in
    // upper case.
    if (name.isEmpty() || !file->open(QIODevice::ReadOnly))
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(name.toUpper()).toStdString());
    return file;
}

QImage LoadPngResource(const QString& name)
{
    const std::unique_ptr<QIODevice> stream = GetResourceStream(name);
    QImage image;
    if (!image.loadFromData(stream->readAll(), "PNG"))
        throw EResNotFound(QStringLiteral("Resource %1 is no PNG image").arg(name.toUpper()).toStdString());
    return image;
}
