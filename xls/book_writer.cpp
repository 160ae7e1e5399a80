// Writing an XLSBook back as a BIFF8 workbook stream: the globals with the appended
// fonts and formats, the palette and a rebuilt shared string table, then every sheet
// with a regenerated cell table. Formula results are recomputed first.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "xls/xls_book.h"

namespace xls {
namespace {

// Serialises an XLSBook into one BIFF8 workbook stream buffer. writeWorkbookStream first surveys
// every cell to number the strings in use, measure each sheet's used area and list the SUM
// formulas, then has Evaluator recompute those SUMs so FORMULA records carry current results. It
// then replays the globals records, swapping in the book's fonts, XFs, XF checksum, palette and a
// rebuilt SST, and notes where each BOUNDSHEET's offset field lies. Substreams follow: sheets get
// a regenerated DIMENSIONS and cell table, others are copied as read, and the matching BOUNDSHEET
// offset is patched as each one begins.
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kXfCrc = 0x087C;
constexpr std::uint16_t kXfExt = 0x087D;
constexpr std::uint16_t kPalette = 0x0092;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kExtSst = 0x00FF;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kRow = 0x0208;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kStyleExt = 0x0892;
constexpr std::uint16_t kTableStyles = 0x088E;
constexpr std::size_t kMinStreamSize = 4096;
constexpr int kMaxFormulaDepth = 256;

// ---- formula results -------------------------------------------------------------

class Evaluator {
public:
    explicit Evaluator(XLSBook& book) : m_book(book) { }

    // Computes the SUM formulas listed, in sheet and row order.
    void run(const std::vector<std::pair<XLSSheet*, Cell*>>& sums)
    {
        // Each listed cell is evaluated at depth 0; cells already finished through an earlier
        // call's recursion are skipped via m_state, so each SUM is computed once per run.
        for (auto [sheet, cell] : sums)
            evaluate(*sheet, *cell, 0);
    }

private:
    // The number a cell contributes to a SUM over a range: numbers and numeric formula
    // results; texts, booleans and blanks count as nothing.
    std::optional<double> contribution(XLSSheet& sheet, Cell& cell, int depth)
    {
        if (cell.kind == CellKind::Number)
            return cell.number;
        // Error cells never reach here because evaluate handles them first; any other non-formula
        // kind (text, bool, blank) adds 0.
        if (cell.kind != CellKind::Formula)
            return 0.0;
        // A nested SUM is computed on demand, one level deeper, so its result is current before it
        // is read; non-SUM formulas contribute their stored result.
        if (cell.formula->isSum)
            evaluate(sheet, cell, depth + 1);
        if (cell.formula->result == ResultKind::Error)
            return std::nullopt;
        // Text, bool and empty-text results add 0.
        return cell.formula->result == ResultKind::Number ? cell.formula->number : 0.0;
    }

