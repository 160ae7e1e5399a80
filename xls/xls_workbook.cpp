/*
 * Implements the public workbook API over the parsed XLSBook: opening a file or buffer, reading
 * and writing cell values and formats through ranges, and saving back to a compound document.
 * Ranges take 1-based rows and columns and convert them to 0-based ones for XLSSheet::find and
 * obtain, which keep each row's cells sorted by column and cache the latest row looked up. Texts
 * are interned into the shared string table, and format changes go through deriveXf, which yields
 * the XF to store in a cell. Open reads the whole file and hands it to OpenFromMemory, which
 * parses the workbook stream before adopt builds one IXLSWorksheet per sheet. Saving writes a
 * fresh Workbook stream first, followed by the container's other streams.
 */
#include "xls/xls_workbook.h"

#include "records/ascii_text.h"
#include "records/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "xls/formula.h"
#include "xls/xls_book.h"

using namespace xls;

// ---- XLSBook / XLSSheet ---------------------------------------------------------

std::uint32_t XLSBook::internString(std::string_view text)
{
    // The hash is computed once and serves both the lookup and, when the text is new, the
    // insertion.
    const std::uint32_t hash = StringIndex::hashOf(text);
    if (std::uint32_t found = plainStrings.find(text, hash, strings); found != StringIndex::npos)
        return found;
    // A new entry gets the table size before the push as its index, and has no runs or phonetic
    // data, so it is listed among the plain strings at once.
    const auto index = static_cast<std::uint32_t>(strings.size());
    strings.push_back(SharedString{std::string(text), {}, {}});
    plainStrings.insert(hash, index);
    return index;
}

// Only the entry indexed first with a given text is found later. Example: if entries 3 and 7 both
// hold "a" and 3 is indexed first, 7 is skipped and internString("a") returns 3.
void XLSBook::indexPlainString(std::uint32_t index)
{
    const std::string& text = strings[index].text;
    const std::uint32_t hash = StringIndex::hashOf(text);
    if (plainStrings.find(text, hash, strings) == StringIndex::npos)
        plainStrings.insert(hash, index);
}

// Tries the cached row, then the row right after it, then, when creating, a new row that falls
// between the cached row and its successor; all other cases use a full map lookup. Moving to
// another row records the old row's cell count as the width hint.
XLSSheet::RowMap::iterator XLSSheet::locateRow(int row, bool create) const
{
    // Casting away const lets the const findRow hand out a mutable RowData. Insertion happens only
    // when create is true, which only obtainRow passes.
    auto& map = const_cast<RowMap&>(rows);
    if (m_hasCached) {
        if (m_cached->first == row)
            return m_cached;
        auto next = std::next(m_cached);
        if (next != map.end() && next->first == row) {
            const_cast<XLSSheet*>(this)->m_widthHint = m_cached->second.cells.size();
            return m_cached = next;
        }
        // Example: with row 4 cached and row 9 next, creating row 5 passes both tests, and
        // emplace_hint inserts it before row 9 without a search.
        if (create && m_cached->first < row && (next == map.end() || next->first > row)) {
            const_cast<XLSSheet*>(this)->m_widthHint = m_cached->second.cells.size();
            return m_cached = map.emplace_hint(next, row, RowData{});
        }
    }
    // A missing row is created empty by try_emplace; in the find case the cache stays as it was
    // and end() is returned.
    auto it = create ? map.try_emplace(row).first : map.find(row);
    if (it == map.end())
        return it;
    if (m_hasCached)
        const_cast<XLSSheet*>(this)->m_widthHint = m_cached->second.cells.size();
    m_hasCached = true;
    return m_cached = it;
}

namespace {

// Binary search for the first cell whose column is not below col. It relies on the cells being in
// ascending column order.
auto cellAt(std::vector<Cell>& cells, int col)
{
    return std::lower_bound(cells.begin(), cells.end(), col, [](const Cell& c, int k) { return c.col < k; });
}

} // namespace

Cell* XLSSheet::find(int row, int col)
{
    RowData* data = findRow(row);
    if (!data)
        return nullptr;
    auto& cells = data->cells;
    auto it = cellAt(cells, col);
    // lower_bound may stop at a later column, so the column must also match.
    return it != cells.end() && it->col == col ? &*it : nullptr;
}

