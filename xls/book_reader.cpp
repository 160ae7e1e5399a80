// Reading a BIFF8 workbook stream into an XLSBook.

#include <algorithm>

#include "xls/formula.h"
#include "xls/xls_book.h"

namespace xls {
namespace {

// Record ids of the BIFF8 records this reader looks at; all other records are kept as they are.
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kPalette = 0x0092;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kExtSst = 0x00FF;
constexpr std::uint16_t kIndex = 0x020B;
constexpr std::uint16_t kDbCell = 0x00D7;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kColInfo = 0x007D;
constexpr std::uint16_t kWindow2 = 0x023E;
constexpr std::uint16_t kRow = 0x0208;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kMulBlank = 0x00BE;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kRString = 0x00D6;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kShrFmla = 0x04BC;
constexpr std::uint16_t kArray = 0x0221;
constexpr std::uint16_t kTable = 0x0236;

// Upper limits on the sheet and shared-string counts, checked before either is stored.
constexpr std::size_t kMaxSheets = 4096;
constexpr std::size_t kMaxStrings = 1000000;

// The ids that belong to a sheet's cell table. DBCELL is listed too, but SheetReader::read drops
// it before this test.
bool isCellTableRecord(std::uint16_t id)
{
    switch (id) {
    case kRow:
    case kBlank:
    case kMulBlank:
    case kNumber:
    case kRk:
    case kMulRk:
    case kLabelSst:
    case kLabel:
    case kRString:
    case kBoolErr:
    case kFormula:
    case kString:
    case kShrFmla:
    case kArray:
    case kTable:
    case kDbCell: return true;
    default: return false;
    }
}

// Reads a substream from its BOF to the matching EOF (embedded substreams included).
// Returns the records and sets `end` to the position after the EOF.
std::vector<Record> readSubstream(std::string_view stream, std::size_t begin, std::size_t& end)
{
    // The first record must be a BOF, each nested BOF adds a level up to 8, and the EOF that
    // brings the level back to 0 ends the substream, so the EOFs of embedded charts do not end it
    // early.
    std::vector<Record> records;
    std::size_t pos = begin;
    int depth = 0;
    while (true) {
        // Fewer than 4 bytes left means the stream ended before the matching EOF.
        if (stream.size() - pos < 4)
            throw CorruptError("substream without EOF");
        if (records.empty() && get16(stream.data() + pos) != kBof)
            throw CorruptError("substream does not start with BOF");
        const std::uint16_t id = readRecord(stream, pos, stream.size(), records);
        if (id == kBof) {
            if (++depth > 8)
                throw CorruptError("substreams nested too deeply");
        } else if (id == kEof) {
            if (--depth == 0)
                break;
        }
    }
    end = pos;
    return records;
}

// Walks the data of a record and its CONTINUE pieces for the SST and STRING records.
class PieceReader {
public:
    // Reads the pieces from recordPieces one after another; m_index is the current piece and m_pos
    // the offset inside it.
    explicit PieceReader(std::vector<std::string_view> pieces) : m_pieces(std::move(pieces)) { }

    bool atPieceEnd() const { return m_pos >= m_pieces[m_index].size(); }
    bool nextPiece()
    {
        if (m_index + 1 >= m_pieces.size())
            return false;
        ++m_index;
        m_pos = 0;
        return true;
    }
    // Fixed fields never cross a piece; a new string may start a new piece.
    void skipToData()
    {
        // Called before each string: when the current piece is used up, the next string starts at
        // the beginning of the next piece.
        if (atPieceEnd() && !nextPiece())
            throw CorruptError("string table ends early");
    }
    std::uint8_t u8()
    {
        need(1);
        return static_cast<std::uint8_t>(m_pieces[m_index][m_pos++]);
    }
    std::uint16_t u16()
    {
        need(2);
        auto v = get16(m_pieces[m_index].data() + m_pos);
        m_pos += 2;
        return v;
    }
    std::uint32_t u32()
    {
        need(4);
        auto v = get32(m_pieces[m_index].data() + m_pos);
        m_pos += 4;
        return v;
    }