    void evaluate(XLSSheet& sheet, Cell& cell, int depth)
    {
        Formula& f = *cell.formula;
        // m_state marks formulas on the current evaluation path (1) and finished ones (2). Meeting
        // one in state 1 means the ranges loop back to it: its result is set to 0 so the caller
        // reads 0, and the outer evaluation later overwrites it with its own sum.
        auto state = m_state.find(&f);
        if (state != m_state.end()) {
            if (state->second == 1) {
                f.result = ResultKind::Number; // a circular reference: left at 0
                f.number = 0;
            }
            return;
        }
        // Past the depth limit the formula is neither computed nor marked, so a later call at
        // lower depth can still compute it.
        if (depth > kMaxFormulaDepth)
            return; // keeps the result it had
        m_state[&f] = 1;
        double sum = 0;
        bool error = false;
        std::uint8_t errorCode = 0;
        // Areas are inclusive on both ends. Rows come from lower_bound on the ordered row map and
        // cells from a binary search on column, which needs each row's cells sorted by col.
        // Example: rows 0-2 of column 0 holding 1, 2.5 and a text sum to 3.5. A cell inside two
        // overlapping areas is counted twice.
        for (const Area& a : f.areas) {
            for (auto it = sheet.rows.lower_bound(a.row1); it != sheet.rows.end() && it->first <= a.row2;
                 ++it) {
                auto& cells = it->second.cells;
                auto c = std::lower_bound(cells.begin(), cells.end(), a.col1,
                                          [](const Cell& x, int k) { return x.col < k; });
                for (; c != cells.end() && c->col <= a.col2; ++c) {
                    // An error in range makes the whole sum an error; the walk still finishes and
                    // the code of the last error met is kept.
                    if (c->kind == CellKind::Error) {
                        error = true;
                        errorCode = c->code;
                        continue;
                    }
                    auto v = contribution(sheet, *c, depth);
                    if (!v) {
                        error = true;
                        errorCode = c->formula->code;
                    } else {
                        sum += *v;
                    }
                }
            }
        }
        if (error) {
            f.result = ResultKind::Error;
            f.code = errorCode;
        } else {
            f.result = ResultKind::Number;
            f.number = sum;
        }
        // Marking done lets later references and the run loop reuse the result without
        // recomputing.
        m_state[&f] = 2;
    }

