#pragma once
// Texts of the figures in the stocks and treatments edits: how a stored number is
// shown and how an edit's text is read back, with the locale's decimal separator.

#include <QChar>
#include <QString>
#include <cstdint>
#include <optional>

// A real number as a general text of up to 15 significant digits: no trailing
// zeros, no thousands separators, `separator` for the decimal point (12.5 -> "12,5"
// with ','; 3 -> "3"). Values from 1e15 up, or very small fractions, take an
// exponent ("1e+15").
QString RealToEditText(double value, QChar separator);

// An integer's decimal text.
QString IntegerToEditText(std::int64_t value);

// The text as a real number: an optional sign, digits with at most one
// `separator`, and an optional exponent ("E" or "e", optional sign, digits);
// leading and trailing blanks are ignored. Anything else (an empty text, a lone
// separator, the other separator) gives nullopt.
std::optional<double> EditTextToReal(const QString& text, QChar separator);

// The text as a 32-bit integer: an optional sign and decimal digits, blanks around
// ignored; nullopt for anything else or a number outside the 32-bit range.
std::optional<std::int32_t> EditTextToInteger(const QString& text);

// The conversion errors' messages:
//   "'<text>' is not a valid integer value for Integer type"
//   "'<text>' is not a valid floating point value"
QString IntegerConversionError(const QString& text);
QString RealConversionError(const QString& text);
