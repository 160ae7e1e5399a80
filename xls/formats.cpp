// Cell formats: cloning an XF with one attribute changed, fonts for bold, and the colour
// palette. XFs and fonts are only ever appended, never changed in place, since other
// cells, rows, columns and styles refer to them by index.

#include <limits>

#include "xls/xls_book.h"

namespace xls {

// Fifty-six 24-bit RGB values, one for each palette index from 8 to 63, the range paletteIndexFor
// maps entries onto.
const std::array<std::uint32_t, 56> kDefaultPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

namespace {

constexpr std::uint8_t kUsedFont = 0x08;
constexpr std::uint8_t kUsedAlignment = 0x10;
constexpr std::uint8_t kUsedBorder = 0x20;
constexpr std::uint8_t kUsedFill = 0x40;
constexpr std::uint8_t kUsedProtection = 0x80;
// Colour given to a border edge that gets a line but holds no colour in 8 to 63.
constexpr std::uint8_t kBlack = 8;

using XfBytes = std::array<std::uint8_t, 20>;

// The font index an XF would use for `font` with its weight changed, appending a FONT
// record when no existing one matches.
std::uint16_t fontWithWeight(XLSBook& book, std::uint16_t ifnt, bool bold)
{
    std::size_t record = book.fontIndexToRecord(ifnt);
    if (record >= book.fonts.size())
        record = 0;
    if (book.fonts.empty())
        throw std::runtime_error("the workbook has no fonts");
    std::string font = book.fonts[record];
    // The copy differs only in bit 0 of the word at offset 2, which follows bold, and in the word
    // at offset 6, set to 700 or 400.
    std::uint16_t grbit = get16(font.data() + 2);
    put16(font.data() + 2, bold ? (grbit | 1) : (grbit & ~1));
    put16(font.data() + 6, bold ? 700 : 400);
    // A byte-identical existing record is reused, so asking twice for the same bold font adds one
    // record at most.
    std::size_t found = book.fonts.size();
    for (std::size_t i = 0; i < book.fonts.size(); ++i)
        if (book.fonts[i] == font) {
            found = i;
            break;
        }
    if (found == book.fonts.size()) {
        if (book.fonts.size() >= kMaxFonts)
            throw std::runtime_error("too many fonts in the workbook");
        book.fonts.push_back(font);
    }
    // Record numbers map to font indexes with 4 skipped: records 0 to 3 keep their number, record
    // 4 becomes index 5 and record 10 becomes index 11.
    return static_cast<std::uint16_t>(found < 4 ? found : found + 1);
}

std::uint32_t dword(const XfBytes& xf, int offset) { return get32(xf.data() + offset); }
void setDword(XfBytes& xf, int offset, std::uint32_t v) { put32(xf.data() + offset, v); }

// Sets one border edge (0 left, 1 right, 2 top, 3 bottom) to a line style, giving it the
// default colour when it had none.
void setEdge(XfBytes& xf, int edge, std::uint32_t style)
{
    // Edge n's style is the nibble at bit 4n of the dword at offset 10. Colours are 7-bit fields:
    // left and right at bits 16 and 23 of that dword, top and bottom at bits 0 and 7 of the dword
    // at 14.
    std::uint32_t a = dword(xf, 10);
    std::uint32_t b = dword(xf, 14);
    a = (a & ~(0xFu << (4 * edge))) | ((style & 0xF) << (4 * edge));
    auto colour = [&](std::uint32_t& word, int shift) {
        std::uint32_t icv = (word >> shift) & 0x7F;
        // Style 0 clears the colour; otherwise a colour in 8 to 63 is kept and any other becomes
        // kBlack, so a top edge set to style 2 with colour 0 gets colour 8.
        std::uint32_t want = style == 0 ? 0 : (icv >= 8 && icv < 64 ? icv : kBlack);
        word = (word & ~(0x7Fu << shift)) | (want << shift);
    };
    switch (edge) {
    case 0: colour(a, 16); break;
    case 1: colour(a, 23); break;
    case 2: colour(b, 0); break;
    default: colour(b, 7); break;
    }
    setDword(xf, 10, a);
    setDword(xf, 14, b);
}

// True when any font's word at offset 4, or any of the seven 7-bit colour fields of any XF, equals
// index; fonts under 6 bytes are skipped.
bool colourReferenced(const XLSBook& book, std::uint8_t index)
{
    for (const std::string& font : book.fonts)
        if (font.size() >= 6 && get16(font.data() + 4) == index)
            return true;
    for (const XfBytes& xf : book.xfs) {
        std::uint32_t a = dword(xf, 10), b = dword(xf, 14);
        std::uint16_t c = get16(xf.data() + 18);
        std::uint32_t used[] = {(a >> 16) & 0x7F, (a >> 23) & 0x7F, b & 0x7F,        (b >> 7) & 0x7F,
                                (b >> 14) & 0x7F, c & 0x7Fu,        (c >> 7) & 0x7Fu};
        for (std::uint32_t u : used)
            if (u == index)
                return true;
    }
    return false;
}

} // namespace

// Tries three ways: an entry already holding the colour, else the highest index from 63 down that
// colourReferenced finds unused, which is overwritten and marks the palette changed, else the
// nearest entry by squared RGB distance. E.g. a new colour with index 63 unused sets palette[55]
// and returns 63.
std::uint8_t paletteIndexFor(XLSBook& book, std::uint32_t rgb)
{
    rgb &= 0xFFFFFF;
    for (std::size_t i = 0; i < book.palette.size(); ++i)
        if (book.palette[i] == rgb)
            return static_cast<std::uint8_t>(i + 8);
    for (int index = 63; index >= 8; --index) {
        if (!colourReferenced(book, static_cast<std::uint8_t>(index))) {
            book.palette[index - 8] = rgb;
            book.paletteChanged = true;
            return static_cast<std::uint8_t>(index);
        }
    }
    // Every slot is in use: the nearest colour.
    long best = std::numeric_limits<long>::max();
    std::uint8_t bestIndex = 8;
    for (std::size_t i = 0; i < book.palette.size(); ++i) {
        long dr = long((book.palette[i] >> 16) & 0xFF) - long((rgb >> 16) & 0xFF);
        long dg = long((book.palette[i] >> 8) & 0xFF) - long((rgb >> 8) & 0xFF);
        long db = long(book.palette[i] & 0xFF) - long(rgb & 0xFF);
        // Squared distance is enough for comparing, and the strict test keeps the lowest index on
        // a tie.
        long d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            bestIndex = static_cast<std::uint8_t>(i + 8);
        }
    }
    return bestIndex;
}

