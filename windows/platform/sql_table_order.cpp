#include "windows/platform/sql_table_order.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "records/date_time.h"

namespace {

// Next code point of a UTF-8 text; a broken byte reads as itself.
char32_t NextCodePoint(std::string_view s, std::size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (i + static_cast<std::size_t>(extra) >= s.size())
        extra = 0;
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    ++i;
    for (int k = 0; k < extra; ++k, ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

// Sort weight of a character: case folded for Latin and Cyrillic, and "Ё" placed
// right after "Е" as the Russian alphabet has it.
std::uint32_t SortWeight(char32_t cp)
{
    if (cp >= U'a' && cp <= U'z')
        cp -= 32;
    else if (cp >= 0x0430 && cp <= 0x044F)
        cp -= 0x20;
    else if (cp >= 0x0450 && cp <= 0x045F)
        cp -= 0x50;
    if (cp >= 0x0410 && cp <= 0x042F) {
        const std::uint32_t pos = cp - 0x0410;
        return 0x0410 + pos * 2 + (pos > 5 ? 2 : 0); // Е is position 5
    }
    if (cp == 0x0401)
        return 0x0410 + 5 * 2 + 1;
    return cp;
}

int CompareFolded(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const std::uint32_t wa = SortWeight(NextCodePoint(a, i));
        const std::uint32_t wb = SortWeight(NextCodePoint(b, j));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

bool ParseInteger(std::string_view s, std::int64_t& out)
{
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A "nan" is no number: it would break the order's comparisons.
bool ParseFloat(std::string_view s, double& out)
{
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !std::isnan(out);
}

bool LooksLikeIsoDate(std::string_view s)
{
    return s.size() >= 10 && s[4] == '-' && s[7] == '-' && IsoToDateTime(s).has_value();
}

} // namespace

TSQLFieldType GuessFieldType(const TSQLTable& table, int field)
{
    // Integers, then numbers, then ISO dates; the first cell that is none of these
    // makes the column a text column. Empty and null cells fit every type.
    bool integer = true, number = true, date = true;
    for (int row = 1; row <= table.RowCount() && (integer || number || date); ++row) {
        const std::string_view cell = table.Get(row, field);
        if (cell.empty())
            continue;
        std::int64_t i;
        double d;
        integer = integer && ParseInteger(cell, i);
        number = number && (integer || ParseFloat(cell, d));
        date = date && LooksLikeIsoDate(cell);
    }
    return integer  ? TSQLFieldType::sftInteger
           : number ? TSQLFieldType::sftFloat
           : date   ? TSQLFieldType::sftDateTime
                    : TSQLFieldType::sftUTF8Text;
}

std::vector<int> SortedRows(const TSQLTable& table, int field, TSQLFieldType type, bool ascending)
{
    const int rows = table.RowCount();
    // Every row gets a key; equal keys keep the table's order in both directions.
    std::vector<int> order(static_cast<std::size_t>(rows));
    if (type == TSQLFieldType::sftUTF8Text || type == TSQLFieldType::sftUnknown) {
        // texts: rank the distinct values once, then place the rows by rank
        std::unordered_map<std::string_view, int> ids;
        ids.reserve(static_cast<std::size_t>(rows));
        std::vector<std::string_view> values;
        std::vector<int> rowValue(static_cast<std::size_t>(rows));
        for (int row = 1; row <= rows; ++row) {
            const std::string_view cell = table.Get(row, field);
            const auto [it, added] = ids.try_emplace(cell, static_cast<int>(values.size()));
            if (added)
                values.push_back(cell);
            rowValue[static_cast<std::size_t>(row - 1)] = it->second;
        }
        std::vector<int> byValue(values.size());
        for (std::size_t v = 0; v < values.size(); ++v)
            byValue[v] = static_cast<int>(v);
        std::sort(byValue.begin(), byValue.end(), [&](int a, int b) {
            return CompareFolded(values[static_cast<std::size_t>(a)], values[static_cast<std::size_t>(b)]) <
                   0;
        });
        std::vector<int> rank(values.size());
        for (std::size_t r = 0; r < byValue.size(); ++r)
            rank[static_cast<std::size_t>(byValue[r])] = ascending ? static_cast<int>(r)
                                                                   : static_cast<int>(byValue.size() - 1 - r);
        // counting sort by rank: stable, so equal texts keep the table's order
        std::vector<int> start(values.size() + 1, 0);
        for (const int v : rowValue)
            ++start[static_cast<std::size_t>(rank[static_cast<std::size_t>(v)]) + 1];
        for (std::size_t r = 1; r < start.size(); ++r)
            start[r] += start[r - 1];
        for (int row = 1; row <= rows; ++row) {
            const int r = rank[static_cast<std::size_t>(rowValue[static_cast<std::size_t>(row - 1)])];
            order[static_cast<std::size_t>(start[static_cast<std::size_t>(r)]++)] = row;
        }
    } else {
        // numbers and dates; empty, null and unreadable cells sort before all numbers
        struct Keyed {
            double key;
            std::int64_t integer;
            int row;
        };
        std::vector<Keyed> keyed(static_cast<std::size_t>(rows));
        constexpr double Lowest = -std::numeric_limits<double>::infinity();
        for (int row = 1; row <= rows; ++row) {
            const std::string_view cell = table.Get(row, field);
            Keyed k{Lowest, std::numeric_limits<std::int64_t>::min(), row};
            if (type == TSQLFieldType::sftInteger) {
                std::int64_t v;
                if (ParseInteger(cell, v)) {
                    // the double orders; the integer settles what it cannot tell apart
                    k.key = static_cast<double>(v);
                    k.integer = v;
                } else {
                    double d;
                    if (ParseFloat(cell, d))
                        k.key = d;
                }
            } else if (type == TSQLFieldType::sftDateTime) {
                if (const auto d = IsoToDateTime(cell); d && !cell.empty())
                    k.key = *d;
            } else {
                double d;
                if (ParseFloat(cell, d))
                    k.key = d;
            }
            keyed[static_cast<std::size_t>(row - 1)] = k;
        }
        const auto less = [](const Keyed& a, const Keyed& b) {
            return a.key != b.key ? a.key < b.key : a.integer < b.integer;
        };
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            if (less(a, b))
                return ascending;
            if (less(b, a))
                return !ascending;
            return a.row < b.row;
        });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            order[i] = keyed[i].row;
    }
    return order;
}
