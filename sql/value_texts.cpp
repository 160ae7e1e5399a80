#include "sql/value_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <optional>

#include <fmt/format.h>

#include "records/user_locale.h"

// Set once for the whole process; see the header.
int TwoDigitYearCenturyWindow = 99;

namespace {

constexpr double MinDateTime = -693593.0; // 0001-01-01
constexpr double MaxDateTime = 2958466.0; // 10000-01-01, exclusive

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void RaiseConvert(std::string_view text)
{
    throw EConvertError(fmt::format("'{}' is not a valid date and time", text));
}

int CurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// Reads 1 to maxDigits decimal digits at pos.
bool ReadNumber(std::string_view text, std::size_t& pos, int maxDigits, int& value, int& digits)
{
    value = 0;
    digits = 0;
    while (pos < text.size() && digits < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

// "hh:mm" or "hh:mm:ss", optionally ".zzz"; the whole text must be used.
bool ReadClock(std::string_view text, DateTimeParts& parts)
{
    std::size_t pos = 0;
    int digits = 0;
    if (!ReadNumber(text, pos, 2, parts.hour, digits) || pos >= text.size() || text[pos] != ':')
        return false;
    ++pos;
    if (!ReadNumber(text, pos, 2, parts.minute, digits))
        return false;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (!ReadNumber(text, pos, 2, parts.second, digits))
            return false;
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            if (!ReadNumber(text, pos, 3, parts.millisecond, digits))
                return false;
            while (digits++ < 3)
                parts.millisecond *= 10;
        }
    }
    return pos == text.size();
}

// ISO-8601 date-time with an optional zone offset after the time ("+03:00", "-0530",
// "+03"); the offset is taken off, giving UTC.
TDateTime ReadIso(std::string_view text)
{
    const std::size_t t = text.find('T');
    std::string_view local = text;
    double offsetDays = 0;
    const std::size_t sign = text.find_first_of("+-", t + 1);
    if (sign != std::string_view::npos) {
        const std::string_view zone = text.substr(sign + 1);
        std::size_t pos = 0;
        int hours = 0, minutes = 0, digits = 0;
        if (!ReadNumber(zone, pos, 2, hours, digits) || digits != 2)
            RaiseConvert(text);
        if (pos < zone.size() && zone[pos] == ':')
            ++pos;
        if (pos < zone.size() && (!ReadNumber(zone, pos, 2, minutes, digits) || digits != 2))
            RaiseConvert(text);
        if (pos != zone.size() || hours > 23 || minutes > 59)
            RaiseConvert(text);
        offsetDays = (hours * 60.0 + minutes) / 1440.0;
        if (text[sign] == '-')
            offsetDays = -offsetDays;
        local = text.substr(0, sign);
    }
    const std::optional<TDateTime> value = IsoToDateTime(local);
    if (!value)
        RaiseConvert(text);
    return *value - offsetDays;
}

std::optional<TDateTime> Encode(const DateTimeParts& parts)
{
    if (parts.hour > 23 || parts.minute > 59 || parts.second > 59)
        return std::nullopt;
    return TryEncodeDateTime(parts);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "yyyy-mm-dd", optionally followed by blanks and a clock time: the form in which
// the server sends a date at midnight, and one the system's date conversion
// accepts in every locale.
std::optional<TDateTime> ReadYearFirstDate(std::string_view text)
{
    if (text.size() < 10 || !IsDigit(text[0]) || !IsDigit(text[1]) || !IsDigit(text[2]) ||
        !IsDigit(text[3]) || text[4] != '-' || !IsDigit(text[5]) || !IsDigit(text[6]) || text[7] != '-' ||
        !IsDigit(text[8]) || !IsDigit(text[9]))
        return std::nullopt;
    DateTimeParts parts;
    parts.year = (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
    parts.month = (text[5] - '0') * 10 + (text[6] - '0');
    parts.day = (text[8] - '0') * 10 + (text[9] - '0');
    const std::string_view rest = text.substr(10);
    if (!rest.empty()) {
        if (rest.front() != ' ' || !ReadClock(TrimBlanks(rest), parts))
            return std::nullopt;
    }
    return Encode(parts);
}

// The date (and time) by the system's date conversion: the year-first form, then
// the user's short date form (Linux: the process's LC_TIME locale).
std::optional<TDateTime> ReadLocaleDate(std::string_view text)
{
    if (std::optional<TDateTime> value = ReadYearFirstDate(text))
        return value;
    const std::optional<UserLocaleDate> date = ReadUserLocaleDate(text);
    if (!date)
        return std::nullopt;
    DateTimeParts parts;
    parts.year = date->year;
    parts.month = date->month;
    parts.day = date->day;
    // A year the locale's pattern read as a bare two-digit number ("21" as the year
    // 21) is left to the process-wide format, where the two-digit window applies.
    if (parts.year < 100)
        return std::nullopt;
    const std::string_view clock = TrimBlanks(text.substr(date->end));
    if (!clock.empty() && !ReadClock(clock, parts))
        return std::nullopt;
    return Encode(parts);
}

// "d.m.y" with 1-2 digit day and month and a 1-4 digit year (up to two digits follow
// the two-digit-year window), optionally followed by blanks and a clock time.
std::optional<TDateTime> ReadShortDate(std::string_view text)
{
    DateTimeParts parts;
    std::size_t pos = 0;
    int digits = 0;
    if (!ReadNumber(text, pos, 2, parts.day, digits) || pos >= text.size() || text[pos] != '.')
        return std::nullopt;
    ++pos;
    if (!ReadNumber(text, pos, 2, parts.month, digits) || pos >= text.size() || text[pos] != '.')
        return std::nullopt;
    ++pos;
    if (!ReadNumber(text, pos, 4, parts.year, digits))
        return std::nullopt;
    if (digits <= 2)
        parts.year = ExpandTwoDigitYear(parts.year, CurrentYear(), TwoDigitYearCenturyWindow);
    if (pos < text.size()) {
        if (text[pos] != ' ')
            return std::nullopt;
        if (!ReadClock(TrimBlanks(text.substr(pos)), parts))
            return std::nullopt;
    }
    return Encode(parts);
}

// A plain day count: optional sign, digits, optional fraction after "." or ",",
// optional exponent; it must name a day of the years 1 to 9999.
std::optional<TDateTime> ReadDayCount(std::string_view text)
{
    std::string copy(text);
    for (char& c : copy)
        if (c == ',')
            c = '.';
    const char first = copy.empty() ? '\0' : copy.front();
    if (!(first == '-' || first == '+' || first == '.' || (first >= '0' && first <= '9')))
        return std::nullopt;
    const char* begin = copy.data() + (first == '+' ? 1 : 0);
    double value = 0;
    const auto [end, ec] = std::from_chars(begin, copy.data() + copy.size(), value);
    if (ec != std::errc() || end != copy.data() + copy.size() || !std::isfinite(value))
        return std::nullopt;
    if (value < MinDateTime || value >= MaxDateTime)
        return std::nullopt;
    return value;
}

// |value| rounded once, half away from zero, at whichever comes first: the last of
// `precision` significant digits or the second decimal; written with two decimals.
// Rounding twice (first to the significant digits, then to two decimals) would turn
// 0.6145 into 0.615 and then 0.62.
std::string FixedTwoDecimals(double value, int precision)
{
    // The exact decimal expansion of a float fits well within 60 decimals where it
    // matters; below that the value rounds to 0.00 anyway.
    const std::string exact = fmt::format("{:.60f}", std::fabs(value));
    const std::size_t point = exact.find('.');
    std::string digits = exact.substr(0, point) + exact.substr(point + 1);
    int intLen = static_cast<int>(point);
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos)
        return "0.00";
    const int cut = std::min(static_cast<int>(firstNonZero) + precision, intLen + 2);
    const bool roundUp = cut < static_cast<int>(digits.size()) &&
                         digits[static_cast<std::size_t>(cut)] >= '5';
    std::string kept = digits.substr(0, static_cast<std::size_t>(cut));
    if (roundUp) {
        int i = cut - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
            kept[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            kept.insert(kept.begin(), '1');
            ++intLen;
        } else {
            ++kept[static_cast<std::size_t>(i)];
        }
    }
    kept.resize(static_cast<std::size_t>(intLen + 2), '0');
    std::string intPart = kept.substr(0, static_cast<std::size_t>(intLen));
    const std::size_t lead = intPart.find_first_not_of('0');
    intPart = lead == std::string::npos ? "0" : intPart.substr(lead);
    return intPart + "." + kept.substr(static_cast<std::size_t>(intLen));
}

} // namespace

int ExpandTwoDigitYear(int twoDigitYear, int currentYear, int window)
{
    if (window <= 0)
        return twoDigitYear + currentYear / 100 * 100;
    const int century = currentYear - window;
    int year = twoDigitYear + century / 100 * 100;
    if (year < century)
        year += 100;
    return year;
}

std::string DateTimeToText(bool showTime, TDateTime value)
{
    if (value == 0)
        return std::string(NoDateText);
    const DateTimeParts p = DecodeDateTime(value);
    if (p.year < 0 || p.year > 9999)
        return showTime
                   ? fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", p.day, p.month, p.year, p.hour, p.minute)
                   : fmt::format("{:02}.{:02}.{:04}", p.day, p.month, p.year);
    // The list exports write this for every date cell: digits straight into a buffer.
    char text[16] = {'0', '0', '.', '0', '0', '.', '0', '0', '0', '0', ' ', '0', '0', ':', '0', '0'};
    auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, p.day, 2);
    put(3, p.month, 2);
    put(6, p.year, 4);
    if (!showTime)
        return std::string(text, 10);
    put(11, p.hour, 2);
    put(14, p.minute, 2);
    return std::string(text, 16);
}

std::string NowToText(bool showTime) { return DateTimeToText(showTime, Now()); }

std::string DateTextToText(std::string_view text, bool showTime)
{
    if (text.empty())
        return {};
    if (text.find('T') != std::string_view::npos)
        return DateTimeToText(showTime, ReadIso(text));
    const std::string_view trimmed = TrimBlanks(text);
    std::optional<TDateTime> value = ReadLocaleDate(trimmed);
    if (!value)
        value = ReadShortDate(trimmed);
    if (!value)
        value = ReadDayCount(trimmed);
    if (!value)
        RaiseConvert(text);
    return DateTimeToText(showTime, *value);
}

std::string FloatToText(std::uint8_t precision, float value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    const int digits = precision < 1 ? 1 : (precision > 17 ? 17 : precision);
    const std::string text = FixedTwoDecimals(static_cast<double>(value), digits);
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    return (value < 0 && !zero) ? "-" + text : text;
}

std::string VersionToText(float version) { return " v" + FloatToText(3, version); }
