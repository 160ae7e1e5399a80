#pragma once
// What the user's regional settings say about numbers and dates: Linux's locale
// (LC_NUMERIC of the environment, LC_TIME of the process), Windows's regional
// settings of the user.

#include <cstddef>
#include <optional>
#include <string_view>

// The decimal separator of the user's numbers; '.' when it is no single character.
char UserDecimalSeparator();

struct UserLocaleDate {
    int year = 0; // as written: a two-digit year read by a four-digit field stays below 100
    int month = 0;
    int day = 0;
    std::size_t end = 0; // where the text after the date begins
};

// A date in the user's short date form at the start of `text`; nullopt when the
// text does not begin with one.
std::optional<UserLocaleDate> ReadUserLocaleDate(std::string_view text);