    // Characters that may continue in the next pieces, each piece starting with a fresh
    // option byte.
    std::u16string chars(std::size_t count, bool highByte)
    {
        std::u16string out;
        out.reserve(std::min<std::size_t>(count, 65536));
        while (count > 0) {
            if (atPieceEnd()) {
                if (!nextPiece())
                    throw CorruptError("string runs past its record");
                highByte = u8() & 0x01;
                continue;
            }
            std::string_view piece = m_pieces[m_index];
            std::size_t avail = piece.size() - m_pos;
            std::size_t n = std::min(count, highByte ? avail / 2 : avail);
            // A piece with only one byte left for 2-byte characters cannot take even one
            // character, so it is rejected rather than looping.
            if (n == 0)
                throw CorruptError("a character is split across records");
            for (std::size_t i = 0; i < n; ++i) {
                if (highByte)
                    out.push_back(static_cast<char16_t>(get16(piece.data() + m_pos + 2 * i)));
                else
                    out.push_back(static_cast<unsigned char>(piece[m_pos + i]));
            }
            m_pos += highByte ? 2 * n : n;
            count -= n;
        }
        return out;
    }
    // Raw bytes that may continue in the next pieces without option bytes.
    std::string raw(std::size_t count)
    {
        std::string out;
        while (count > 0) {
            if (atPieceEnd() && !nextPiece())
                throw CorruptError("string data runs past its record");
            std::size_t n = std::min(count, m_pieces[m_index].size() - m_pos);
            out.append(m_pieces[m_index].substr(m_pos, n));
            m_pos += n;
            count -= n;
        }
        return out;
    }

private:
    void need(std::size_t n) const
    {
        // Unlike chars and raw, the fixed fields must fit in the current piece.
        if (m_pieces[m_index].size() - m_pos < n)
            throw CorruptError("string table field split or truncated");
    }
    std::vector<std::string_view> m_pieces;
    std::size_t m_index = 0;
    std::size_t m_pos = 0;
};

// Reads every SST string into book.strings in order, so a LABELSST index is a position in that
// list.
void readSst(const Record& record, XLSBook& book)
{
    PieceReader in(recordPieces(record));
    in.u32(); // total references, recomputed when saving
    // unique is the number of strings that follow, and it sizes the loop and the reservation.
    std::uint32_t unique = in.u32();
    std::size_t totalSize = record.data.size() + record.continues.size();
    // Every string takes at least three bytes: a count beyond that is a lie.
    if (unique > kMaxStrings || unique > totalSize / 3)
        throw CorruptError("implausible shared string count");
    book.strings.reserve(unique);
    for (std::uint32_t i = 0; i < unique; ++i) {
        // Each string is count (2 bytes), flags (1 byte), optional run count and block size, the
        // characters, then the runs and the block.
        in.skipToData();
        std::size_t count = in.u16();
        std::uint8_t flags = in.u8();
        std::size_t runs = (flags & 0x08) ? in.u16() : 0;
        std::size_t ext = (flags & 0x04) ? in.u32() : 0;
        // A block size larger than the whole record cannot be real and is rejected before raw()
        // tries to read it.
        if (ext > totalSize)
            throw CorruptError("implausible phonetic block");
        SharedString s;
        s.text = utf16ToUtf8(in.chars(count, flags & 0x01));
        s.runs = in.raw(runs * 4);
        s.phonetic = in.raw(ext);
        // Only strings without runs or phonetic data go into the plain-string index kept by the
        // book.
        const bool plain = s.runs.empty() && s.phonetic.empty();
        book.strings.push_back(std::move(s));
        if (plain)
            book.indexPlainString(static_cast<std::uint32_t>(book.strings.size() - 1));
    }
}

// The STRING record after a text-result FORMULA: a 2-byte count, a flags byte, then characters
// that may run into CONTINUE pieces.
std::string readStringRecord(const Record& record)
{
    PieceReader in(recordPieces(record));
    std::size_t count = in.u16();
    std::uint8_t flags = in.u8();
    return utf16ToUtf8(in.chars(count, flags & 0x01));
}

// Bit 0x02 means a 30-bit signed integer: (50 << 2) | 2 gives 50. Otherwise the top 30 bits are
// the high bits of a double: 0x3FF00000 gives 1.0. Bit 0x01 then divides by 100: (1234 << 2) | 3
// gives 12.34.
double decodeRk(std::uint32_t rk)
{
    double v;
    if (rk & 0x02) {
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 0x01) ? v / 100 : v;
}

class SheetReader {
public:
    SheetReader(XLSBook& book, XLSSheet& sheet) : m_book(book), m_sheet(sheet) { }

