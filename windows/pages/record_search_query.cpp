/*
 * Turns the text typed in the record search into one SQL statement. SearchKindOf sorts the text
 * into blank, name or number. NameConditions and LikeCondition build the prefix matches of a name,
 * and RecordNumberFromText reads a number. SearchStatement joins these with the reporting year's
 * filter and the reversed sort order. Nothing here talks to the server; the statement text is the
 * only output.
 */
#include "windows/pages/record_search_query.h"

#include <vector>

#include "records/text_case.h"
#include "server_link/inline_params.h"
#include "sql/conditions.h"
#include "sql/sort_orders.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view NumeroSign = "\u2116"; // №

// Always yields at least one word, so words[0] in NameConditions exists: "" gives {""}, and "A  B"
// gives {"A", "", "B"}.
std::vector<std::string_view> SplitAtBlanks(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = text.find(' ', start);
        if (blank == std::string_view::npos) {
            words.push_back(text.substr(start));
            return words;
        }
        words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
}

} // namespace

SearchKind SearchKindOf(std::string_view text)
{
    bool blank = true;
    bool digit = false;
    bool plus = false;
    for (const char c : text) {
        // Compared as unsigned so that the bytes of multi-byte UTF-8 letters, above 127, count as
        // non-blank rather than as negative values.
        if (static_cast<unsigned char>(c) > 32)
            blank = false;
        digit = digit || IsDigit(c);
        plus = plus || c == '+';
    }
    if (blank)
        return SearchKind::None;
    // A plus wins over digits: "+7" is searched as a name, while "№15" (the sign's bytes plus
    // digits) is searched as a number.
    return plus || !digit ? SearchKind::Name : SearchKind::Number;
}

std::string LikeCondition(std::string_view column, std::string_view word)
{
    std::string pattern(word);
    pattern += '%';
    return FormatUTF8(std::string(column) + " like ?", {SqlParam(pattern)});
}

std::string NameConditions(std::string_view text, std::string_view famColumn, std::string_view imColumn,
                           std::string_view otColumn)
{
    const std::vector<std::string_view> words = SplitAtBlanks(text);
    std::string condition = LikeCondition(famColumn, words[0]);
    if (words.size() >= 2)
        condition += " AND " + LikeCondition(imColumn, words[1]);
    if (words.size() >= 3)
        condition += " AND " + LikeCondition(otColumn, words[2]);
    return condition;
}

std::optional<std::int32_t> RecordNumberFromText(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (text.starts_with('#'))
        text.remove_prefix(1);
    else if (text.starts_with(NumeroSign))
        text.remove_prefix(NumeroSign.size());
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Stopping past 2^31 keeps the running value far from int64 overflow while still letting
        // "-2147483648" through; "2147483648" passes here but fails the INT32_MAX check below.
        if (value > std::int64_t{1} << 31)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::string> SearchStatement(std::string_view text, std::string_view year,
                                           std::string_view orderBy)
{
    const SearchKind kind = SearchKindOf(text);
    if (kind == SearchKind::None)
        return std::nullopt;
    const std::string yearCondition = AddYearFilter(GetBaseFilter(0), year);
    if (kind == SearchKind::Name) {
        // The text is upper-cased before it is split, so the bound patterns are upper case:
        // "иванов п" gives fam like 'ИВАНОВ%' AND im like 'П%'.
        const std::string name = NameConditions(Utf8UpperCase(text), "fam", "im", "ot");
        return "select r.id, fam, im, ot from recs r " + AddWhere(JoinConditions(yearCondition, name)) +
               ToggleSortOrder(orderBy, OrderByName);
    }
    // A number kind can still fail here: "15A" holds a digit but is no number, and then nothing is
    // sent.
    const std::optional<std::int32_t> number = RecordNumberFromText(text);
    if (!number)
        return std::nullopt;
    return "select id from recs r  WHERE " + JoinConditions(yearCondition, GetIdFilter(*number)) +
           ToggleSortOrder(orderBy, OrderById);
}
