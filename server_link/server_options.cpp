/*
 * Keeps named settings as text rows of the Options table on the server, reached through the global
 * Client. Each get or set first looks the row up by name, and by MO when MO is nonzero. Values
 * become text with the client's decimal separator, and stored text becomes a Boolean when the
 * default is one. GetOption adds a missing option with its default, and SetOption updates the
 * found row or adds a new one. FillFieldValues runs a SELECT over a record's table and collects
 * one column as text.
 */
#include "server_link/server_options.h"

#include <fmt/format.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "records/data_records.h"
#include "records/user_locale.h"
#include "server_link/connection.h"

namespace {

// A function-local static reads the user's separator on first use; the atomic lets any thread read
// or replace it without a lock.
std::atomic<char>& ClientSeparator()
{
    static std::atomic<char> separator{UserDecimalSeparator()};
    return separator;
}

// Swaps every '.' for the client separator, e.g. "1.8" becomes "1,8" when the separator is a
// comma.
std::string WithSeparator(std::string text)
{
    const char separator = DecimalSeparator();
    for (char& c : text)
        if (c == '.')
            c = separator;
    return text;
}

// Reads "  -12<sep>5E3 " (blanks around, sign, digits with at most one separator,
// optional exponent); std::nullopt for anything else.
std::optional<double> ReadNumber(std::string_view text, char separator)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // Builds a copy that from_chars can read: the separator becomes '.', a leading '+' is dropped
    // and a '-' is kept, e.g. " -12,5E3 " with ',' gives "-12.5e3".
    std::string plain;
    bool digits = false;
    bool point = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-')
            plain.push_back('-');
        ++i;
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            plain.push_back(c);
            digits = true;
        } else if (c == separator && !point) {
            plain.push_back('.');
            point = true;
        } else {
            break;
        }
    }
    // Digits may stand on either side of the separator, so "5," and ",5" are accepted, but a bare
    // sign or a bare separator is not.
    if (!digits)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            plain.push_back(text[i++]);
        bool expDigits = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            plain.push_back(text[i]);
            expDigits = true;
        }
        if (!expDigits)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double value = 0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (r.ec != std::errc() || r.ptr != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

// Finds the setting: "Name = ?" for MO 0, "Name = ? and MO = ?" otherwise. A refused
// or unanswered lookup leaves ID 0 (not found).
// False when the server refused the lookup or did not answer: nothing is known.
bool LookUp(TSQLOptions& options, const std::string& name, std::int32_t mo)
{
    // With no client there is nothing to ask, so ID stays 0 and the callers' own Client checks
    // skip the write.
    if (!Client)
        return true;
    if (mo == 0)
        Client->Retrieve("Name = ?", {name}, options);
    else
        Client->Retrieve("Name = ? and MO = ?", {name, mo}, options);
    // The result of Retrieve is not used; only the failure kept from the last exchange tells a
    // refused lookup from one that found no row.
    return !Client->LastFailure().Failed();
}

} // namespace

TCurrency TCurrency::FromDouble(double v) { return {static_cast<std::int64_t>(std::llround(v * 10000.0))}; }

char DecimalSeparator() { return ClientSeparator().load(); }

void SetDecimalSeparator(char separator) { ClientSeparator().store(separator); }

std::string OptionValueToText(const TOptionValue& value)
{
    struct Visitor {
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(const TCurrency& v) const
        {
            // up to four decimals, trailing zeros dropped
            const std::int64_t whole = v.value / 10000;
            std::int64_t frac = std::llabs(v.value % 10000);
            // Division truncates towards zero, so the sign is added by hand when the whole part is
            // zero: -5000 gives whole 0 and frac 5000, so "-0.5"; -15000 gives "-1.5".
            std::string text = (v.value < 0 && whole == 0 ? "-" : "") + std::to_string(whole);
            if (frac != 0) {
                std::string digits = fmt::format("{:04}", frac);
                while (!digits.empty() && digits.back() == '0')
                    digits.pop_back();
                text += '.';
                text += digits;
            }
            return WithSeparator(text);
        }
        std::string operator()(double v) const
        {
            // 15 significant digits, the general format of the platform
            std::string text = fmt::format("{:.15G}", v);
            // Uppercase G writes any exponent as 'E', which ReadNumber also accepts; only the
            // point is swapped for the separator.
            return WithSeparator(text);
        }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(const std::string& v) const { return v; }
    };
    return std::visit(Visitor{}, value);
}

