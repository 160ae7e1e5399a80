/*
 * Compiles a SUM formula over cell references and ranges into formula tokens, and decodes such
 * tokens back into the rectangles they sum. Parser is a cursor over the text that skips spaces and
 * tabs before each token and reads words and A1-style references with optional $ marks.
 * compileFormula accepts only SUM with 1 to 30 comma-separated arguments, writing one reference or
 * area token per argument and then a closing token chosen by the count. decodeSum accepts
 * reference, area and space tokens ended by one such closing token.
 */
#include "xls/formula.h"

#include <cctype>

namespace xls {
namespace {

constexpr std::uint8_t kPtgRef = 0x24;
constexpr std::uint8_t kPtgArea = 0x25;
constexpr std::uint8_t kPtgAttr = 0x19;
constexpr std::uint8_t kAttrSum = 0x10;
constexpr std::uint8_t kAttrSpace = 0x40;
constexpr std::uint8_t kPtgFuncVarValue = 0x42;
constexpr std::uint16_t kFuncSum = 4;
constexpr std::size_t kMaxArguments = 30;

struct CellRef {
    int row = 0, col = 0; // 0-based
    bool rowRelative = true, colRelative = true;
};

class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) { }

    void blanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }
    bool accept(char c)
    {
        blanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool end()
    {
        blanks();
        return m_pos == m_text.size();
    }
    // Upper-cases letters as it reads them, so sum and SUM match.
    std::string word()
    {
        blanks();
        std::string w;
        while (m_pos < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[m_pos])))
            w.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(m_text[m_pos++]))));
        return w;
    }
    // Reads [$]letters[$]digits with one or two letters and one to five digits inside kMaxColumns
    // and kMaxRows, else nullopt. E.g. AB12 gives 1*26+2 = 28, stored as column 27, and row 11;
    // ABC1 fails at the third letter.
    std::optional<CellRef> ref()
    {
        blanks();
        CellRef r;
        if (m_pos < m_text.size() && m_text[m_pos] == '$') {
            r.colRelative = false;
            ++m_pos;
        }
        int col = 0, letters = 0;
        while (m_pos < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[m_pos]))) {
            col = col * 26 + (std::toupper(static_cast<unsigned char>(m_text[m_pos++])) - 'A' + 1);
            if (++letters > 2)
                return std::nullopt;
        }
        if (letters == 0 || col > kMaxColumns)
            return std::nullopt;
        if (m_pos < m_text.size() && m_text[m_pos] == '$') {
            r.rowRelative = false;
            ++m_pos;
        }
        long row = 0;
        int digits = 0;
        while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos]))) {
            row = row * 10 + (m_text[m_pos++] - '0');
            if (++digits > 5)
                return std::nullopt;
        }
        if (digits == 0 || row < 1 || row > kMaxRows)
            return std::nullopt;
        r.row = static_cast<int>(row - 1);
        r.col = col - 1;
        return r;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Puts the column in the low bits, with bit 14 for a relative column and bit 15 for a relative
// row: AB12 gives 27 | 0x4000 | 0x8000 = 0xC01B, and $AB$12 gives 27.
std::uint16_t columnField(const CellRef& r)
{
    return static_cast<std::uint16_t>(r.col | (r.colRelative ? 0x4000 : 0) | (r.rowRelative ? 0x8000 : 0));
}

} // namespace

