#pragma once
// The PNG pictures the program keeps among its own resources (windows.qrc, prefix
// /images). Names are looked up without regard to case: "menu_tr", "SORT_UP" and
// "Sort_Up" are the same picture.

#include <QIODevice>
#include <QImage>
#include <QString>

#include <memory>
#include <stdexcept>

// Raised for a name the program does not hold or a picture that does not decode.
class EResNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A device opened for reading over the raw bytes of the named picture; the caller
// owns it.
std::unique_ptr<QIODevice> GetResourceStream(const QString& name);
// The named picture, decoded.
QImage LoadPngResource(const QString& name);