bool OptionTextToBoolean(const std::string& text)
{
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        return s;
    };
    const std::string l = lower(text);
    if (l == "true")
        return true;
    if (l == "false")
        return false;
    // The client separator is tried before '.', so "0,0" and "0.0" both give false when the
    // separator is a comma.
    if (auto number = ReadNumber(text, DecimalSeparator()))
        return *number != 0;
    if (auto number = ReadNumber(text, '.'))
        return *number != 0;
    throw std::invalid_argument("Could not convert variant of type (String) into type (Boolean)");
}

bool SetOption(const std::string& name, const TOptionValue& value, std::int32_t mo)
{
    TSQLOptions options;
    if (!LookUp(options, name, mo))
        return false;
    options.MO = mo;
    options.Name = name;
    options.Value = OptionValueToText(value);
    if (!Client)
        return false;
    // A good lookup that found no row leaves ID 0, so a new row is added, and a nonzero ID from
    // Add counts as success.
    if (options.ID != 0)
        return Client->Update(options);
    return Client->Add(options) != 0;
}

TOptionValue GetOption(const std::string& name, const TOptionValue& defaultValue, std::int32_t mo)
{
    TSQLOptions options;
    const bool lookedUp = LookUp(options, name, mo);
    // A found row comes back as its stored text; only a Boolean default turns the text into a
    // bool, and that conversion may throw std::invalid_argument.
    if (options.ID != 0) {
        if (std::holds_alternative<bool>(defaultValue))
            return OptionTextToBoolean(options.Value);
        return options.Value;
    }
    options.MO = mo;
    options.Name = name;
    options.Value = OptionValueToText(defaultValue);
    // The row is not added after a failed lookup; the result of Add is ignored, and the default is
    // returned either way.
    if (Client && lookedUp)
        Client->Add(options);
    return defaultValue;
}

bool SetMOOption(const std::string& name, const TOptionValue& value)
{
    return SetOption(name, value, CurrentMO);
}

TOptionValue GetMOOption(const std::string& name, const TOptionValue& defaultValue)
{
    return GetOption(name, defaultValue, CurrentMO);
}

float GetServerVersion()
{
    // The default is a currency, so a missing option comes back as TCurrency 18000, while a stored
    // row comes back as text.
    const TOptionValue value = GetOption("version", TCurrency::FromDouble(1.8), 0);
    double number = 0;
    if (const auto* currency = std::get_if<TCurrency>(&value)) {
        number = currency->ToDouble();
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        // The user's regional separator is tried first, then the client's, so a value written
        // under either setting reads back.
        auto read = ReadNumber(*text, UserDecimalSeparator());
        if (!read)
            read = ReadNumber(*text, DecimalSeparator());
        if (!read)
            throw std::invalid_argument("Could not convert variant of type (String) into type (Double)");
        number = *read;
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        number = static_cast<double>(*integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        number = *real;
    } else {
        number = std::get<bool>(value) ? -1 : 0;
    }
    return static_cast<float>(number);
}

void SetServerVersion() { SetOption("version", TCurrency::FromDouble(1.8), 0); }

void FillFieldValues(std::unique_ptr<TSQLRecord> record, std::vector<std::string>& list,
                     const std::string& fieldName, const std::string& condition, bool distinct)
{
    list.clear();
    if (!record || !Client)
        return;
    // With distinct, blanks around the values are trimmed and repeated values dropped; the alias
    // keeps the column named fieldName so FieldIndex still finds it.
    const std::string selection = distinct ? "distinct trim(" + fieldName + ") as " + fieldName : fieldName;
    std::string sql = "SELECT " + selection + " FROM " + std::string(record->TableName());
    if (!condition.empty())
        sql += " WHERE " + condition;
    auto table = Client->ExecuteList(sql);
    if (!table)
        return;
    // A field the record lacks gives -1: every row is still read, but nothing is collected.
    const int field = record->FieldIndex(fieldName);
    TSQLRecordFill fill(*record, table.get());
    while (fill.FillOne()) {
        if (field < 0)
            continue;
        std::string text = record->FieldAsText(static_cast<std::size_t>(field));
        if (!text.empty())
            list.push_back(std::move(text));
    }
}
