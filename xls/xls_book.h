#pragma once
// The parsed form of a workbook stream, shared by the reader, the writer and the
// public operations. Records the layer does not interpret are kept as read.
//
// Indexes inside this file are 0-based (BIFF's own), unlike the public API.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xls/biff.h"
#include "xls/compound_file.h"
#include "xls/xls_workbook.h"

namespace xls {

constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr std::size_t kMaxXfs = 4000; // cell formats a workbook may hold
constexpr std::size_t kMaxFonts = 510;
constexpr std::size_t kMaxCellText = 32767; // UTF-16 units in one cell

// One entry of the shared string table: plain text, or text with formatting runs
// and a phonetic block kept as read.
struct SharedString {
    std::string text;     // UTF-8
    std::string runs;     // raw FormatRun array (4 bytes each), usually empty
    std::string phonetic; // raw ExtRst, usually empty
};

// The plain entries of the shared string table by their text: open addressing over
// (hash, index) slots, so a lookup reads one slot and the one string it compares with.
class StringIndex {
public:
    static constexpr std::uint32_t npos = UINT32_MAX;
    static std::uint32_t hashOf(std::string_view text)
    {
        const std::size_t h = std::hash<std::string_view>{}(text);
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }
    // The index of the entry of `strings` that holds `text`, npos when none does.
    std::uint32_t find(std::string_view text, std::uint32_t hash,
                       const std::vector<SharedString>& strings) const
    {
        if (m_slots.empty())
            return npos;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.index == npos)
                return npos;
            if (slot.hash == hash && strings[slot.index].text == text)
                return slot.index;
        }
    }
    // Adds an entry whose text is not in the index yet.
    void insert(std::uint32_t hash, std::uint32_t index)
    {
        if (2 * (m_count + 1) > m_slots.size())
            rehash(m_slots.empty() ? 1024 : 2 * m_slots.size());
        place(hash, index);
        ++m_count;
    }
    std::size_t size() const { return m_count; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t index = npos;
    };
    void place(std::uint32_t hash, std::uint32_t index)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = hash & mask;
        while (m_slots[i].index != npos)
            i = (i + 1) & mask;
        m_slots[i] = Slot{hash, index};
    }
    void rehash(std::size_t size)
    {
        std::vector<Slot> old(size);
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.index != npos)
                place(slot.hash, slot.index);
    }
    std::vector<Slot> m_slots; // a power of two in size, at most half full
    std::size_t m_count = 0;
};

// A rectangle of cells, 0-based and inclusive.
struct Area {
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
};

enum class ResultKind : std::uint8_t { Number, Text, Bool, Error, EmptyText };

struct Formula {
    std::string tokens; // rgce
    std::string extra;  // rgcb
    std::uint16_t flags = 0;
    std::string attached; // raw SHRFMLA / ARRAY / TABLE records that followed, kept
    bool isSum = false;   // a SUM over `areas`, recomputed when saving
    std::vector<Area> areas;
    ResultKind result = ResultKind::Number;
    double number = 0;
    std::string text;      // a text result
    std::uint8_t code = 0; // a boolean or error result
};

enum class CellKind : std::uint8_t { Blank, Number, Text, Bool, Error, Formula };

struct Cell {
    std::uint16_t col = 0;
    std::uint16_t xf = 15;
    CellKind kind = CellKind::Blank;
    std::uint8_t code = 0;  // Bool / Error value
    std::uint32_t text = 0; // Text: index into XLSBook::strings
    double number = 0;      // Number
    std::unique_ptr<Formula> formula;
};

struct RowData {
    bool hasRecord = false;
    std::string record;      // the ROW record's 16 data bytes when hasRecord
    std::vector<Cell> cells; // ascending columns, no duplicates
};

} // namespace xls

struct XLSSheet {
    std::string name;
    std::size_t boundSheet = 0;       // its BOUNDSHEET: 0 for the first in the globals
    std::vector<xls::Record> before;  // BOF .. DIMENSIONS (INDEX dropped)
    std::vector<xls::Record> after;   // records behind the cell table .. EOF
    std::map<int, xls::RowData> rows; // by 0-based row
    // COLINFO formats by 0-based column; kNoColumnXf where a column has none.
    static constexpr std::uint16_t kNoColumnXf = 0xFFFF;
    std::array<std::uint16_t, xls::kMaxColumns> columnXf = noColumnXfs();
    std::uint16_t fallbackXf = 15; // the default cell format (XF 15)
    std::unique_ptr<IXLSWorksheet> api;