    // Sorts a sheet's records into before (up to and including DIMENSIONS), the cells, and after
    // (what follows the cell table), moving each record out of records.
    void read(std::vector<Record>& records)
    {
        enum class Phase { Before, Table, After } phase = Phase::Before;
        bool sawDimensions = false;
        int depth = 0;
        for (Record& r : records) {
            // The front record is the sheet's own BOF, so any other BOF starts an embedded
            // substream; depth counts it down to its own EOF, and its records are kept in order in
            // before or after.
            if (depth > 0 || (r.id == kBof && &r != &records.front())) {
                // An embedded substream (a chart): kept whole where it stands.
                if (r.id == kBof)
                    ++depth;
                else if (r.id == kEof)
                    --depth;
                (phase == Phase::Before ? m_sheet.before : m_sheet.after).push_back(std::move(r));
                if (phase == Phase::Table)
                    phase = Phase::After;
                continue;
            }
            // INDEX and DBCELL records are dropped and kept in neither list.
            if (r.id == kIndex || r.id == kDbCell)
                continue;
            // The first DIMENSIONS ends before and marks where the cell table stands; any later
            // DIMENSIONS is dropped.
            if (r.id == kDimensions && !sawDimensions) {
                sawDimensions = true;
                m_sheet.before.push_back(std::move(r));
                phase = Phase::Table;
                continue;
            }
            if (r.id == kDimensions)
                continue;
            // Cell records are read into rows instead of being kept as records; the first one also
            // starts the table when no DIMENSIONS came before it.
            if (isCellTableRecord(r.id)) {
                if (phase == Phase::Before)
                    phase = Phase::Table;
                cellRecord(r);
                continue;
            }
            // A COLINFO's column formats are noted, and the record itself is still kept below.
            if (r.id == kColInfo)
                colInfo(r);
            // Any record outside the cell table ends the link that lets STRING, SHRFMLA, ARRAY and
            // TABLE attach to the formula before them.
            m_lastFormula = nullptr;
            if (phase == Phase::Before) {
                m_sheet.before.push_back(std::move(r));
            } else {
                m_sheet.after.push_back(std::move(r));
                // Once the table has started, every other record lands in after, even if more cell
                // records follow it.
                phase = Phase::After;
            }
        }
        // Without a DIMENSIONS a zeroed 14-byte one is made. Records from the first WINDOW2 or EOF
        // in before onward are moved to the front of after, so for BOF, WSBOOL, WINDOW2, EOF,
        // before becomes BOF, WSBOOL, DIMENSIONS and after becomes WINDOW2, EOF.
        if (!sawDimensions) {
            // Place the cell table before the sheet's view records (or its EOF).
            auto split = std::find_if(m_sheet.before.begin(), m_sheet.before.end(),
                                      [](const Record& r) { return r.id == kWindow2 || r.id == kEof; });
            std::vector<Record> tail(std::make_move_iterator(split),
                                     std::make_move_iterator(m_sheet.before.end()));
            m_sheet.before.erase(split, m_sheet.before.end());
            Record dims;
            dims.id = kDimensions;
            dims.data.assign(14, '\0');
            m_sheet.before.push_back(std::move(dims));
            m_sheet.after.insert(m_sheet.after.begin(), std::make_move_iterator(tail.begin()),
                                 std::make_move_iterator(tail.end()));
        }
        if (m_sheet.after.empty() || m_sheet.after.back().id != kEof) {
            // If after is empty and before ends with the sheet's EOF, that EOF is moved over; any
            // other sheet whose after does not end with EOF is rejected.
            if (m_sheet.after.empty() && !m_sheet.before.empty() && m_sheet.before.back().id == kEof) {
                m_sheet.after.push_back(std::move(m_sheet.before.back()));
                m_sheet.before.pop_back();
            } else {
                throw CorruptError("sheet without EOF");
            }
        }
    }

private:
    std::uint16_t checkedXf(std::uint16_t xf) const
    {
        // An XF index past the book's XFs becomes the sheet's fallbackXf.
        return xf < m_book.xfs.size() ? xf : m_sheet.fallbackXf;
    }

