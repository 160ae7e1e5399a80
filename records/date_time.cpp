/*
 * Converts between calendar parts, the double day count TDateTime, ISO-8601 wire text and the
 * packed TTimeLog. Encoding counts days from 0001-01-01 with DaysBeforeYear and DaysBeforeMonth,
 * then shifts by DaysToEpoch. Decoding rounds to the millisecond, adds DaysToEpoch back and splits
 * the day number by the 400-, 100-, 4- and 1-year cycles. The ISO reader walks the text through
 * one shared position that ReadDigits and Accept advance only when they match. The TTimeLog pair
 * goes through DecodeDateTime and TryEncodeDateTime, so both share their limits.
 */
#include "records/date_time.h"

#include <cmath>
#include <ctime>

#include <fmt/format.h>

namespace {

constexpr std::int64_t MsPerDay = 86'400'000;

// Days from 0001-01-01 to 1899-12-30 in the proleptic Gregorian calendar.
constexpr std::int64_t DaysToEpoch = 693'593;

// Counts the days in years 1 to year-1 by the Gregorian leap rule: DaysBeforeYear(1900) is
// 693,595, so 1900-01-01 encodes as 693,595 - 693,593 = 2.
std::int64_t DaysBeforeYear(int year)
{
    const std::int64_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Needs a month in 1..12, because the month indexes the table unchecked; the extra leap day counts
// only from March on.
int DaysBeforeMonth(int year, int month)
{
    static constexpr int cumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return cumulative[month - 1] + (month > 2 && IsLeapYear(year) ? 1 : 0);
}

// Day number (0 = 0001-01-01) to year, month, day.
void SplitDayNumber(std::int64_t n, int& year, int& month, int& day)
{
    // There are 146,097 days in 400 years, 36,524 in a century without its leap day, 1,461 in four
    // years and 365 in one year.
    const std::int64_t n400 = n / 146'097;
    n %= 146'097;
    // Only the last day of a 400-year cycle gives 4 here; clamping to 3 keeps that day as day 366
    // of the last century's last year rather than starting a fifth century.
    std::int64_t n100 = n / 36'524;
    if (n100 == 4)
        n100 = 3;
    n -= n100 * 36'524;
    const std::int64_t n4 = n / 1'461;
    n %= 1'461;
    // Likewise, day 1,460 of a four-year block gives 4; it becomes 3 with 365 days left over,
    // which is 31 December of the leap year.
    std::int64_t n1 = n / 365;
    if (n1 == 4)
        n1 = 3;
    n -= n1 * 365;
    year = static_cast<int>(n400 * 400 + n100 * 100 + n4 * 4 + n1 + 1);
    month = 1;
    // Moves on while the day lies at or past the first day of the next month.
    while (month < 12 && n >= DaysBeforeMonth(year, month + 1))
        ++month;
    day = static_cast<int>(n - DaysBeforeMonth(year, month)) + 1;
}

// Reads exactly `count` digits and fails if the text is too short or holds a non-digit; `value`
// may be partly set after a failure.
bool ReadDigits(std::string_view text, std::size_t& pos, int count, int& value)
{
    if (pos + count > text.size())
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

bool Accept(std::string_view text, std::size_t& pos, char c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

bool ReadTime(std::string_view text, std::size_t& pos, DateTimeParts& parts)
{
    if (!ReadDigits(text, pos, 2, parts.hour))
        return false;
    // A colon after the hour means the seconds also need a colon: "12:30", "12:30:45" and "123045"
    // all read, while "12:3045" stops before the seconds and the caller then rejects the text.
    const bool separated = Accept(text, pos, ':');
    if (!ReadDigits(text, pos, 2, parts.minute))
        return false;
    if (pos < text.size() && (text[pos] == ':' || (!separated && text[pos] >= '0' && text[pos] <= '9'))) {
        if (separated && !Accept(text, pos, ':'))
            return false;
        if (!ReadDigits(text, pos, 2, parts.second))
            return false;
    }
    // Only the first three fraction digits count and short fractions are scaled up, so ".5" gives
    // 500 ms and ".12345" gives 123 ms.
    if (Accept(text, pos, '.')) {
        int digits = 0;
        int ms = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (digits < 3)
                ms = ms * 10 + (text[pos] - '0');
            ++digits;
            ++pos;
        }
        if (digits == 0)
            return false;
        for (int i = digits; i < 3; ++i)
            ms *= 10;
        parts.millisecond = ms;
    }
    // Two digits allow values up to 99, so the ranges are checked here.
    return parts.hour < 24 && parts.minute < 60 && parts.second < 60;
}

} // namespace

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

int DaysInMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

std::optional<TDateTime> TryEncodeDateTime(const DateTimeParts& p)
{
    if (!IsValidDate(p.year, p.month, p.day) || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 ||
        p.second < 0 || p.second > 59 || p.millisecond < 0 || p.millisecond > 999)
        return std::nullopt;
    const std::int64_t dayNumber = DaysBeforeYear(p.year) + DaysBeforeMonth(p.year, p.month) + p.day - 1;
    const double days = static_cast<double>(dayNumber - DaysToEpoch);
    const double time = (((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.millisecond) /
                        static_cast<double>(MsPerDay);
    // Before the epoch the fraction still counts forward from midnight, as the
    // platform's date type does: -1.25 is 29 December 1899, 06:00.
    return days >= 0 ? days + time : days - time;
}

TDateTime EncodeDate(int year, int month, int day)
{
    return TryEncodeDateTime({year, month, day}).value_or(0.0);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    return TryEncodeDateTime({year, month, day, hour, minute, second, millisecond}).value_or(0.0);
}

DateTimeParts DecodeDateTime(TDateTime value)
{
    DateTimeParts parts;
    // Far outside the years 1 to 9999 (and NaN): no date. Checked before any
    // conversion to an integer, which would overflow for such values.
    if (!(std::fabs(value) < 1e7))
        return parts;
    double whole = std::trunc(value);
    double fraction = std::fabs(value - whole);
    // A fraction that rounds to a whole day carries into the whole part: 1.9999999999 gives
    // 86,400,000 ms and becomes day 2 at 00:00.
    std::int64_t ms = std::llround(fraction * MsPerDay);
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        whole += value >= 0 ? 1 : -1;
    }
    const std::int64_t dayNumber = static_cast<std::int64_t>(whole) + DaysToEpoch;
    // 3,652,058 is the day number of 9999-12-31; beyond either end the parts stay at zero, and a
    // year of 0 marks "no date" for DateTimeToTimeLog.
    if (dayNumber < 0 || dayNumber > 3'652'058)
        return parts;
    SplitDayNumber(dayNumber, parts.year, parts.month, parts.day);
    parts.hour = static_cast<int>(ms / 3'600'000);
    parts.minute = static_cast<int>(ms / 60'000 % 60);
    parts.second = static_cast<int>(ms / 1'000 % 60);
    parts.millisecond = static_cast<int>(ms % 1'000);
    return parts;
}

TDateTime Now()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    // A leap second of 60 is clamped to 59, because TryEncodeDateTime rejects 60 and the encoder
    // would then give 0.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ts.tv_nsec / 1'000'000));
}

TDateTime Today() { return std::trunc(Now()); }

std::string DateTimeToIso(TDateTime value)
{
    if (value == 0 || !std::isfinite(value))
        return {};
    const DateTimeParts p = DecodeDateTime(value);
    const bool hasTime = p.hour != 0 || p.minute != 0 || p.second != 0;
    // The date is judged by the whole part alone: 0.5 gives "T12:00:00" and 2.0 gives
    // "1900-01-01".
    const bool hasDate = std::trunc(value) != 0;
    if (!hasTime && hasDate)
        return fmt::format("{:04}-{:02}-{:02}", p.year, p.month, p.day);
    if (!hasDate)
        return fmt::format("T{:02}:{:02}:{:02}", p.hour, p.minute, p.second);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", p.year, p.month, p.day, p.hour, p.minute,
                       p.second);
}

std::optional<TDateTime> IsoToDateTime(std::string_view text)
{
    // The empty text is the register's "no date" value 0 and is not treated as a failure.
    if (text.empty())
        return 0.0;
    std::size_t pos = 0;
    DateTimeParts parts;
    if (text[0] == 'T') {
        pos = 1;
        if (!ReadTime(text, pos, parts))
            return std::nullopt;
        Accept(text, pos, 'Z');
        if (pos != text.size())
            return std::nullopt;
        // A time-only text gives just the day fraction, so "T06:00:00" reads as 0.25.
        return (((parts.hour * 60.0 + parts.minute) * 60.0 + parts.second) * 1000.0 + parts.millisecond) /
               static_cast<double>(MsPerDay);
    }
    if (!ReadDigits(text, pos, 4, parts.year))
        return std::nullopt;
    // A dash after the year fixes the form: "2022-01-01" and "20220101" read, while "2022-0101"
    // fails.
    const bool separated = Accept(text, pos, '-');
    if (!ReadDigits(text, pos, 2, parts.month))
        return std::nullopt;
    if (separated && !Accept(text, pos, '-'))
        return std::nullopt;
    if (!ReadDigits(text, pos, 2, parts.day))
        return std::nullopt;
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ')) {
        ++pos;
        if (!ReadTime(text, pos, parts))
            return std::nullopt;
    }
    Accept(text, pos, 'Z');
    if (pos != text.size())
        return std::nullopt;
    return TryEncodeDateTime(parts);
}

TTimeLog PackTimeLog(const DateTimeParts& p)
{
    // Each field is shifted to its bit position; 2022-01-01 00:00:00 packs as 2022 << 26 because
    // day and month are stored minus one.
    return static_cast<TTimeLog>(p.second) | static_cast<TTimeLog>(p.minute) << 6 |
           static_cast<TTimeLog>(p.hour) << 12 | static_cast<TTimeLog>(p.day - 1) << 17 |
           static_cast<TTimeLog>(p.month - 1) << 22 | static_cast<TTimeLog>(p.year) << 26;
}

DateTimeParts UnpackTimeLog(TTimeLog value)
{
    DateTimeParts p;
    p.second = static_cast<int>(value & 63);
    p.minute = static_cast<int>(value >> 6 & 63);
    p.hour = static_cast<int>(value >> 12 & 31);
    p.day = static_cast<int>(value >> 17 & 31) + 1;
    p.month = static_cast<int>(value >> 22 & 15) + 1;
    p.year = static_cast<int>(value >> 26 & 4095);
    return p;
}

TTimeLog DateTimeToTimeLog(TDateTime value)
{
    if (value == 0)
        return 0;
    DateTimeParts p = DecodeDateTime(value);
    // Values outside 0001-9999 decode to year 0, and these map to 0 like the "no date" value.
    if (p.year == 0)
        return 0;
    return PackTimeLog(p);
}

TDateTime TimeLogToDateTime(TTimeLog value)
{
    if (value == 0)
        return 0;
    // The masks allow out-of-range fields such as hour 31 or day 32, and TryEncodeDateTime rejects
    // them, which gives 0.
    return TryEncodeDateTime(UnpackTimeLog(value)).value_or(0.0);
}