// The non-const find only reads cells; the only state it changes is the row cache, which is
// mutable.
const Cell* XLSSheet::find(int row, int col) const { return const_cast<XLSSheet*>(this)->find(row, col); }

// Writing left to right takes the append path. Otherwise the cell is inserted at its sorted
// position. A row's first allocation reserves the previous row's width, but at least 4 cells.
Cell& XLSSheet::obtain(int row, int col)
{
    RowData& data = obtainRow(row);
    auto& cells = data.cells;
    if (cells.empty() || cells.back().col < col) {
        if (cells.capacity() == 0)
            cells.reserve(std::max<std::size_t>(m_widthHint, 4));
        // A new cell takes the row's own format, else its column's format, else the sheet's
        // fallback format.
        const std::uint16_t xf = defaultXf(&data, col);
        Cell& c = cells.emplace_back();
        c.col = static_cast<std::uint16_t>(col);
        c.xf = xf;
        return c;
    }
    auto it = cellAt(cells, col);
    if (it != cells.end() && it->col == col)
        return *it;
    const std::uint16_t xf = defaultXf(&data, col);
    // Inserting shifts the later cells of the row, so earlier references into this vector are no
    // longer valid.
    it = cells.emplace(it);
    it->col = static_cast<std::uint16_t>(col);
    it->xf = xf;
    return *it;
}

// Removes the cell if present. A row left with no cells and no ROW record is removed too.
void XLSSheet::erase(int row, int col)
{
    auto r = rows.find(row);
    if (r == rows.end())
        return;
    auto& cells = r->second.cells;
    auto it = cellAt(cells, col);
    if (it != cells.end() && it->col == col)
        cells.erase(it);
    // Rows that carry a ROW record are kept even when empty, so their record survives.
    if (cells.empty() && !r->second.hasRecord) {
        // The cache must be dropped before the node is erased, or it would point at a freed map
        // node.
        if (m_hasCached && m_cached == r)
            m_hasCached = false;
        rows.erase(r);
    }
}

std::uint16_t XLSSheet::defaultXf(int row, int col) const { return defaultXf(findRow(row), col); }

std::uint16_t XLSSheet::defaultXf(const RowData* row, int col) const
{
    if (row && row->hasRecord) {
        // The flags are at offset 12 of the ROW data. Bit 0x80 marks a row with its own format,
        // whose XF is in bits 16..27. Example: flags 0x000F0180 give XF 15.
        std::uint32_t flags = get32(row->record.data() + 12);
        if (flags & 0x80)
            return static_cast<std::uint16_t>((flags >> 16) & 0x0FFF);
    }
    // The column is bounds-checked before it indexes columnXf.
    if (col >= 0 && col < kMaxColumns && columnXf[col] != kNoColumnXf)
        return columnXf[col];
    return fallbackXf;
}

// ---- XLSValue -------------------------------------------------------------------

const std::string& XLSValue::Text() const
{
    // A static empty string keeps the returned reference valid for values that are not text.
    static const std::string empty;
    return IsText() ? std::get<std::string>(m_value) : empty;
}

namespace {

// Turns a BIFF error code into its displayed text. Any code not listed, 0x2A among them, yields
// "#N/A".
std::string errorText(std::uint8_t code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    default: return "#N/A";
    }
}

// The code that errorText shows as "#NUM!"; SetValue stores it in place of non-finite numbers.
constexpr std::uint8_t kErrorNum = 0x24;

// Visits every cell of a range that lies on the sheet, row by row.
template <class F> void forEachCell(int row1, int col1, int row2, int col2, F&& f)
{
    // Only the upper bounds are clamped: IXLSRange already keeps the lower bounds at 1 or more.
    // Example: rows 65530..70000 visit 0-based rows 65529..65535. A range that starts past the
    // sheet visits nothing.
    row2 = std::min(row2, kMaxRows);
    col2 = std::min(col2, kMaxColumns);
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c)
            f(r - 1, c - 1);
}

// Keeps a text within what one cell holds.
std::string clipText(const std::string& text)
{
    // UTF-8 never uses fewer bytes than UTF-16 uses units, so a byte count within the limit needs
    // no conversion.
    if (text.size() <= kMaxCellText)
        return text;
    std::u16string units = utf8ToUtf16(text);
    if (units.size() <= kMaxCellText)
        return text;
    std::size_t n = kMaxCellText;
    // A high surrogate as the last kept unit would be split from its pair, so the cut moves back
    // by one, leaving 32766 units.
    if (units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF)
        --n;
    units.resize(n);
    return utf16ToUtf8(units);
}

