#pragma once
// Inline parameter markers: the one place where bound values are written into SQL.
//
// The server binds every ":(" value "):" marker of a statement as a real parameter.
// FormatUTF8 replaces each "?" of a format text, from left to right, by the next
// value as such a marker:
//   text     :('O''Brien'):   single quotes, every inner single quote doubled
//   integer  :(-1):           bare decimal
//   float    :(1.5):          bare, shortest text that reads back as the same double;
//                             NaN and infinities as :(null): (bound as NULL)
// Only the format text is scanned: a "?" inside a value is never replaced.
// Surplus values are ignored; a "?" without a value stays a plain "?" (the server
// then rejects the statement, so the fault shows instead of binding a wrong value).

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

class SqlParam {
public:
    enum class Kind { Text, Integer, Float };

    SqlParam(std::string_view text) : m_kind(Kind::Text), m_text(text) { }
    SqlParam(const std::string& text) : m_kind(Kind::Text), m_text(text) { }
    SqlParam(const char* text) : m_kind(Kind::Text), m_text(text ? text : "") { }
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) SqlParam(T value)
        : m_kind(Kind::Integer), m_integer(static_cast<std::int64_t>(value))
    {
    }
    SqlParam(double value) : m_kind(Kind::Float), m_float(value) { }
    SqlParam(float value) : m_kind(Kind::Float), m_float(static_cast<double>(value)) { }

    Kind kind() const { return m_kind; }
    const std::string& text() const { return m_text; }
    std::int64_t integer() const { return m_integer; }
    double floating() const { return m_float; }

private:
    Kind m_kind;
    std::string m_text;
    std::int64_t m_integer = 0;
    double m_float = 0;
};

// The marker of one value, e.g. ":('a''b'):" or ":(7):".
std::string InlineParam(const SqlParam& value);

// The format text with its "?" marks replaced by the values' markers (see above).
// The result is UTF-8 as long as the format and the text values are.
std::string FormatUTF8(std::string_view format, std::span<const SqlParam> values);
std::string FormatUTF8(std::string_view format, std::initializer_list<SqlParam> values);