    XLSBook& m_book;
    std::unordered_map<const Formula*, int> m_state; // 1 in progress, 2 done
};

// ---- shared strings -----------------------------------------------------------------

struct StringTable {
    std::vector<std::uint32_t> remap; // book index -> written index (UINT32_MAX unused)
    std::vector<std::uint32_t> order; // written index -> book index
    // Counts text cells with repeats across the book; order.size() is the count of distinct
    // strings.
    std::uint32_t references = 0;
    std::size_t cells = 0; // cells and rows of every sheet, to size the stream
    std::size_t rows = 0;
    std::size_t textBytes = 0; // UTF-8 bytes of the strings written
};

// What the writer needs to know of the cells before it writes: the strings they use,
// each sheet's used area (DIMENSIONS) and the SUM formulas to compute. One walk over
// every cell gathers all of it.
struct CellSurvey {
    StringTable strings;
    std::unordered_map<const XLSSheet*, std::string> dimensions; // DIMENSIONS data by sheet
    std::vector<std::pair<XLSSheet*, Cell*>> sums;
};

// Builds the 14-byte DIMENSIONS body: first row, last row + 1, first column, last column + 1 and a
// zero word. Example: rows 2-10 and columns 1-4 give 2, 11, 1, 5, 0. A sheet with no cells
// (firstRow -1) gets 14 zero bytes.
std::string dimensionsData(int firstRow, int lastRow, int firstCol, int lastCol)
{
    std::string data;
    if (firstRow < 0) {
        data.assign(14, '\0');
        return data;
    }
    append32(data, static_cast<std::uint32_t>(firstRow));
    append32(data, static_cast<std::uint32_t>(lastRow + 1));
    append16(data, static_cast<std::uint16_t>(firstCol));
    append16(data, static_cast<std::uint16_t>(lastCol + 1));
    append16(data, 0);
    return data;
}

// Strings are numbered in first-use order, walking sheets, then rows, then cells. Example: cells
// using book strings 5, 2, 5 give order [5, 2], remap[5]=0, remap[2]=1 and references 3. The sums
// list points into the rows' cell vectors, so those vectors must not change until the evaluator
// has run.
CellSurvey surveyCells(XLSBook& book)
{
    CellSurvey survey;
    StringTable& t = survey.strings;
    t.remap.assign(book.strings.size(), UINT32_MAX);
    for (auto& sheet : book.sheets) {
        // Rows are counted even without cells, since a row with a stored record may still be
        // written.
        t.rows += sheet->rows.size();
        int firstRow = -1, lastRow = -1, firstCol = kMaxColumns, lastCol = -1;
        for (auto& [row, data] : sheet->rows) {
            if (data.cells.empty())
                continue;
            if (firstRow < 0)
                firstRow = row;
            lastRow = row;
            // front and back give the row's column span because cells are kept sorted by column;
            // firstCol starts at kMaxColumns so any real column lowers it.
            firstCol = std::min<int>(firstCol, data.cells.front().col);
            lastCol = std::max<int>(lastCol, data.cells.back().col);
            t.cells += data.cells.size();
            for (Cell& cell : data.cells) {
                if (cell.kind == CellKind::Text) {
                    ++t.references;
                    if (t.remap[cell.text] == UINT32_MAX) {
                        t.remap[cell.text] = static_cast<std::uint32_t>(t.order.size());
                        t.order.push_back(cell.text);
                        t.textBytes += book.strings[cell.text].text.size();
                    }
                } else if (cell.kind == CellKind::Formula && cell.formula->isSum) {
                    survey.sums.emplace_back(sheet.get(), &cell);
                }
            }
        }
        survey.dimensions[sheet.get()] = dimensionsData(firstRow, lastRow, firstCol, lastCol);
    }
    return survey;
}

// Writes SST and its CONTINUE records, then EXTSST, following the splitting rules:
// a string's header and first character share a record; characters continue behind a
// fresh option byte; formatting runs are never split.
void writeSst(std::string& out, const XLSBook& book, const StringTable& table)
{
    const std::size_t count = table.order.size();
    // One EXTSST entry per bucket strings, bucket at least 8 and grown to keep about 128 entries
    // at most: 1000 strings give 8, 2000 give 16.
    const std::size_t bucket = std::max<std::size_t>(8, (count + 127) / 128);
    std::string ext;
    ext.reserve(2 + 8 * (count / bucket + 1));
    append16(ext, static_cast<std::uint16_t>(bucket));

    // The records are written in place: a header whose length is filled in when the
    // record is closed, then the data.
    std::size_t recordStart = out.size();
    // open writes a header with a zero length, close patches the length from the bytes written
    // since, and flush ends the record and starts a CONTINUE, so used() drops to 0.
    auto open = [&](std::uint16_t id) {
        recordStart = out.size();
        append16(out, id);
        append16(out, 0);
    };
    auto used = [&]() { return out.size() - recordStart - 4; };
    auto close = [&]() { put16(out.data() + recordStart + 2, static_cast<std::uint16_t>(used())); };
    auto flush = [&]() {
        close();
        open(kContinue);
    };

    open(kSst);
    append32(out, table.references);
    append32(out, static_cast<std::uint32_t>(count));
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) {
        const SharedString& s = book.strings[table.order[i]];
        utf8ToUtf16(s.text, text);
        bool high = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
        std::size_t unit = high ? 2 : 1;
        // Fixed part of each string: 2-byte character count and option byte, plus a 2-byte run
        // count and a 4-byte phonetic size when present.
        std::size_t header = 3 + (s.runs.empty() ? 0 : 2) + (s.phonetic.empty() ? 0 : 4);
        // If the header and first character would not fit, the string starts in a fresh CONTINUE
        // so they stay together.
        if (used() + header + (text.empty() ? 0 : unit) > kMaxRecordData)
            flush();
        // Taken after any flush so the entry points at the record the string really starts in:
        // absolute stream position, then position within that record counting its 4-byte header.
        if (i % bucket == 0) {
            append32(ext, static_cast<std::uint32_t>(out.size()));
            append16(ext, static_cast<std::uint16_t>(out.size() - recordStart));
            append16(ext, 0);
        }
        append16(out, static_cast<std::uint16_t>(text.size()));
        // Option bits: 0x01 two-byte characters, 0x08 runs follow, 0x04 phonetic data follows.
        out.push_back(static_cast<char>((high ? 0x01 : 0) | (s.runs.empty() ? 0 : 0x08) |
                                        (s.phonetic.empty() ? 0 : 0x04)));
        if (!s.runs.empty())
            append16(out, static_cast<std::uint16_t>(s.runs.size() / 4));
        if (!s.phonetic.empty())
            append32(out, static_cast<std::uint32_t>(s.phonetic.size()));
        std::size_t done = 0;
        while (done < text.size()) {
            // Room is counted in whole characters, so a two-byte character is never split. When
            // none fits, the continuation begins with a new option byte repeating this string's
            // width, and that byte counts in used().
            std::size_t room = (kMaxRecordData - used()) / unit;
            if (room == 0) {
                flush();
                out.push_back(high ? 1 : 0);
                continue;
            }
            std::size_t n = std::min(room, text.size() - done);
            std::size_t at = out.size();
            out.resize(at + n * unit);
            char* p = out.data() + at;
            if (high) {
                for (std::size_t k = 0; k < n; ++k, p += 2)
                    put16(p, text[done + k]);
            } else {
                for (std::size_t k = 0; k < n; ++k)
                    p[k] = static_cast<char>(text[done + k]);
            }
            done += n;
        }
        // Each run is 4 bytes and moves whole to the next record if it would straddle the limit;
        // only complete groups of 4 are written, matching the run count above.
        for (std::size_t k = 0; k + 4 <= s.runs.size(); k += 4) {
            if (used() + 4 > kMaxRecordData)
                flush();
            out.append(s.runs, k, 4);
        }
        // Phonetic bytes may split at any byte, filling each record up to kMaxRecordData.
        for (std::size_t k = 0; k < s.phonetic.size();) {
            if (used() == kMaxRecordData)
                flush();
            std::size_t n = std::min(kMaxRecordData - used(), s.phonetic.size() - k);
            out.append(s.phonetic, k, n);
            k += n;
        }
    }
    // The last SST or CONTINUE is closed before EXTSST is appended as a single record.
    close();
    appendRecord(out, kExtSst, ext);
}

// ---- globals --------------------------------------------------------------------

std::uint32_t xfChecksum(const std::vector<std::array<std::uint8_t, 20>>& xfs)
{
    // A table-driven 32-bit CRC, most significant bit first, over every byte of every XF in order,
    // starting from 0; the table is built once, on first call.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t v = i << 24;
            for (int k = 0; k < 8; ++k)
                v = (v << 1) ^ ((v & 0x80000000u) ? 0xAFu : 0u);
            t[i] = v;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (const auto& xf : xfs)
        for (std::uint8_t b : xf)
            crc = (crc << 8) ^ table[(crc >> 24) ^ b];
    return crc;
}

// PALETTE body: a colour count, then 4 bytes per colour from 0xRRGGBB as red, green, blue and a
// zero byte; 0x336699 becomes 33 66 99 00.
void writePalette(std::string& out, const XLSBook& book)
{
    std::string data;
    append16(data, static_cast<std::uint16_t>(book.palette.size()));
    for (std::uint32_t rgb : book.palette) {
        data.push_back(static_cast<char>((rgb >> 16) & 0xFF));
        data.push_back(static_cast<char>((rgb >> 8) & 0xFF));
        data.push_back(static_cast<char>(rgb & 0xFF));
        data.push_back(0);
    }
    appendRecord(out, kPalette, data);
}

void appendXf(std::string& out, const std::array<std::uint8_t, 20>& xf)
{
    appendRecord(out, kXf, std::string_view(reinterpret_cast<const char*>(xf.data()), xf.size()));
}

// ---- sheets ---------------------------------------------------------------------

void appendCellHeader(std::string& data, int row, const Cell& cell)
{
    // Six-byte row, column and XF prefix; FORMULA uses this, while the short records build the
    // same bytes in writeCell's header lambda.
    append16(data, static_cast<std::uint16_t>(row));
    append16(data, cell.col);
    append16(data, cell.xf);
}

// Writes a formula's text result: STRING holds the character count, option byte and as many
// characters as fit, and each CONTINUE starts with the option byte again. Text is cut to
// kMaxCellText characters first; empty text still yields one 3-byte STRING record.
void writeStringRecord(std::string& out, const std::string& utf8)
{
    std::u16string text = utf8ToUtf16(utf8);
    if (text.size() > kMaxCellText)
        text.resize(kMaxCellText);
    bool high = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
    std::size_t unit = high ? 2 : 1;
    std::string current;
    append16(current, static_cast<std::uint16_t>(text.size()));
    current.push_back(high ? 1 : 0);
    bool first = true;
    std::size_t done = 0;
    do {
        // Room is counted in whole characters so two-byte characters stay intact across records.
        std::size_t room = (kMaxRecordData - current.size()) / unit;
        std::size_t n = std::min(room, text.size() - done);
        for (std::size_t k = 0; k < n; ++k) {
            if (high)
                append16(current, text[done + k]);
            else
                current.push_back(static_cast<char>(text[done + k]));
        }
        done += n;
        appendRecord(out, first ? kString : kContinue, current);
        first = false;
        current.assign(1, high ? 1 : 0);
    } while (done < text.size());
}

// Writes one cell as its BIFF8 record, using the written SST index for text cells.
void writeCell(std::string& out, int row, const Cell& cell, const StringTable& strings)
{
    // Every record but FORMULA is short: built on the stack and appended in one go.
    char b[4 + 14];
    auto header = [&](std::uint16_t id, std::uint16_t length) {
        put16(b, id);
        put16(b + 2, length);
        put16(b + 4, static_cast<std::uint16_t>(row));
        put16(b + 6, cell.col);
        put16(b + 8, cell.xf);
    };
    switch (cell.kind) {
    case CellKind::Blank:
        header(kBlank, 6);
        out.append(b, 10);
        return;
    case CellKind::Number: {
        double v = cell.number;
        // Whole numbers fitting a signed 30-bit integer go out as RK: the value shifted left 2
        // with bit 1 set, so 100 becomes 402 (0x192) and -1 becomes 0xFFFFFFFE. Negative zero is
        // excluded since the integer form would lose its sign; everything else uses an 8-byte
        // NUMBER.
        if (v == std::floor(v) && v >= -536870912.0 && v <= 536870911.0 && !(v == 0 && std::signbit(v))) {
            header(kRk, 10);
            put32(b + 10, (static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) << 2) | 0x02);
            out.append(b, 14);
        } else {
            header(kNumber, 14);
            std::memcpy(b + 10, &v, 8);
            out.append(b, 18);
        }
        return;
    }
    case CellKind::Text:
        header(kLabelSst, 10);
        // surveyCells fills remap for every text cell, so this index matches the SST written from
        // the same survey.
        put32(b + 10, strings.remap[cell.text]);
        out.append(b, 14);
        return;
    case CellKind::Bool:
    case CellKind::Error:
        header(kBoolErr, 8);
        b[10] = static_cast<char>(cell.code);
        // Byte 11 tells a bool from an error; the value or error code sits in byte 10.
        b[11] = cell.kind == CellKind::Error ? 1 : 0;
        out.append(b, 12);
        return;
    case CellKind::Formula: {
        std::string data;
        appendCellHeader(data, row, cell);
        const Formula& f = *cell.formula;
        // Result field: a number's 8 bytes as they are; otherwise the last two bytes stay 0xFF and
        // byte 0 selects text, bool, error or empty text, with the bool or error code in byte 2.
        char value[8] = {0, 0, 0, 0, 0, 0, static_cast<char>(0xFF), static_cast<char>(0xFF)};
        switch (f.result) {
        case ResultKind::Number: std::memcpy(value, &f.number, 8); break;
        case ResultKind::Text: value[0] = 0; break;
        case ResultKind::Bool:
            value[0] = 1;
            value[2] = static_cast<char>(f.code);
            break;
        case ResultKind::Error:
            value[0] = 2;
            value[2] = static_cast<char>(f.code);
            break;
        case ResultKind::EmptyText: value[0] = 3; break;
        }
        data.append(value, 8);
        // After the result: option flags, 4 zero bytes, token length, the tokens, then f.extra as
        // stored.
        append16(data, f.flags);
        append32(data, 0);
        append16(data, static_cast<std::uint16_t>(f.tokens.size()));
        data += f.tokens;
        data += f.extra;
        appendRecord(out, kFormula, data);
        // Records attached to the formula follow it, then a STRING record when the result is text.
        out += f.attached;
        if (f.result == ResultKind::Text)
            writeStringRecord(out, f.text);
        return;
    }
    }
}