// Before the anchor of a shared or array formula is overwritten, the other cells of its
// group (which only point at the anchor) are turned into the values they show, so that
// no cell is left pointing at a formula that is gone.
void releaseFormulaGroup(XLSBook& book, XLSSheet& sheet, int row, int col, Cell& anchor)
{
    // Only an anchor that still holds attached SHRFMLA, ARRAY or TABLE records has a group; for
    // every other cell this does nothing.
    if (anchor.kind != CellKind::Formula || anchor.formula->attached.empty())
        return;
    // Members are matched by their exact tokens: a 5-byte ptgExp holding the anchor's 0-based row
    // and column as 16-bit values.
    std::string pointer(5, '\0');
    pointer[0] = 0x01; // ptgExp: the member's formula lives at (row, col)
    put16(pointer.data() + 1, static_cast<std::uint16_t>(row));
    put16(pointer.data() + 3, static_cast<std::uint16_t>(col));
    // Every cell of the sheet is scanned, so the cost grows with the sheet's size.
    for (auto& [r, data] : sheet.rows)
        for (Cell& cell : data.cells) {
            if (&cell == &anchor || cell.kind != CellKind::Formula || cell.formula->tokens != pointer)
                continue;
            // The member keeps the cached result it showed, now as a constant. Text results are
            // interned into the shared strings.
            Formula f = std::move(*cell.formula);
            cell.formula.reset();
            switch (f.result) {
            case ResultKind::Number:
                cell.kind = CellKind::Number;
                cell.number = f.number;
                break;
            case ResultKind::Text:
                cell.kind = CellKind::Text;
                cell.text = book.internString(f.text);
                break;
            case ResultKind::EmptyText:
                cell.kind = CellKind::Text;
                cell.text = book.internString("");
                break;
            case ResultKind::Bool:
                cell.kind = CellKind::Bool;
                cell.code = f.code;
                break;
            case ResultKind::Error:
                cell.kind = CellKind::Error;
                cell.code = f.code;
                break;
            }
        }
    // With the attached records cleared, later calls for this anchor return at once.
    anchor.formula->attached.clear();
}

// The lines a wrapped text shows: one per line feed, a final line feed adding none.
std::size_t lineCount(std::string_view text)
{
    // Counts line feeds plus one, then drops one for a trailing feed. Example: "a\nb\n" has 2
    // feeds, giving 3 and then 2 lines.
    std::size_t lines = 1;
    for (const char *p = text.data(), *end = p + text.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;
         ++p)
        ++lines;
    if (!text.empty() && text.back() == '\n')
        --lines;
    return std::max<std::size_t>(lines, 1);
}

// Makes a row tall enough for `lines` lines of the default font, as a spreadsheet grows a
// row when a text with line feeds is entered. Rows whose height was set by hand keep it.
void fitRowToLines(XLSSheet& sheet, int row, std::size_t lines)
{
    // A row with no ROW record gets a new one: the row number at offset 0, a height of 255 twips
    // at 6, and flags at 12 with XF 15 in bits 16..27 and neither 0x80 nor 0x40 set.
    constexpr std::uint16_t kLineHeight = 255; // twips: one line of 10 pt text
    constexpr std::uint32_t kCustomHeight = 0x40;
    RowData& data = sheet.obtainRow(row);
    if (!data.hasRecord) {
        data.record.assign(16, '\0');
        put16(data.record.data(), static_cast<std::uint16_t>(row));
        put16(data.record.data() + 6, kLineHeight);
        put32(data.record.data() + 12, 0x000F0100);
        data.hasRecord = true;
    }
    if (get32(data.record.data() + 12) & kCustomHeight)
        return;
    // The height only grows and never passes 8190 twips. Example: 3 lines want 765 twips, which
    // replaces a height of 255. The top bit of the stored height is masked off before comparing.
    std::size_t wanted = std::min<std::size_t>(lines * kLineHeight, 8190); // Excel's 409.5 pt
    std::uint16_t height = get16(data.record.data() + 6) & 0x7FFF;
    if (wanted > height)
        put16(data.record.data() + 6, static_cast<std::uint16_t>(wanted));
}

} // namespace

