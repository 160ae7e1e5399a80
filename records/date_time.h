#pragma once
// The client's date-time: a day count since 30 December 1899 held in a double, the
// fraction being the time of day. 0 means "no date" everywhere in the register.
//
// TTimeLog is the framework's packed 64-bit date-time used by the Created and
// Modified columns: seconds in bits 0-5, minutes 6-11, hours 12-16, day-1 17-21,
// month-1 22-25 and the year from bit 26 on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using TDateTime = double;
using TTimeLog = std::int64_t;

struct DateTimeParts {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// True for a proleptic Gregorian date with a year in 1..9999.
bool IsValidDate(int year, int month, int day);
int DaysInMonth(int year, int month);

// Encodes a calendar date and time; std::nullopt for an invalid date or time.
std::optional<TDateTime> TryEncodeDateTime(const DateTimeParts& parts);
// Encodes a date known to be valid (asserts in debug builds, 0 for an invalid one).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);

// Splits a day count into calendar parts, rounding to the millisecond first.
DateTimeParts DecodeDateTime(TDateTime value);

// The local wall clock, as the register records it (no zone).
TDateTime Now();
TDateTime Today();

// The wire text of a TDateTime field: "" for 0, "yyyy-mm-dd" at midnight,
// "Thh:mm:ss" for a pure time, "yyyy-mm-ddThh:mm:ss" otherwise (milliseconds are
// rounded, then cut off).
std::string DateTimeToIso(TDateTime value);

// Reads the ISO-8601 texts the framework produces and accepts: "yyyy-mm-dd",
// "yyyymmdd", a "T" or a blank before "hh:mm:ss" or "hhmmss", optional ".sss",
// optional trailing "Z", and the time-only "Thh:mm:ss". The empty text reads as 0.
// Anything else gives std::nullopt.
std::optional<TDateTime> IsoToDateTime(std::string_view text);

TTimeLog DateTimeToTimeLog(TDateTime value);
// 0 for a packed value that holds no valid date.
TDateTime TimeLogToDateTime(TTimeLog value);
TTimeLog PackTimeLog(const DateTimeParts& parts);
DateTimeParts UnpackTimeLog(TTimeLog value);