    xls::Cell* find(int row, int col);
    const xls::Cell* find(int row, int col) const;
    // The row's data, nullptr when the sheet has none; obtainRow creates it.
    xls::RowData* findRow(int row) const
    {
        if (m_hasCached && m_cached->first == row)
            return &m_cached->second;
        auto it = locateRow(row, false);
        return it == rows.end() ? nullptr : &it->second;
    }
    xls::RowData& obtainRow(int row)
    {
        if (m_hasCached && m_cached->first == row)
            return m_cached->second;
        return locateRow(row, true)->second;
    }
    // The cell at (row, col), created as a BLANK with the default format when absent.
    xls::Cell& obtain(int row, int col);
    void erase(int row, int col);
    std::uint16_t defaultXf(int row, int col) const;
    std::uint16_t defaultXf(const xls::RowData* row, int col) const; // row: nullptr when absent

private:
    static constexpr std::array<std::uint16_t, xls::kMaxColumns> noColumnXfs()
    {
        std::array<std::uint16_t, xls::kMaxColumns> a{};
        a.fill(kNoColumnXf);
        return a;
    }
    using RowMap = std::map<int, xls::RowData>;
    RowMap::iterator locateRow(int row, bool create) const;

    // The row of the latest lookup: reports write row after row, so most lookups ask
    // for it again or for the row after it. Map nodes stay put until erased, and
    // erase() forgets it.
    mutable RowMap::iterator m_cached{};
    mutable bool m_hasCached = false;
    // Cells of the row written before the current one: a new row usually gets as many.
    std::size_t m_widthHint = 0;
};

// A substream that is no worksheet (chart, macro sheet), or a worksheet, in file order.
struct XLSSubstream {
    std::size_t boundSheet = SIZE_MAX; // its BOUNDSHEET (0 for the first), SIZE_MAX when none
    std::vector<xls::Record> records;  // kept whole unless `sheet` is set
    XLSSheet* sheet = nullptr;
};

struct XLSBook {
    xls::CompoundDocument container;  // every stream but the workbook
    std::vector<xls::Record> globals; // the globals substream as read (SST kept for position)
    std::vector<std::unique_ptr<XLSSheet>> sheets;
    std::vector<XLSSubstream> substreams;

    // Formats.
    std::vector<std::string> fonts; // FONT data, record order (index 4 skipped in ifnt)
    std::size_t originalFonts = 0;
    std::vector<std::array<std::uint8_t, 20>> xfs;
    std::size_t originalXfs = 0;
    std::map<std::array<std::uint8_t, 20>, std::uint16_t> xfIndex;              // first XF with those bytes
    std::map<std::pair<std::uint32_t, std::uint64_t>, std::uint16_t> derivedXf; // (xf, change) -> xf
    // The latest answers of derivedXf, by a hash of the key: formatting a range asks for
    // the same few pairs cell after cell.
    struct DerivedXfMemo {
        std::uint32_t xf = UINT32_MAX;
        std::uint64_t change = 0;
        std::uint16_t result = 0;
    };
    std::array<DerivedXfMemo, 64> derivedXfMemo{};
    std::array<std::uint32_t, 56> palette{}; // 0x00RRGGBB of indexes 8..63
    bool hasPalette = false;
    bool paletteChanged = false;

    // Shared strings: the table as read plus every text written since; unused entries are
    // dropped when saving.
    std::vector<xls::SharedString> strings;
    xls::StringIndex plainStrings; // the first plain entry of each text

    std::uint32_t internString(std::string_view text);
    // Lists strings[index] among the plain strings unless an earlier entry has its text.
    void indexPlainString(std::uint32_t index);
    std::uint16_t fontIndexToRecord(std::uint16_t ifnt) const { return ifnt >= 5 ? ifnt - 1 : ifnt; }
};

namespace xls {

// Reads a workbook stream (BIFF8) into `book`. Throws CorruptError for damaged content
// and UnsupportedError for a stream this layer does not handle.
class UnsupportedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
void readWorkbookStream(std::string_view stream, XLSBook& book);

// The workbook stream of `book`, ready for the compound document.
std::string writeWorkbookStream(XLSBook& book);

// Formatting helpers (formats.cpp). Each returns the XF to use instead of `xf`.
enum class XfChange : std::uint8_t { Bold, NotBold, Wrap, NoWrap, Hidden, NotHidden, Fill, Border };
std::uint16_t deriveXf(XLSBook& book, std::uint16_t xf, XfChange change, std::uint32_t arg = 0);
// The palette index that shows `rgb` (0x00RRGGBB), taking a free slot when needed.
std::uint8_t paletteIndexFor(XLSBook& book, std::uint32_t rgb);
extern const std::array<std::uint32_t, 56> kDefaultPalette;

} // namespace xls
