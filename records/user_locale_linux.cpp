/*
 * Linux answers from the C library: the separator comes from a temporary locale built from the
 * environment's LC_NUMERIC, and dates are parsed by strptime against the current locale's D_FMT.
 */
#include "records/user_locale.h"

#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <string>

char UserDecimalSeparator()
{
    char separator = '.';
    if (locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
        const char* radix = nl_langinfo_l(RADIXCHAR, user);
        if (radix && radix[0] && !radix[1])
            separator = radix[0];
        freelocale(user);
    }
    return separator;
}

std::optional<UserLocaleDate> ReadUserLocaleDate(std::string_view text)
{
    const std::string copy(text);
    std::tm tm{};
    const char* rest = strptime(copy.c_str(), nl_langinfo(D_FMT), &tm);
    if (rest == nullptr)
        return std::nullopt;
    // strptime counts years from 1900 and months from 0, and fields the format lacks stay 0.
    return UserLocaleDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                          static_cast<std::size_t>(rest - copy.c_str())};
}