// ---- IXLSRange ------------------------------------------------------------------

IXLSRange::IXLSRange(IXLSWorksheet* sheet, int row1, int col1, int row2, int col2) : m_sheet(sheet)
{
    // Corners are raised to 1 and then ordered. Example: (5, 3, 2, 0) becomes rows 2..5 and
    // columns 1..3.
    row1 = std::max(row1, 1);
    row2 = std::max(row2, 1);
    col1 = std::max(col1, 1);
    col2 = std::max(col2, 1);
    m_row1 = std::min(row1, row2);
    m_row2 = std::max(row1, row2);
    m_col1 = std::min(col1, col2);
    m_col2 = std::max(col1, col2);
}

XLSValue IXLSRange::Value() const
{
    // Only the top-left cell is read; a corner beyond the sheet yields an empty value.
    if (!m_sheet || m_row1 > kMaxRows || m_col1 > kMaxColumns)
        return {};
    const XLSSheet& sheet = m_sheet->Data();
    const Cell* cell = sheet.find(m_row1 - 1, m_col1 - 1);
    if (!cell)
        return {};
    const XLSBook& book = m_sheet->Workbook().Data();
    switch (cell->kind) {
    case CellKind::Blank: return {};
    case CellKind::Number: return XLSValue(cell->number);
    case CellKind::Text: return XLSValue(book.strings[cell->text].text);
    // Booleans are reported as the numbers 1.0 and 0.0.
    case CellKind::Bool: return XLSValue(cell->code ? 1.0 : 0.0);
    case CellKind::Error: return XLSValue(errorText(cell->code));
    case CellKind::Formula:
        switch (cell->formula->result) {
        // Formula cells report the result cached in the cell; nothing is recomputed here.
        case ResultKind::Number: return XLSValue(cell->formula->number);
        case ResultKind::Text: return XLSValue(cell->formula->text);
        case ResultKind::EmptyText: return XLSValue(std::string());
        case ResultKind::Bool: return XLSValue(cell->formula->code ? 1.0 : 0.0);
        case ResultKind::Error: return XLSValue(errorText(cell->formula->code));
        }
    }
    return {};
}

void IXLSRange::SetValue(double number)
{
    if (!m_sheet)
        return;
    XLSSheet& sheet = m_sheet->Data();
    XLSBook& book = m_sheet->Workbook().Data();
    // Each cell is created if absent. The group must be released before formula.reset(), because
    // releaseFormulaGroup reads the anchor's formula.
    forEachCell(m_row1, m_col1, m_row2, m_col2, [&](int r, int c) {
        Cell& cell = sheet.obtain(r, c);
        releaseFormulaGroup(book, sheet, r, c, cell);
        cell.formula.reset();
        if (std::isfinite(number)) {
            cell.kind = CellKind::Number;
            cell.number = number;
        } else {
            // The file format holds no infinities or NaN.
            cell.kind = CellKind::Error;
            cell.code = kErrorNum;
        }
    });
}

void IXLSRange::SetValue(const std::string& value)
{
    if (!m_sheet)
        return;
    XLSSheet& sheet = m_sheet->Data();
    XLSBook& book = m_sheet->Workbook().Data();
    // An empty value blanks only cells that exist; missing cells are not created, and each cell
    // keeps its format.
    if (value.empty()) {
        forEachCell(m_row1, m_col1, m_row2, m_col2, [&](int r, int c) {
            if (Cell* cell = sheet.find(r, c)) {
                releaseFormulaGroup(book, sheet, r, c, *cell);
                cell->kind = CellKind::Blank;
                cell->formula.reset();
            }
        });
        return;
    }
    std::optional<CompiledFormula> formula;
    std::string_view text = value;
    // When compileFormula fails, text still holds the whole value, "=" included, so it is stored
    // as text. A leading apostrophe is dropped, so "'=1" is stored as the text "=1".
    if (value[0] == '=')
        formula = compileFormula(text.substr(1));
    else if (value[0] == '\'')
        text.remove_prefix(1);
    std::string clipped;
    if (text.size() > kMaxCellText) {
        clipped = clipText(std::string(text));
        text = clipped;
    }
    bool wrap = text.find('\n') != std::string_view::npos;
    std::size_t lines = wrap ? lineCount(text) : 1;
    // The text is interned once, so all cells of the range share one string index; formula cells
    // leave the index unused.
    std::uint32_t index = formula ? 0 : book.internString(text);
    forEachCell(m_row1, m_col1, m_row2, m_col2, [&](int r, int c) {
        Cell& cell = sheet.obtain(r, c);
        releaseFormulaGroup(book, sheet, r, c, cell);
        if (formula) {
            // Each cell gets its own Formula with a Number result of 0. isSum marks it for
            // recomputation when saving.
            auto f = std::make_unique<Formula>();
            f->tokens = formula->tokens;
            f->isSum = true;
            f->areas = formula->areas;
            cell.kind = CellKind::Formula;
            cell.formula = std::move(f);
        } else {
            cell.formula.reset();
            cell.kind = CellKind::Text;
            cell.text = index;
            // Text with line feeds also switches wrapping on in the cell's format and grows the
            // row to show every line.
            if (wrap) {
                cell.xf = deriveXf(book, cell.xf, XfChange::Wrap);
                fitRowToLines(sheet, r, lines);
            }
        }
    });
}

