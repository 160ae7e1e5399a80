/*
 * Converts figures between stored numbers and the texts of the edits. Reals are printed by
 * QString::number with the point swapped for the separator. Reading builds a plain ASCII copy with
 * '.' as the point and hands it to std::from_chars, which needs no locale. The integer reader
 * checks the characters itself, so from_chars only judges the range. Failures come back as
 * nullopt, and the two error texts wrap the rejected text for the caller's message.
 */
#include "windows/pages/figure_texts.h"

#include <charconv>
#include <cmath>
#include <string>

QString RealToEditText(double value, QChar separator)
{
    // 'g' with precision 15 prints at most 15 significant digits, so 0.1 shows as "0.1" and not as
    // its longer binary expansion.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), separator);
    return text;
}

QString IntegerToEditText(std::int64_t value) { return QString::number(value); }

std::optional<double> EditTextToReal(const QString& text, QChar separator)
{
    const QString trimmed = text.trimmed();
    std::string plain;
    int i = 0;
    const int n = static_cast<int>(trimmed.size());
    // A sign is copied only at the very start; a sign after digits stops the scan and then fails
    // the i != n check.
    if (i < n && (trimmed[i] == QLatin1Char('-') || trimmed[i] == QLatin1Char('+')))
        plain += static_cast<char>(trimmed[i++].unicode());
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = trimmed[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            plain += static_cast<char>(c.unicode());
            digits = true;
        } else if (c == separator && !point) {
            plain += '.';
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or a lone separator has no digits and is rejected, while ",5" becomes ".5",
    // which from_chars reads as 0.5.
    if (!digits)
        return std::nullopt;
    if (i < n && (trimmed[i] == QLatin1Char('e') || trimmed[i] == QLatin1Char('E'))) {
        plain += 'e';
        ++i;
        if (i < n && (trimmed[i] == QLatin1Char('-') || trimmed[i] == QLatin1Char('+')))
            plain += static_cast<char>(trimmed[i++].unicode());
        bool exponentDigits = false;
        for (; i < n && trimmed[i] >= QLatin1Char('0') && trimmed[i] <= QLatin1Char('9'); ++i) {
            plain += static_cast<char>(trimmed[i].unicode());
            exponentDigits = true;
        }
        if (!exponentDigits)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double value = 0;
    const char* first = plain.data();
    // from_chars does not accept a leading '+', so it is stepped over; a '-' is left for
    // from_chars to read.
    if (*first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, plain.data() + plain.size(), value);
    // An exponent beyond the double range, such as "1e400", makes from_chars report
    // result_out_of_range; isfinite rejects any non-finite value that gets through.
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> EditTextToInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (int i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        // A sign is allowed only at position 0. A lone "+" passes this loop, is then skipped
        // below, and leaves from_chars an empty range, which it rejects.
        const bool sign = i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'));
        if (!sign && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return std::nullopt;
    }
    std::string plain = trimmed.toStdString();
    const char* first = plain.data();
    if (*first == '+')
        ++first;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(first, plain.data() + plain.size(), value);
    // A number beyond int32, such as "2147483648", gives result_out_of_range and so nullopt.
    if (error != std::errc() || end != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

QString IntegerConversionError(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value for Integer type").arg(text);
}

QString RealConversionError(const QString& text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}