// SUM(A1) gives a 5-byte reference token and the 4-byte sum attribute; SUM(A1, B2:C3) gives a
// reference, a 9-byte area, then the variable-argument token with count 2 and function 4.
std::optional<CompiledFormula> compileFormula(std::string_view text)
{
    Parser p(text);
    if (p.word() != "SUM" || !p.accept('('))
        return std::nullopt;
    CompiledFormula result;
    std::size_t count = 0;
    do {
        auto first = p.ref();
        if (!first)
            return std::nullopt;
        if (p.accept(':')) {
            auto second = p.ref();
            if (!second)
                return std::nullopt;
            // Ranges are kept with the top-left corner first, as spreadsheets store them.
            CellRef a = *first, b = *second;
            // Rows and columns are swapped separately, each with its relative flag, so $B1:A$3
            // becomes A1:$B$3.
            if (a.row > b.row) {
                std::swap(a.row, b.row);
                std::swap(a.rowRelative, b.rowRelative);
            }
            if (a.col > b.col) {
                std::swap(a.col, b.col);
                std::swap(a.colRelative, b.colRelative);
            }
            result.tokens.push_back(static_cast<char>(kPtgArea));
            append16(result.tokens, static_cast<std::uint16_t>(a.row));
            append16(result.tokens, static_cast<std::uint16_t>(b.row));
            append16(result.tokens, columnField(a));
            append16(result.tokens, columnField(b));
            result.areas.push_back({a.row, a.col, b.row, b.col});
        } else {
            result.tokens.push_back(static_cast<char>(kPtgRef));
            append16(result.tokens, static_cast<std::uint16_t>(first->row));
            append16(result.tokens, columnField(*first));
            result.areas.push_back({first->row, first->col, first->row, first->col});
        }
        ++count;
    } while (p.accept(','));
    // The argument count is checked only after the whole text has parsed, and trailing text is
    // refused.
    if (!p.accept(')') || !p.end() || count > kMaxArguments)
        return std::nullopt;
    // One argument uses the sum attribute with two zero bytes; more use the variable-argument
    // call, whose count byte holds at most 30.
    if (count == 1) {
        result.tokens += std::string{static_cast<char>(kPtgAttr), static_cast<char>(kAttrSum), 0, 0};
    } else {
        result.tokens.push_back(static_cast<char>(kPtgFuncVarValue));
        result.tokens.push_back(static_cast<char>(count));
        append16(result.tokens, kFuncSum);
    }
    return result;
}

// Collects one area per reference or area token and succeeds only at a closing token that ends the
// tokens: the sum attribute after exactly one area, or a call of function 4 whose count equals the
// area count. Tokens that end without one give nullopt.
std::optional<std::vector<Area>> decodeSum(std::string_view tokens)
{
    std::vector<Area> areas;
    std::size_t pos = 0;
    while (pos < tokens.size()) {
        auto ptg = static_cast<std::uint8_t>(tokens[pos]);
        std::uint8_t base = ptg & 0x9F; // class bits masked: 0x24/0x44/0x64 -> 0x04
        if (ptg >= 0x20 && base == 0x04) {
            if (tokens.size() - pos < 5)
                return std::nullopt;
            int row = get16(tokens.data() + pos + 1);
            // Only the low byte is kept, so the relative flags in bits 14 and 15 are dropped.
            int col = get16(tokens.data() + pos + 3) & 0xFF;
            areas.push_back({row, col, row, col});
            pos += 5;
        } else if (ptg >= 0x20 && base == 0x05) {
            if (tokens.size() - pos < 9)
                return std::nullopt;
            int r1 = get16(tokens.data() + pos + 1), r2 = get16(tokens.data() + pos + 3);
            int c1 = get16(tokens.data() + pos + 5) & 0xFF, c2 = get16(tokens.data() + pos + 7) & 0xFF;
            areas.push_back({std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)});
            pos += 9;
        } else if (ptg == kPtgAttr) {
            if (tokens.size() - pos < 4)
                return std::nullopt;
            auto grbit = static_cast<std::uint8_t>(tokens[pos + 1]);
            // Space attributes are skipped wherever they occur.
            if (grbit == kAttrSpace) {
                pos += 4;
                continue;
            }
            if (grbit != kAttrSum || areas.size() != 1 || pos + 4 != tokens.size())
                return std::nullopt;
            return areas;
        } else if (ptg >= 0x20 && base == 0x02) {
            if (tokens.size() - pos < 4 || pos + 4 != tokens.size())
                return std::nullopt;
            std::size_t argc = static_cast<std::uint8_t>(tokens[pos + 1]) & 0x7F;
            std::uint16_t func = get16(tokens.data() + pos + 2) & 0x7FFF;
            if (func != kFuncSum || argc != areas.size() || argc == 0)
                return std::nullopt;
            return areas;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace xls
