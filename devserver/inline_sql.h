#pragma once
// Inline parameters ":(value):" in the SQL the clients send: each one becomes a
// "?" with the value bound to it, never pasted into the statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace devserver {

struct BlobValue {
    std::string bytes;
    bool operator==(const BlobValue&) const = default;
};

// NULL, 64-bit integer, double, UTF-8 text or BLOB.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, BlobValue>;

struct BoundSql {
    std::string sql;              // the statement with "?" in place of each marker
    std::vector<SqlValue> values; // bound to ?1, ?2, ... in order
};

// Extracts the markers. Text markers are quoted with ' or " (the quote doubled
// inside stands for one); numbers bind as integers, or as doubles with a fraction
// or an exponent; null binds NULL. Text starting with U+FFF0 is Base64 for a
// BLOB, text starting with U+FFF1 is a date bound without the marker. Without any
// marker, or when one marker is malformed, the statement is kept verbatim with
// no values.
BoundSql ExtractInlineParams(std::string_view sql);

// Standard Base64 (RFC 4648) with '=' padding; nullopt for invalid input.
std::optional<std::string> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);

} // namespace devserver