// Values that are not numbers go through Text(), which is empty for anything other than text, so
// such values blank the range.
void IXLSRange::SetValue(const XLSValue& value)
{
    if (value.IsNumber())
        SetValue(value.Number());
    else
        SetValue(value.Text());
}

namespace {

// change(xf, row, col) gives the cell's new format; rows and columns 1-based.
template <class Change>
void applyXf(IXLSWorksheet* ws, int row1, int col1, int row2, int col2, Change&& change)
{
    // Cells are created as needed, so formats also reach empty cells. change gets 1-based
    // coordinates to compare with the range bounds.
    if (!ws)
        return;
    XLSSheet& sheet = ws->Data();
    forEachCell(row1, col1, row2, col2, [&](int r, int c) {
        Cell& cell = sheet.obtain(r, c);
        cell.xf = change(cell.xf, r + 1, c + 1);
    });
}

} // namespace

void IXLSRange::SetFormulaHidden(bool hidden)
{
    if (!m_sheet)
        return;
    XLSBook& book = m_sheet->Workbook().Data();
    applyXf(m_sheet, m_row1, m_col1, m_row2, m_col2, [&](std::uint16_t xf, int, int) {
        return deriveXf(book, xf, hidden ? XfChange::Hidden : XfChange::NotHidden);
    });
}

void IXLSRange::SetBold(bool bold)
{
    if (!m_sheet)
        return;
    XLSBook& book = m_sheet->Workbook().Data();
    applyXf(m_sheet, m_row1, m_col1, m_row2, m_col2, [&](std::uint16_t xf, int, int) {
        return deriveXf(book, xf, bold ? XfChange::Bold : XfChange::NotBold);
    });
}

void IXLSRange::SetWrapText(bool wrap)
{
    if (!m_sheet)
        return;
    XLSBook& book = m_sheet->Workbook().Data();
    applyXf(m_sheet, m_row1, m_col1, m_row2, m_col2, [&](std::uint16_t xf, int, int) {
        return deriveXf(book, xf, wrap ? XfChange::Wrap : XfChange::NoWrap);
    });
}

void IXLSRange::SetInteriorColor(std::uint32_t colorref)
{
    if (!m_sheet)
        return;
    XLSBook& book = m_sheet->Workbook().Data();
    // 0x00BBGGRR -> 0x00RRGGBB
    std::uint32_t rgb = ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
    std::uint8_t index = paletteIndexFor(book, rgb);
    applyXf(m_sheet, m_row1, m_col1, m_row2, m_col2,
            [&](std::uint16_t xf, int, int) { return deriveXf(book, xf, XfChange::Fill, index); });
}