    Cell& place(int row, int col, std::uint16_t xf)
    {
        // kMaxColumns bounds the column; rows are taken as they stand.
        if (col >= kMaxColumns)
            throw CorruptError("cell beyond column IV");
        RowData& data = m_sheet.rows[row];
        auto& cells = data.cells;
        Cell* cell;
        // Cells in a row stay sorted by column. A column past the last one is appended; otherwise
        // binary search finds its place, and a cell already at that column is reset to a fresh
        // Cell and reused, so the later record wins.
        if (cells.empty() || cells.back().col < col) {
            cells.emplace_back();
            cell = &cells.back();
        } else {
            auto it = std::lower_bound(cells.begin(), cells.end(), col,
                                       [](const Cell& c, int k) { return c.col < k; });
            if (it != cells.end() && it->col == col)
                *it = Cell{};
            else
                it = cells.emplace(it);
            cell = &*it;
        }
        cell->col = static_cast<std::uint16_t>(col);
        cell->xf = checkedXf(xf);
        return *cell;
    }

    void colInfo(const Record& r)
    {
        // COLINFO is first column (2 bytes), last column (2), width (2), XF (2), and more. Records
        // shorter than 10 bytes or with an XF past the book's XFs are ignored.
        if (r.data.size() < 10)
            return;
        int first = get16(r.data.data()), last = get16(r.data.data() + 2);
        std::uint16_t xf = get16(r.data.data() + 6);
        if (xf >= m_book.xfs.size())
            return;
        // The range is inclusive and cut at kMaxColumns - 1: first 2 and last 4 set columns 2, 3
        // and 4.
        for (int c = first; c <= std::min(last, kMaxColumns - 1); ++c)
            m_sheet.columnXf[c] = xf;
    }

