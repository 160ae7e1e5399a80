#include "records/user_locale.h"

#include <windows.h>

#include <string>

namespace {

std::wstring UserLocaleInfo(LCTYPE type)
{
    wchar_t buffer[96];
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 96);
    return length > 1 ? std::wstring(buffer, static_cast<std::size_t>(length - 1)) : std::wstring();
}

// Reads 1 to `most` digits at `pos`.
bool ReadDigits(std::string_view text, std::size_t& pos, int most, int& value)
{
    int count = 0;
    value = 0;
    while (count < most && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos++] - '0');
        ++count;
    }
    return count > 0;
}

} // namespace

char UserDecimalSeparator()
{
    const std::wstring separator = UserLocaleInfo(LOCALE_SDECIMAL);
    return separator.size() == 1 && separator[0] < 128 ? static_cast<char>(separator[0]) : '.';
}

// The short date pattern ("dd.MM.yyyy", "M/d/yyyy"): d and M fields take one or two
// digits, "yy" two (69-99 in the 1900s, the rest in the 2000s, as strptime's %y),
// "yyyy" up to four; other characters stand for themselves. Names of days or months
// ("ddd", "MMM") and era marks are not read.
std::optional<UserLocaleDate> ReadUserLocaleDate(std::string_view text)
{
    const std::wstring pattern = UserLocaleInfo(LOCALE_SSHORTDATE);
    if (pattern.empty())
        return std::nullopt;
    UserLocaleDate date;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < pattern.size();) {
        const wchar_t c = pattern[i];
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (c == L'\'') { // a quoted literal
            const std::size_t close = pattern.find(L'\'', i + 1);
            if (close == std::wstring::npos)
                return std::nullopt;
            for (std::size_t k = i + 1; k < close; ++k, ++pos)
                if (pos >= text.size() ||
                    static_cast<wchar_t>(static_cast<unsigned char>(text[pos])) != pattern[k])
                    return std::nullopt;
            i = close + 1;
            continue;
        }
        if (c == L'd' || c == L'M' || c == L'y') {
            if ((c != L'y' && run > 2) || run == 3 || run > 4)
                return std::nullopt;
            int value = 0;
            if (!ReadDigits(text, pos, c == L'y' ? static_cast<int>(run == 1 ? 2 : run) : 2, value))
                return std::nullopt;
            if (c == L'd')
                date.day = value;
            else if (c == L'M')
                date.month = value;
            else
                date.year = run <= 2 ? value + (value >= 69 ? 1900 : 2000) : value;
        } else if (c == L'g') {
            return std::nullopt;
        } else {
            for (std::size_t k = 0; k < run; ++k, ++pos)
                if (pos >= text.size() || static_cast<wchar_t>(static_cast<unsigned char>(text[pos])) != c)
                    return std::nullopt;
        }
        i += run;
    }
    if (date.day < 1 || date.day > 31 || date.month < 1 || date.month > 12)
        return std::nullopt;
    date.end = pos;
    return date;
}