void IXLSRange::SetBorderLineStyle(int index, int style)
{
    if (!m_sheet || (index != xlBordersOuter && index != xlBordersInside))
        return;
    XLSBook& book = m_sheet->Workbook().Data();
    // Any style other than xlContinuous yields 0. deriveXf receives the edge bits in bits 0..3 and
    // this value in bit 4.
    std::uint32_t dg = style == xlContinuous ? 1 : 0;
    const bool outer = index == xlBordersOuter;
    applyXf(m_sheet, m_row1, m_col1, m_row2, m_col2, [&](std::uint16_t xf, int r, int c) {
        // Edges: bit 0 left, 1 right, 2 top, 3 bottom.
        std::uint32_t edges = 0;
        if (outer) {
            // Outer borders give each cell only the sides on the range's rim; inside borders give
            // only the sides facing another cell of the range. Example: a one-cell range gets
            // left, right, top and bottom (15) as outer and no sides as inside, which leaves its
            // XF unchanged.
            edges |= (c == m_col1 ? 1u : 0u) | (c == m_col2 ? 2u : 0u) | (r == m_row1 ? 4u : 0u) |
                     (r == m_row2 ? 8u : 0u);
        } else {
            edges |= (c > m_col1 ? 1u : 0u) | (c < m_col2 ? 2u : 0u) | (r > m_row1 ? 4u : 0u) |
                     (r < m_row2 ? 8u : 0u);
        }
        if (edges == 0)
            return xf;
        return deriveXf(book, xf, XfChange::Border, edges | (dg << 4));
    });
}

// ---- IXLSWorksheet --------------------------------------------------------------

std::string IXLSWorksheet::Name() const { return m_sheet->name; }

IXLSRange IXLSWorksheet::Cells(int row, int col) { return IXLSRange(this, row, col, row, col); }

IXLSRange IXLSWorksheet::RCRange(int row1, int col1, int row2, int col2)
{
    return IXLSRange(this, row1, col1, row2, col2);
}

IXLSRange IXLSWorksheet::UsedRange()
{
    // Rows with a ROW record but no cells are skipped. Since cells are sorted, each row's first
    // and last cells bound its columns. A sheet with no cells reports A1.
    int firstRow = -1, lastRow = -1, firstCol = kMaxColumns, lastCol = -1;
    for (const auto& [row, data] : m_sheet->rows) {
        if (data.cells.empty())
            continue;
        if (firstRow < 0)
            firstRow = row;
        lastRow = row;
        firstCol = std::min<int>(firstCol, data.cells.front().col);
        lastCol = std::max<int>(lastCol, data.cells.back().col);
    }
    if (firstRow < 0)
        return IXLSRange(this, 1, 1, 1, 1);
    return IXLSRange(this, firstRow + 1, firstCol + 1, lastRow + 1, lastCol + 1);
}

// ---- TXLSWorkbook ---------------------------------------------------------------

TXLSWorkbook::TXLSWorkbook() = default;
TXLSWorkbook::~TXLSWorkbook() = default;

namespace {

// Files above 256 MiB are refused before they are read.
constexpr std::uintmax_t kMaxFileSize = 256u << 20;

} // namespace

int TXLSWorkbook::Open(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path file = FileSystem::NativePath(path);
    // A missing path or a directory fails here with "cannot open".
    if (!std::filesystem::is_regular_file(file, ec)) {
        m_lastError = "cannot open " + path;
        return xlsCannotOpen;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        m_lastError = "cannot open " + path + ": " + std::strerror(errno);
        return xlsCannotOpen;
    }
    auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        m_lastError = "cannot open " + path;
        return xlsCannotOpen;
    }
    // An oversized file is reported as corrupt rather than unopenable.
    if (size > kMaxFileSize) {
        m_lastError = path + " is too large for a workbook";
        return xlsCorrupt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        m_lastError = "cannot read " + path;
        return xlsCannotOpen;
    }
    return OpenFromMemory(bytes.data(), bytes.size());
}

int TXLSWorkbook::OpenFromMemory(const void* data, std::size_t size)
{
    // The new book replaces the current one only after every step succeeds; on any failure the
    // workbook opened earlier stays.
    m_lastError.clear();
    auto book = std::make_unique<XLSBook>();
    std::string error;
    try {
        if (!readCompoundDocument(data, size, book->container, error)) {
            m_lastError = error;
            return xlsNotCompound;
        }
    } catch (const std::exception& e) { // out of memory while copying the streams
        m_lastError = e.what();
        return xlsCorrupt;
    }
    auto& entries = book->container.entries;
    // The BIFF8 stream is "Workbook"; a "Book" stream is read too when it holds BIFF8
    // (an Excel 5 "Book" does not, and is refused below).
    auto named = [&](std::string_view name) {
        return std::find_if(entries.begin(), entries.end(), [&](const CompoundEntry& e) {
            // Only streams count, not storages, and names are compared ignoring ASCII case.
            return !e.storage && SameTextAscii(e.name, name);
        });
    };
    auto workbook = named("Workbook");
    if (workbook == entries.end())
        workbook = named("Book");
    if (workbook == entries.end()) {
        m_lastError = "no BIFF8 workbook stream";
        return xlsNoWorkbook;
    }
    // The workbook stream is taken out of the container so that saving, which writes a fresh
    // Workbook stream, does not also copy the old one.
    std::string stream = std::move(workbook->data);
    entries.erase(workbook);
    try {
        readWorkbookStream(stream, *book);
    } catch (const UnsupportedError& e) {
        m_lastError = e.what();
        return xlsNoWorkbook;
    } catch (const std::exception& e) {
        m_lastError = e.what();
        return xlsCorrupt;
    }
    adopt(std::move(book));
    return xlsOpenOk;
}