// Rows go out in blocks of 32 by row number (row 40 falls in block 1, rows 32-63): first the
// block's ROW records, then every cell of those rows in row and column order.
void writeCellTable(std::string& out, const XLSSheet& sheet, const StringTable& strings)
{
    auto it = sheet.rows.begin();
    while (it != sheet.rows.end()) {
        int block = it->first / 32;
        auto blockEnd = it;
        while (blockEnd != sheet.rows.end() && blockEnd->first / 32 == block)
            ++blockEnd;
        for (auto r = it; r != blockEnd; ++r) {
            const RowData& row = r->second;
            char data[4 + 16] = {};
            put16(data, kRow);
            put16(data + 2, 16);
            // A stored ROW body is kept but its row number and, for rows with cells, its column
            // span are overwritten; a row without a stored record is written only if it has cells,
            // with fixed default values.
            if (row.hasRecord) {
                std::memcpy(data + 4, row.record.data(), 16);
            } else {
                if (row.cells.empty())
                    continue;
                put16(data + 4 + 6, 0x00FF);
                put32(data + 4 + 12, 0x000F0100);
            }
            put16(data + 4, static_cast<std::uint16_t>(r->first));
            if (!row.cells.empty()) {
                put16(data + 4 + 2, row.cells.front().col);
                // The span's end is one past the last column.
                put16(data + 4 + 4, static_cast<std::uint16_t>(row.cells.back().col + 1));
            }
            out.append(data, sizeof data);
        }
        for (auto r = it; r != blockEnd; ++r)
            for (const Cell& cell : r->second.cells)
                writeCell(out, r->first, cell, strings);
        it = blockEnd;
    }
}

