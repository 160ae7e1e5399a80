/*
 * Turns SQL with inline values written as :(value): into a statement with ? placeholders and a
 * list of typed values, and provides the Base64 codec the blob form uses. ExtractInlineParams
 * scans for each ":(" and lets ParseOne read one quoted text, number or null up to the closing
 * "):". If any marker fails, the whole input comes back unchanged with no values. Quoted text
 * starting with BlobMarker is Base64-decoded into a BlobValue; text starting with DateMarker keeps
 * only the rest as a string.
 */
#include "devserver/inline_sql.h"

#include <cerrno>
#include <cstdlib>

namespace devserver {
namespace {

// Prefixes inside a quoted value that turn it into a blob or a date. Only their bytes are
// compared.
constexpr std::string_view BlobMarker = "\xEF\xBF\xB0";
constexpr std::string_view DateMarker = "\xEF\xBF\xB1";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Parses one marker's content starting at `pos` (just after ":("); on success
// returns the value and sets `pos` just after the closing "):".
std::optional<SqlValue> ParseOne(std::string_view sql, std::size_t& pos)
{
    std::size_t i = pos;
    while (i < sql.size() && IsSpace(sql[i]))
        ++i;
    if (i >= sql.size())
        return std::nullopt;
    SqlValue value;
    const char c = sql[i];
    // Either quote may delimit text, and a doubled delimiter inside stands for one; for example,
    // 'it''s' gives it's.
    if (c == '\'' || c == '"') {
        std::string text;
        ++i;
        bool closed = false;
        while (i < sql.size()) {
            if (sql[i] == c) {
                if (i + 1 < sql.size() && sql[i + 1] == c) {
                    text += c;
                    i += 2;
                    continue;
                }
                ++i;
                closed = true;
                break;
            }
            text += sql[i++];
        }
        if (!closed)
            return std::nullopt;
        if (text.starts_with(BlobMarker)) {
            auto bytes = DecodeBase64(std::string_view(text).substr(BlobMarker.size()));
            // A blob whose Base64 part fails to decode fails the whole marker.
            if (!bytes)
                return std::nullopt;
            value = BlobValue{std::move(*bytes)};
        } else if (text.starts_with(DateMarker)) {
            value = text.substr(DateMarker.size());
        } else {
            value = std::move(text);
        }
    } else if (c == '-' || c == '+' || IsDigit(c)) {
        const std::size_t start = i;
        ++i;
        while (i < sql.size() && IsDigit(sql[i]))
            ++i;
        // Rejects a lone sign, since sql[i-1] is then the sign itself.
        if (!IsDigit(sql[i - 1]))
            return std::nullopt;
        bool real = false;
        if (i < sql.size() && sql[i] == '.') {
            if (i + 1 >= sql.size() || !IsDigit(sql[i + 1]))
                return std::nullopt;
            real = true;
            ++i;
            while (i < sql.size() && IsDigit(sql[i]))
                ++i;
        }
        if (i < sql.size() && (sql[i] == 'e' || sql[i] == 'E')) {
            real = true;
            ++i;
            if (i < sql.size() && (sql[i] == '+' || sql[i] == '-'))
                ++i;
            if (i >= sql.size() || !IsDigit(sql[i]))
                return std::nullopt;
            while (i < sql.size() && IsDigit(sql[i]))
                ++i;
        }
        const std::string number(sql.substr(start, i - start));
        if (real) {
            value = std::strtod(number.c_str(), nullptr);
        } else {
            errno = 0;
            const long long v = std::strtoll(number.c_str(), nullptr, 10);
            // An integer outside the long long range fails instead of taking strtoll's clamped
            // value. errno is cleared first so only this call's ERANGE counts.
            if (errno == ERANGE)
                return std::nullopt;
            value = static_cast<std::int64_t>(v);
        }
    } else if (sql.substr(i, 4) == "null") {
        i += 4;
        value = std::monostate{};
    } else {
        return std::nullopt;
    }
    while (i < sql.size() && IsSpace(sql[i]))
        ++i;
    // Only whitespace may follow the value before the closing "):".
    if (sql.substr(i, 2) != "):")
        return std::nullopt;
    pos = i + 2;
    return value;
}

} // namespace

BoundSql ExtractInlineParams(std::string_view sql)
{
    BoundSql verbatim{std::string(sql), {}};
    // Input without a ":(" followed by a "):" is returned verbatim without scanning.
    const std::size_t first = sql.find(":(");
    if (first == std::string_view::npos || sql.find("):", first + 2) == std::string_view::npos)
        return verbatim;
    BoundSql out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t m = sql.find(":(", pos);
        if (m == std::string_view::npos) {
            out.sql.append(sql.substr(pos));
            break;
        }
        out.sql.append(sql.substr(pos, m - pos));
        std::size_t after = m + 2;
        auto value = ParseOne(sql, after);
        // One bad marker makes the whole statement verbatim, so values are never substituted
        // partially.
        if (!value)
            return verbatim;
        out.sql += '?';
        out.values.push_back(std::move(*value));
        pos = after;
    }
    return out;
}

// Standard alphabet with padding. The length must be a multiple of 4; for example, "TWE=" decodes
// to the two bytes "Ma", and empty input gives an empty string.
std::optional<std::string> DecodeBase64(std::string_view text)
{
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // '=' counts as padding only at positions 2 or 3 of the last group, and any digit
            // after it fails, so "TW=E" is rejected.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else {
                if (pad > 0)
                    return std::nullopt;
                v[k] = digit(c);
                if (v[k] < 0)
                    return std::nullopt;
            }
        }
        const unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>((n >> 16) & 0xFF);
        if (pad < 2)
            out += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1)
            out += static_cast<char>(n & 0xFF);
    }
    return out;
}

// Every 3 bytes become 4 characters, and a tail of 1 or 2 bytes gets two or one '='; for example,
// "Ma" becomes "TWE=".
std::string EncodeBase64(std::string_view bytes)
{
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += Alphabet[(n >> 18) & 63];
        out += Alphabet[(n >> 12) & 63];
        out += Alphabet[(n >> 6) & 63];
        out += Alphabet[n & 63];
    }
    if (i < bytes.size()) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += Alphabet[(n >> 18) & 63];
        out += Alphabet[(n >> 12) & 63];
        // The third character is '=' when only one byte remains.
        out += i + 1 < bytes.size() ? Alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

} // namespace devserver