    void cellRecord(const Record& r)
    {
        ByteReader in(r.data);
        // previous is the formula that came just before this record; m_lastFormula is cleared for
        // every cell record and set again only by a FORMULA or by an attached SHRFMLA, ARRAY or
        // TABLE.
        Formula* previous = m_lastFormula;
        m_lastFormula = nullptr;
        switch (r.id) {
        case kRow: {
            // Only the first 16 bytes of ROW are kept, and the row number is read from its first 2
            // bytes.
            in.need(16);
            RowData& row = m_sheet.rows[get16(r.data.data())];
            row.hasRecord = true;
            row.record = r.data.substr(0, 16);
            break;
        }
        case kBlank: {
            int row = in.u16(), col = in.u16();
            place(row, col, in.u16()).kind = CellKind::Blank;
            break;
        }
        case kNumber: {
            int row = in.u16(), col = in.u16();
            std::uint16_t xf = in.u16();
            double v = in.f64();
            Cell& c = place(row, col, xf);
            c.kind = CellKind::Number;
            c.number = v;
            break;
        }
        case kRk: {
            int row = in.u16(), col = in.u16();
            std::uint16_t xf = in.u16();
            double v = decodeRk(in.u32());
            Cell& c = place(row, col, xf);
            c.kind = CellKind::Number;
            c.number = v;
            break;
        }
        case kMulRk: {
            int row = in.u16(), first = in.u16();
            // MULRK is row, first column, 6 bytes (XF and RK) per cell, then a 2-byte last column,
            // so its size is 6 + 6n: 24 bytes hold 3 cells.
            if (r.data.size() < 6 || (r.data.size() - 6) % 6 != 0)
                throw CorruptError("MULRK of a wrong length");
            std::size_t n = (r.data.size() - 6) / 6;
            for (std::size_t i = 0; i < n; ++i) {
                std::uint16_t xf = in.u16();
                double v = decodeRk(in.u32());
                Cell& c = place(row, first + static_cast<int>(i), xf);
                c.kind = CellKind::Number;
                c.number = v;
            }
            break;
        }
        case kMulBlank: {
            int row = in.u16(), first = in.u16();
            // MULBLANK is row, first column, a 2-byte XF per cell, then the last column, so its
            // size is 6 + 2n: 12 bytes hold 3 cells.
            if (r.data.size() < 6 || r.data.size() % 2 != 0)
                throw CorruptError("MULBLANK of a wrong length");
            std::size_t n = (r.data.size() - 6) / 2;
            for (std::size_t i = 0; i < n; ++i)
                place(row, first + static_cast<int>(i), in.u16()).kind = CellKind::Blank;
            break;
        }
        case kLabelSst: {
            int row = in.u16(), col = in.u16();
            std::uint16_t xf = in.u16();
            std::uint32_t index = in.u32();
            // The index must name a string already read from the SST, since the globals, SST
            // included, are read before any sheet.
            if (index >= m_book.strings.size())
                throw CorruptError("shared string index out of range");
            Cell& c = place(row, col, xf);
            c.kind = CellKind::Text;
            c.text = index;
            break;
        }
        case kLabel:
        case kRString: {
            int row = in.u16(), col = in.u16();
            std::uint16_t xf = in.u16();
            std::size_t count = in.u16();
            std::uint8_t flags = in.u8();
            // RSTRING's formatting runs after the characters are not read.
            std::string text = readChars(in, count, flags & 0x01);
            Cell& c = place(row, col, xf);
            c.kind = CellKind::Text;
            // The text is interned into the book's string list, so the cell refers to a string
            // index just as a LABELSST cell does.
            c.text = m_book.internString(text);
            break;
        }
        case kBoolErr: {
            int row = in.u16(), col = in.u16();
            std::uint16_t xf = in.u16();
            std::uint8_t value = in.u8();
            std::uint8_t isError = in.u8();
            Cell& c = place(row, col, xf);
            c.kind = isError ? CellKind::Error : CellKind::Bool;
            c.code = value;
            break;
        }
        case kFormula: {
            int row = in.u16(), col = in.u16();
            std::uint16_t xf = in.u16();
            // FORMULA is row, column, XF, an 8-byte result, 2-byte flags, 4 skipped bytes, the
            // token length and tokens; whatever follows the tokens is kept in extra.
            std::string_view value = in.bytes(8);
            auto f = std::make_unique<Formula>();
            f->flags = in.u16();
            in.u32();
            std::size_t cce = in.u16();
            f->tokens = std::string(in.bytes(cce));
            f->extra = std::string(in.bytes(in.remaining()));
            // Bytes 6 and 7 both 0xFF mark a result that is not a number: byte 0 gives its kind
            // and byte 2 the bool or error code. A text result's string comes in the STRING record
            // after the formula.
            if (static_cast<std::uint8_t>(value[6]) == 0xFF && static_cast<std::uint8_t>(value[7]) == 0xFF) {
                switch (static_cast<std::uint8_t>(value[0])) {
                case 0: f->result = ResultKind::Text; break;
                case 1:
                    f->result = ResultKind::Bool;
                    f->code = static_cast<std::uint8_t>(value[2]);
                    break;
                case 2:
                    f->result = ResultKind::Error;
                    f->code = static_cast<std::uint8_t>(value[2]);
                    break;
                case 3: f->result = ResultKind::EmptyText; break;
                default: throw CorruptError("unknown formula result type");
                }
            } else {
                f->number = getDouble(value.data());
            }
            // Only when flag bit 0x0008 is clear are the tokens checked by decodeSum; when they
            // decode, the formula is marked as a sum and keeps the areas.
            if (!(f->flags & 0x0008)) {
                if (auto areas = decodeSum(f->tokens)) {
                    f->isSum = true;
                    f->areas = std::move(*areas);
                }
            }
            Cell& c = place(row, col, xf);
            c.kind = CellKind::Formula;
            c.formula = std::move(f);
            // The Formula lives behind a unique_ptr, so this pointer stays valid when the row's
            // cells vector moves its elements.
            m_lastFormula = c.formula.get();
            break;
        }
        case kShrFmla:
        case kArray:
        case kTable:
            // Kept with the formula they follow; a stray one is dropped.
            if (previous) {
                appendRaw(previous->attached, r);
                m_lastFormula = previous;
            }
            break;
        case kString:
            // A STRING is taken only for a formula whose result kind is text; any other STRING is
            // dropped.
            if (previous && previous->result == ResultKind::Text)
                previous->text = readStringRecord(r);
            break;
        default: break;
        }
    }