void TXLSWorkbook::adopt(std::unique_ptr<XLSBook> book)
{
    // The previous book is destroyed together with its worksheets, so IXLSWorksheet pointers
    // obtained from it are no longer valid.
    m_book = std::move(book);
    for (auto& sheet : m_book->sheets)
        sheet->api = std::make_unique<IXLSWorksheet>(*this, *sheet);
}

int TXLSWorkbook::SheetCount() const { return m_book ? static_cast<int>(m_book->sheets.size()) : 0; }

IXLSWorksheet* TXLSWorkbook::WorkSheets(int index1)
{
    // index1 is 1-based.
    if (index1 < 1 || index1 > SheetCount())
        return nullptr;
    return m_book->sheets[static_cast<std::size_t>(index1 - 1)]->api.get();
}

namespace {

// The compound document of a workbook, its Workbook stream first.
CompoundDocument documentOf(XLSBook& book)
{
    // The stream is always named "Workbook", even when it was read from "Book"; every other entry
    // is copied unchanged.
    CompoundDocument document;
    document.rootClassId = book.container.rootClassId;
    CompoundEntry stream;
    stream.name = "Workbook";
    stream.data = writeWorkbookStream(book);
    document.entries.push_back(std::move(stream));
    for (const CompoundEntry& e : book.container.entries)
        document.entries.push_back(e);
    return document;
}

} // namespace

std::string TXLSWorkbook::SaveToMemory()
{
    if (!m_book)
        throw std::runtime_error("the workbook is empty: nothing to save");
    return writeCompoundDocument(documentOf(*m_book));
}

void TXLSWorkbook::SaveAs(const std::string& path)
{
    const std::string failure = "cannot save the workbook as " + path;
    // A failure of the system carries its error code (std::system_error), so that
    // callers can tell a full disk from a missing folder.
    const auto systemFailure = [&failure](int code) {
        return std::system_error(code, std::generic_category(), failure);
    };
    // Any failure while building the document is reported with the target path, before any file is
    // created.
    CompoundDocument document;
    try {
        if (!m_book)
            throw std::runtime_error("the workbook is empty: nothing to save");
        document = documentOf(*m_book);
    } catch (const std::exception& e) {
        throw std::runtime_error(failure + ": " + e.what());
    }
    // The document goes straight into a temporary file beside the target, which then
    // replaces the target: a failed save leaves an earlier file as it was.
    std::string temp;
    std::FILE* file = FileSystem::CreateFileBeside(path, temp);
    if (!file)
        throw systemFailure(errno);
    int errorCode = 0;
    std::string error;
    // errno is cleared first, so an exception with errno still 0 is known to come from something
    // other than the system; its message is kept instead.
    errno = 0;
    try {
        writeCompoundDocument(document, file);
    } catch (const std::exception& e) {
        errorCode = errno;
        if (errorCode == 0)
            error = e.what();
    }
    // The file is closed even after a failed write, but a close error counts only when nothing
    // failed earlier.
    if (std::fclose(file) != 0 && errorCode == 0 && error.empty())
        errorCode = errno;
    // The temporary file replaces the target only after a complete write and close; a nonzero
    // result is a system error code.
    if (errorCode == 0 && error.empty())
        errorCode = FileSystem::PutInPlace(temp, path);
    // On any failure the temporary file is removed. A system error code, when present, is thrown
    // in preference to a message.
    if (errorCode != 0 || !error.empty()) {
        FileSystem::RemoveFile(temp);
        if (errorCode != 0)
            throw systemFailure(errorCode);
        throw std::runtime_error(failure + ": " + error);
    }
}
