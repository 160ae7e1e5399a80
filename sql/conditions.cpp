/*
 * Builds SQL fragments as strings: MO, id and period filters, year conditions, WHERE and AND
 * joins, an age expression and a value-replacing update. Values go through FormatUTF8 markers,
 * while column names, years and filter texts are inserted as given. IsBlank decides where a
 * connector is added, so no WHERE or AND is left without a condition after it. AddCondition relies
 * on HasWhereClause, which scans past quoted texts and names before matching the word.
 */
#include "sql/conditions.h"

#include <fmt/format.h>

#include "server_link/globals.h"
#include "server_link/inline_params.h"

namespace {

bool IsBlank(std::string_view text)
{
    // Any byte above 32, UTF-8 lead bytes included, makes the text non-blank; an empty text is
    // blank.
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32)
            return false;
    return true;
}

bool IsWordChar(char c)
{
    // Bytes from 0x80 count as word characters, so Cyrillic letters next to "where" keep it inside
    // a longer word.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// True when the SQL text holds the key word WHERE, in any letter case, as a word of
// its own outside quoted texts and quoted names. A "where" inside a longer name
// ("nowhere") or a literal ('where') is no clause, and taking it for one would join
// the condition with a dangling AND.
bool HasWhereClause(std::string_view sql)
{
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // Bracketed names close with ']' and have no doubled form, unlike the three quote
            // kinds.
            const char close = c == '[' ? ']' : c;
            ++i;
            while (i < sql.size()) {
                if (sql[i] == close) {
                    // In 'it''s where' the doubled quote is stepped over, so the scan stays inside
                    // the literal.
                    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                        i += 2; // a doubled quote stands for one
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // This steps past the closing quote; an unclosed quote leaves i past the end and ends
            // the scan.
            ++i;
            continue;
        }
        if (IsWordChar(c)) {
            const std::size_t start = i;
            while (i < sql.size() && IsWordChar(sql[i]))
                ++i;
            const std::string_view word = sql.substr(start, i - start);
            // Only five-letter words are compared, so "nowhere" (7) or "wheres" (6) never match.
            if (word.size() == 5) {
                bool same = true;
                for (std::size_t k = 0; k < 5 && same; ++k) {
                    char w = word[k];
                    if (w >= 'A' && w <= 'Z')
                        w = static_cast<char>(w - 'A' + 'a');
                    same = w == "where"[k];
                }
                if (same)
                    return true;
            }
            continue;
        }
        ++i;
    }
    return false;
}

// 86399 seconds as a fraction of a day, about 0.9999884.
constexpr TDateTime EndOfDay = (23.0 * 3600 + 59 * 60 + 59) / 86400.0;

} // namespace

std::string GetMOFilter(std::int32_t moId)
{
    // 0 picks CurrentMO; any other id is bound as given.
    const std::int32_t id = moId == 0 ? CurrentMO : moId;
    return FormatUTF8("r.mo = ?", {id});
}

std::string DateTimeToBoundIso(TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", p.year, p.month, p.day, p.hour, p.minute,
                       p.second, p.millisecond);
}

std::string GetPeriodFilter(int basis, TDateTime firstDay, TDateTime lastDay)
{
    // Adding 23:59:59 keeps every time on the last day inside the range, e.g. a last day of
    // 2022-01-31 binds "2022-01-31T23:59:59.000Z".
    const TDateTime upper = lastDay + EndOfDay;
    switch (basis) {
    case BasisDateNapad:
        return FormatUTF8("DateNapad BETWEEN ? AND ?",
                          {DateTimeToBoundIso(firstDay), DateTimeToBoundIso(upper)});
    case BasisDateObr:
        return FormatUTF8("DateObr BETWEEN ? AND ?",
                          {DateTimeToBoundIso(firstDay), DateTimeToBoundIso(upper)});
    case BasisWorkCreated:
        return FormatUTF8("work.Created BETWEEN ? AND ?",
                          {DateTimeToTimeLog(firstDay), DateTimeToTimeLog(upper)});
    // Basis 0 and every value not handled above end here.
    default:
        return FormatUTF8("r.Created BETWEEN ? AND ?",
                          {DateTimeToTimeLog(firstDay), DateTimeToTimeLog(upper)});
    }
}

std::string GetIdFilter(std::int32_t id) { return FormatUTF8("id = ?", {id}); }

std::string GetBaseFilter(int /*unused*/) { return {}; }

std::string GetYearCondition(std::string_view column, std::string_view year)
{
    std::string out(column);
    // The year is taken from bits 26 to 37 of the packed value: a shift by 6+6+5+5+4 = 26 bits,
    // then the mask 4095 keeps 12 bits.
    out += " >> 6+6+5+5+4 & 4095 ";
    out += " = ";
    out += year;
    return out;
}

std::string AddYearFilter(std::string_view condition, std::string_view year)
{
    std::string out(condition);
    // Only this exact text skips the filter; any other text is taken for a year.
    if (year == "Все года")
        return out;
    // A condition of blanks is no condition: " AND " after it would dangle.
    if (!IsBlank(out))
        out += " AND ";
    out += GetYearCondition("r.Created", year);
    return out;
}

std::string AddWhere(std::string_view condition)
{
    if (IsBlank(condition))
        return std::string(condition);
    std::string out = " WHERE ";
    out += condition;
    return out;
}

std::string JoinConditions(std::string_view a, std::string_view b)
{
    std::string out(a);
    if (!IsBlank(a) && !IsBlank(b))
        out += " AND ";
    out += b;
    return out;
}

std::string AddCondition(std::string_view sql, std::string_view condition)
{
    std::string out(sql);
    if (IsBlank(condition))
        return out; // " WHERE " with nothing after it would break the statement
    // A WHERE clause already present gets the condition joined by AND instead of a second WHERE.
    out += HasWhereClause(sql) ? " AND " : " WHERE ";
    out += condition;
    return out;
}

std::string_view RecsFilterCondition(int kind)
{
    switch (kind) {
    case 1: return "Zabol      = \"Д\"";
    case 2: return "ZabolKlesh = \"Д\"";
    case 3: return "Lab = \"Д\"";
    case 4: return "Date(DateImmunog) is not null";
    case 5: return "Date(DateVakzin) is not null";
    default: return {};
    }
}

void AddRecsFilter(std::string& sql, int kind)
{
    const std::string_view condition = RecsFilterCondition(kind);
    // Kinds outside 1 to 5 give an empty text, so sql is left as it was.
    if (!condition.empty())
        sql = AddCondition(sql, condition);
}

std::string GetAgeExpression(std::string_view birthColumn, std::string_view referenceColumn)
{
    // Counts the difference in years, minus 1 while the reference month-day is before the birth
    // month-day: birth 2000-06-15 and reference 2020-06-14 give 20 - 1 = 19.
    std::string out = "(strftime(\"%Y\", ";
    out += referenceColumn;
    out += ") - strftime(\"%Y\", ";
    out += birthColumn;
    out += ")) - (strftime(\"%m-%d\", ";
    out += referenceColumn;
    out += ") < strftime(\"%m-%d\", ";
    out += birthColumn;
    out += "))";
    return out;
}

std::string GetReplaceValueSQL(std::string_view column, std::string_view oldValue, std::string_view newValue)
{
    std::string format(column);
    format += " = ?";
    format += " WHERE ";
    format += column;
    format += " = ?";
    // newValue is listed first because the SET marker comes before the WHERE marker in the text.
    return "update recs set " + FormatUTF8(format, {newValue, oldValue});
}
