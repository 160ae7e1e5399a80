#pragma once
// Texts of dates and numbers for workbooks, file names, window titles and messages.
// They do not depend on the machine's locale, except the one branch of
// DateTextToText that reads a date by the process's LC_TIME conventions.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "records/date_time.h"

inline constexpr std::string_view NoDateText = "отсутствует";

// Raised by DateTextToText for a text that is no date, date-time or number.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How two-digit years are read by the process-wide date format: the year is the one
// among the window's years that end with the current year. The client sets 99 at
// start-up (in 2022: 00-22 give 2000-2022, 23-99 give 1923-1999).
extern int TwoDigitYearCenturyWindow;
// The four-digit year of a two-digit year in the given current year and window.
int ExpandTwoDigitYear(int twoDigitYear, int currentYear, int window);

// "отсутствует" for exactly 0; else "dd.mm.yyyy", or "dd.mm.yyyy hh:mm" with the
// time shown (never seconds).
std::string DateTimeToText(bool showTime, TDateTime value);

// DateTimeToText of the current local date-time.
std::string NowToText(bool showTime);

// "" for ""; else the text's date-time through DateTimeToText:
// - a text holding a capital "T" is an ISO-8601 date-time; a zone offset is taken
//   off (giving UTC), a text without one is taken as written;
// - otherwise a date, with or without a time, as the system's date conversion reads
//   it: "yyyy-mm-dd" (the server's text of a date at midnight), else by the
//   process's LC_TIME conventions;
//   then "dd.mm.yyyy" (1-2 digit day and month; a two-digit year follows the
//   window above), optionally followed by a blank and "hh:mm" or "hh:mm:ss";
//   then a plain number of days.
// Raises EConvertError for a text none of these accept, or an invalid ISO date.
std::string DateTextToText(std::string_view text, bool showTime);

// Fixed-point text with two decimals and "." whatever the locale: the value is first
// rounded to `precision` significant digits (1.95 -> "1.95", 12.345 -> "12.30" with
// precision 3). NaN and infinities give "NAN", "INF" and "-INF".
std::string FloatToText(std::uint8_t precision, float value);

// " v" + FloatToText(3, version).
std::string VersionToText(float version);