    XLSBook& m_book;
    XLSSheet& m_sheet;
    Formula* m_lastFormula = nullptr;
};

} // namespace

void readWorkbookStream(std::string_view stream, XLSBook& book)
{
    // The BOF's version field, at stream offset 4, must be 0x0600 for BIFF8.
    if (stream.size() < 8 || get16(stream.data()) != kBof)
        throw UnsupportedError("the workbook stream does not start with BOF");
    if (get16(stream.data() + 4) != 0x0600)
        throw UnsupportedError("not a BIFF8 workbook");
    std::size_t end = 0;
    // readSubstream sets end to the byte after the globals' EOF, where the sheet substreams may
    // begin.
    book.globals = readSubstream(stream, 0, end);
    // The globals BOF's type field, data offset 2, must be 0x0005.
    if (book.globals.front().data.size() < 4 || get16(book.globals.front().data.data() + 2) != 0x0005)
        throw UnsupportedError("the first substream is no workbook globals");

    struct Bound {
        std::size_t record;
        std::uint32_t position;
        std::uint8_t type;
        std::string name;
    };
    std::vector<Bound> bounds;
    bool hasPalette = false;
    // The palette starts as kDefaultPalette, and a PALETTE record overwrites its first entries;
    // entries past its size are not read.
    book.palette = kDefaultPalette;
    for (std::size_t i = 0; i < book.globals.size(); ++i) {
        const Record& r = book.globals[i];
        switch (r.id) {
        case kFilePass: throw UnsupportedError("the workbook is encrypted");
        case kFont:
            if (r.data.size() < 14)
                throw CorruptError("FONT too short");
            book.fonts.push_back(r.data);
            break;
        case kXf: {
            if (r.data.size() < 20)
                throw CorruptError("XF too short");
            std::array<std::uint8_t, 20> xf;
            std::memcpy(xf.data(), r.data.data(), 20);
            // xfIndex maps the 20 XF bytes to the XF's position in xfs.
            book.xfIndex.emplace(xf, static_cast<std::uint16_t>(book.xfs.size()));
            book.xfs.push_back(xf);
            break;
        }
        case kPalette: {
            if (hasPalette)
                throw CorruptError("more than one PALETTE");
            ByteReader in(r.data);
            std::size_t count = in.u16();
            for (std::size_t k = 0; k < count && k < book.palette.size(); ++k) {
                std::uint8_t red = in.u8(), green = in.u8(), blue = in.u8();
                in.u8();
                // Each entry is red, green, blue and an unused byte, packed as 0xRRGGBB: 0x12,
                // 0x34, 0x56 give 0x123456.
                book.palette[k] = (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | blue;
            }
            hasPalette = true;
            break;
        }
        case kSst:
            // book.strings is empty until the first SST fills it, which is how a second SST is
            // caught.
            if (!book.strings.empty())
                throw CorruptError("more than one SST");
            readSst(r, book);
            break;
        case kBoundSheet: {
            ByteReader in(r.data);
            Bound b;
            // record is the index among BOUNDSHEETs, not the record's place in globals; sheets are
            // sorted by it at the end.
            b.record = bounds.size(); // its place among the BOUNDSHEETs
            b.position = in.u32();
            in.u8();
            b.type = in.u8();
            b.name = readUnicodeString(in, true);
            bounds.push_back(std::move(b));
            // The check comes after the push, so the 4097th BOUNDSHEET is the one rejected.
            if (bounds.size() > kMaxSheets)
                throw CorruptError("too many sheets");
            break;
        }
        default: break;
        }
    }
    if (book.fonts.empty() || book.xfs.empty())
        throw CorruptError("the workbook has no fonts or no cell formats");
    book.hasPalette = hasPalette;
    // The counts as read from the file, kept apart from any fonts or XFs added later.
    book.originalFonts = book.fonts.size();
    book.originalXfs = book.xfs.size();

    // Substreams in file order; each must start where its BOUNDSHEET says.
    std::vector<std::size_t> order(bounds.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return bounds[a].position < bounds[b].position; });
    // previousEnd starts after the globals and is moved past each substream's EOF, so with globals
    // ending at 1000 and a sheet running from 1200 to 1500, a sheet at 1400 is rejected while one
    // at 1600 is read.
    std::size_t previousEnd = end;
    for (std::size_t i : order) {
        const Bound& b = bounds[i];
        if (b.position < previousEnd || b.position >= stream.size())
            throw CorruptError("a sheet offset points outside the stream or into another sheet");
        XLSSubstream sub;
        sub.boundSheet = b.record;
        sub.records = readSubstream(stream, b.position, previousEnd);
        const Record& bof = sub.records.front();
        // A worksheet needs BOUNDSHEET type 0 and a BOF of type 0x0010; any other substream is
        // kept only as its raw records.
        bool worksheet = b.type == 0 && bof.data.size() >= 4 && get16(bof.data.data() + 2) == 0x0010;
        if (worksheet) {
            auto sheet = std::make_unique<XLSSheet>();
            sheet->name = b.name;
            sheet->boundSheet = b.record;
            // The fallback is XF 15 when the book has more than 15 XFs, else XF 0.
            sheet->fallbackXf = static_cast<std::uint16_t>(book.xfs.size() > 15 ? 15 : 0);
            SheetReader(book, *sheet).read(sub.records);
            // SheetReader moved the records into the sheet's lists, so the emptied vector is
            // cleared; sub.sheet stays valid because the XLSSheet is held by a unique_ptr in
            // book.sheets.
            sub.records.clear();
            sub.sheet = sheet.get();
            book.sheets.push_back(std::move(sheet));
        }
        book.substreams.push_back(std::move(sub));
    }
    // Sheets in the order of their BOUNDSHEETs, which is the order the tabs show.
    std::sort(book.sheets.begin(), book.sheets.end(),
              [](const auto& a, const auto& b) { return a->boundSheet < b->boundSheet; });
}

} // namespace xls