// DIMENSIONS among the leading records is replaced by the survey's data for this sheet; everything
// else is copied as read. at() throws std::out_of_range for a sheet surveyCells did not visit.
void writeSheet(std::string& out, const XLSSheet& sheet, const CellSurvey& survey)
{
    const StringTable& strings = survey.strings;
    for (const Record& r : sheet.before) {
        if (r.id == kDimensions)
            appendRecord(out, kDimensions, survey.dimensions.at(&sheet));
        else
            appendRaw(out, r);
    }
    writeCellTable(out, sheet, strings);
    for (const Record& r : sheet.after)
        appendRaw(out, r);
}

} // namespace

// The survey must come first, since it fixes SST indexes and lists the SUMs, and evaluation must
// precede writing so FORMULA records carry fresh results.
std::string writeWorkbookStream(XLSBook& book)
{
    CellSurvey survey = surveyCells(book);
    Evaluator(book).run(survey.sums);
    const StringTable& strings = survey.strings;

    // First pass over the globals: the last FONT and XF positions, where appended fonts and XFs
    // go; the last XF, XFCRC, XFEXT, STYLE, STYLEEXT or table-style record, after which a new
    // palette may go; and whether an SST exists.
    std::size_t lastFont = SIZE_MAX, lastXf = SIZE_MAX, paletteAfter = SIZE_MAX;
    bool hasSst = false;
    for (std::size_t i = 0; i < book.globals.size(); ++i) {
        std::uint16_t id = book.globals[i].id;
        if (id == kFont)
            lastFont = i;
        if (id == kXf)
            lastXf = i;
        if (id == kXf || id == kXfCrc || id == kXfExt || id == kStyle || id == kStyleExt ||
            (id >= kTableStyles && id <= kTableStyles + 2))
            paletteAfter = i;
        if (id == kSst)
            hasSst = true;
    }

    // One buffer for the whole stream, sized for its cells, rows and strings up front.
    std::size_t globalsSize = 0;
    for (const Record& r : book.globals)
        globalsSize += 4 + r.data.size() + r.continues.size();
    for (const auto& sub : book.substreams)
        if (!sub.sheet)
            for (const Record& r : sub.records)
                globalsSize += 4 + r.data.size() + r.continues.size();
    std::string out;
    // Estimate: 18 bytes per cell (the longest short cell record), 20 per ROW, 2 per text byte, 3
    // per string header and 64 KiB slack; a larger result only costs a reallocation.
    out.reserve(globalsSize + 20 * (book.fonts.size() + book.xfs.size()) + 18 * strings.cells +
                20 * strings.rows + 2 * strings.textBytes + 3 * strings.order.size() + (1 << 16));
    std::size_t fontNo = 0, xfNo = 0;
    std::vector<std::pair<std::size_t, std::size_t>> boundPositions; // BOUNDSHEET number -> offset in out
    for (std::size_t i = 0; i < book.globals.size(); ++i) {
        const Record& r = book.globals[i];
        switch (r.id) {
        // Each FONT record is replaced by the book's next font in order, and after the last one
        // the remaining fonts are appended; book.fonts must hold at least as many fonts as there
        // are FONT records. XFs below follow the same scheme.
        case kFont:
            appendRecord(out, kFont, book.fonts[fontNo++]);
            if (i == lastFont)
                for (; fontNo < book.fonts.size(); ++fontNo)
                    appendRecord(out, kFont, book.fonts[fontNo]);
            break;
        case kXf:
            appendXf(out, book.xfs[xfNo++]);
            if (i == lastXf)
                for (; xfNo < book.xfs.size(); ++xfNo)
                    appendXf(out, book.xfs[xfNo]);
            break;
        // XFCRC keeps its stored body but gets the current XF count at offset 14 and the checksum
        // at offset 16, when the body is at least 20 bytes long.
        case kXfCrc: {
            std::string data = r.data;
            if (data.size() >= 20) {
                put16(data.data() + 14, static_cast<std::uint16_t>(book.xfs.size()));
                put32(data.data() + 16, xfChecksum(book.xfs));
            }
            appendRecord(out, kXfCrc, data);
            break;
        }
        case kPalette: writePalette(out, book); break;
        case kSst: writeSst(out, book, strings); break;
        // Dropped here because writeSst emits a fresh EXTSST right after the SST.
        case kExtSst: break;
        case kBoundSheet:
            // Stores the BOUNDSHEET's sequence number and the position just past its header, where
            // its first 4 data bytes are later patched with the substream's start.
            boundPositions.emplace_back(boundPositions.size(), out.size() + 4);
            appendRaw(out, r);
            break;
        case kEof:
            // A book with no SST record that now has text cells gets its SST just before the
            // globals EOF.
            if (!hasSst && !strings.order.empty())
                writeSst(out, book, strings);
            appendRaw(out, r);
            break;
        default: appendRaw(out, r); break;
        }
        // With no PALETTE record in the globals, a changed palette is inserted after the last XF
        // or style-related record.
        if (i == paletteAfter && !book.hasPalette && book.paletteChanged)
            writePalette(out, book);
    }

    for (const XLSSubstream& sub : book.substreams) {
        // The BOUNDSHEET whose number equals sub.boundSheet receives the current stream position,
        // where this substream begins.
        for (auto& [record, offset] : boundPositions)
            if (record == sub.boundSheet)
                put32(out.data() + offset, static_cast<std::uint32_t>(out.size()));
        if (sub.sheet) {
            writeSheet(out, *sub.sheet, survey);
        } else {
            for (const Record& r : sub.records)
                appendRaw(out, r);
        }
    }
    // Short streams are padded with zero bytes up to kMinStreamSize.
    if (out.size() < kMinStreamSize)
        out.resize(kMinStreamSize, '\0');
    return out;
}

} // namespace xls
