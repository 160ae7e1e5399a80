/*
 * Turns typed values into inline markers and splices them into a format text: FormatUTF8 walks the
 * format once, character by character, and hands each "?" to InlineParam while values remain,
 * copying every other character unchanged.
 */
#include "server_link/inline_params.h"

#include <cmath>

#include <fmt/format.h>

std::string InlineParam(const SqlParam& value)
{
    std::string out = ":(";
    switch (value.kind()) {
    case SqlParam::Kind::Text:
        out += '\'';
        for (char c : value.text()) {
            // A quote is written twice, so a text consisting of one quote ' becomes the marker
            // :(''''):.
            if (c == '\'')
                out += '\'';
            out += c;
        }
        out += '\'';
        break;
    case SqlParam::Kind::Integer: out += fmt::format("{}", value.integer()); break;
    case SqlParam::Kind::Float:
        // The server reads no "nan" or "inf"; NULL is the only honest binding.
        out += std::isfinite(value.floating()) ? fmt::format("{}", value.floating()) : "null";
        break;
    }
    out += "):";
    return out;
}

std::string FormatUTF8(std::string_view format, std::span<const SqlParam> values)
{
    std::string out;
    // About eight characters per marker is only a size hint; the string still grows past it for
    // long texts.
    out.reserve(format.size() + values.size() * 8);
    std::size_t next = 0;
    for (char c : format) {
        // next advances only on a replaced "?", so values are used strictly left to right, and
        // once they run out every later "?" is copied as it stands.
        if (c == '?' && next < values.size())
            out += InlineParam(values[next++]);
        else
            out += c;
    }
    return out;
}

std::string FormatUTF8(std::string_view format, std::initializer_list<SqlParam> values)
{
    return FormatUTF8(format, std::span<const SqlParam>(values.begin(), values.size()));
}