// Returns the index of an XF equal to xfs[xfIndex] with one change applied, appending it only when
// no equal XF exists; the source XF is never altered. Lookups go through a direct-mapped memo,
// then derivedXf, then xfIndex, and results are stored in the first two.
std::uint16_t deriveXf(XLSBook& book, std::uint16_t xfIndex, XfChange change, std::uint32_t arg)
{
    // An out-of-range index falls back to XF 15 when the book has more than 15 XFs, else to XF 0.
    if (xfIndex >= book.xfs.size())
        xfIndex = book.xfs.size() > 15 ? 15 : 0;
    std::pair<std::uint32_t, std::uint64_t> key{xfIndex, (std::uint64_t(change) << 32) | arg};
    // Each slot holds the last result hashed there and is overwritten on collision; the full key
    // is compared, so a collision only costs the map lookup.
    auto& memo = book.derivedXfMemo[(key.first * 31u +
                                     static_cast<std::uint32_t>(key.second * 0x9E3779B97F4A7C15u >> 40)) %
                                    book.derivedXfMemo.size()];
    if (memo.xf == key.first && memo.change == key.second)
        return memo.result;
    if (auto it = book.derivedXf.find(key); it != book.derivedXf.end()) {
        memo = {key.first, key.second, it->second};
        return it->second;
    }

    XfBytes xf = book.xfs[xfIndex];
    switch (change) {
    case XfChange::Bold:
    case XfChange::NotBold:
        put16(xf.data(), fontWithWeight(book, get16(xf.data()), change == XfChange::Bold));
        xf[9] |= kUsedFont;
        break;
    case XfChange::Wrap:
        xf[6] |= 0x08;
        xf[9] |= kUsedAlignment;
        break;
    case XfChange::NoWrap:
        xf[6] &= ~0x08;
        xf[9] |= kUsedAlignment;
        break;
    case XfChange::Hidden:
        xf[4] |= 0x02;
        xf[9] |= kUsedProtection;
        break;
    case XfChange::NotHidden:
        xf[4] &= ~0x02;
        xf[9] |= kUsedProtection;
        break;
    case XfChange::Fill: {
        std::uint32_t b = dword(xf, 14);
        // Six bits from bit 26 of the dword at 14 become 1; the word at 18 gets arg's low 7 bits
        // in bits 0-6 and 65 in bits 7-13, keeping bits 14-15.
        b = (b & ~(0x3Fu << 26)) | (1u << 26);
        setDword(xf, 14, b);
        std::uint16_t c = static_cast<std::uint16_t>((arg & 0x7F) | (65u << 7) |
                                                     (get16(xf.data() + 18) & 0xC000));
        put16(xf.data() + 18, c);
        xf[9] |= kUsedFill;
        break;
    }
    case XfChange::Border:
        // arg: bits 0-3 the edges (left, right, top, bottom), bits 4-7 the line style.
        for (int edge = 0; edge < 4; ++edge)
            if (arg & (1u << edge))
                setEdge(xf, edge, (arg >> 4) & 0xF);
        xf[9] |= kUsedBorder;
        break;
    }

    std::uint16_t result;
    if (auto it = book.xfIndex.find(xf); it != book.xfIndex.end()) {
        result = it->second;
    } else {
        if (book.xfs.size() >= kMaxXfs)
            throw std::runtime_error("too many cell formats in the workbook (at most 4000)");
        result = static_cast<std::uint16_t>(book.xfs.size());
        book.xfs.push_back(xf);
        book.xfIndex.emplace(xf, result);
    }
    book.derivedXf.emplace(key, result);
    memo = {key.first, key.second, result};
    return result;
}

} // namespace xls
