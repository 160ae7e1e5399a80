#include "server_link/sql_table.h"

#include "records/ascii_text.h"
#include "server_link/huge_pages.h"

#include <simdjson.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Read4Hex(std::string_view s, std::size_t at, std::uint32_t& out)
{
    if (at + 4 > s.size())
        return false;
    out = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int h = HexValue(s[i]);
        if (h < 0)
            return false;
        out = out * 16 + static_cast<std::uint32_t>(h);
    }
    return true;
}

char* PutUtf8(char* out, std::uint32_t cp)
{
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Unescapes the content of a JSON string (without its quotes) into `out`, which has
// room for content.size() bytes (an unescaped text is never longer). Returns the
// length, or -1 for a malformed escape.
long Unescape(std::string_view s, char* out)
{
    char* start = out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '\\') {
            *out++ = c;
            continue;
        }
        if (++i >= s.size())
            return -1;
        switch (s[i]) {
        case '"': *out++ = '"'; break;
        case '\\': *out++ = '\\'; break;
        case '/': *out++ = '/'; break;
        case 'b': *out++ = '\b'; break;
        case 'f': *out++ = '\f'; break;
        case 'n': *out++ = '\n'; break;
        case 'r': *out++ = '\r'; break;
        case 't': *out++ = '\t'; break;
        case 'u': {
            std::uint32_t cp = 0;
            if (!Read4Hex(s, i + 1, cp))
                return -1;
            i += 4;
            if (cp >= 0xD800 && cp < 0xDC00) {
                std::uint32_t low = 0;
                if (i + 2 < s.size() && s[i + 1] == '\\' && s[i + 2] == 'u' && Read4Hex(s, i + 3, low) &&
                    low >= 0xDC00 && low < 0xE000) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                } else {
                    cp = 0xFFFD;
                }
            } else if (cp >= 0xDC00 && cp < 0xE000) {
                cp = 0xFFFD;
            }
            out = PutUtf8(out, cp);
            break;
        }
        default: return -1;
        }
    }
    return out - start;
}

simdjson::ondemand::parser& ThreadParser()
{
    thread_local simdjson::ondemand::parser parser;
    return parser;
}

} // namespace

// Builds the cells of a table while the answer is walked.
struct TableBuilder {
    TSQLTable& table;
    const char* base;
    const char* end;
    // The next backslash of the answer at or after the texts walked so far: found
    // with one fast scan, so texts without escapes are never read byte by byte.
    mutable const char* nextEscape;

    TableBuilder(TSQLTable& t, const std::string& json)
        : table(t), base(json.data()), end(json.data() + json.size()),
          nextEscape(static_cast<const char*>(std::memchr(json.data(), '\\', json.size())))
    {
    }

    TSQLTable::CellRef Ref(std::string_view text) const
    {
        return {static_cast<std::uint32_t>(text.data() - base), static_cast<std::uint32_t>(text.size())};
    }

    void EscapeFrom(const char* from) const
    {
        nextEscape = from < end ? static_cast<const char*>(
                                      std::memchr(from, '\\', static_cast<std::size_t>(end - from)))
                                : nullptr;
    }

    // A string's content, unescaped in place when it holds escapes (the unescaped
    // text is never longer, and the parser has already indexed the whole answer).
    // Texts are met in the order of the answer.
    [[gnu::always_inline]] TSQLTable::CellRef Text(std::string_view content) const
    {
        const char* first = content.data();
        const char* last = first + content.size();
        if (nextEscape && nextEscape < first)
            EscapeFrom(first);
        if (!nextEscape || nextEscape >= last)
            return Ref(content);
        char* at = const_cast<char*>(first);
        const long n = Unescape(content, at);
        if (n < 0)
            throw std::invalid_argument("bad JSON escape");
        EscapeFrom(last + 1);
        return {static_cast<std::uint32_t>(at - base), static_cast<std::uint32_t>(n)};
    }

    [[gnu::always_inline]] TSQLTable::CellRef Cell(simdjson::ondemand::value& value) const
    {
        const std::string_view token = TrimRight(value.raw_json_token());
        if (token.empty())
            throw std::invalid_argument("bad value");
        switch (token.front()) {
        case '"':
            if (token.size() < 2 || token.back() != '"')
                throw std::invalid_argument("bad string");
            return Text(token.substr(1, token.size() - 2));
        case 'n':
            if (token != "null")
                throw std::invalid_argument("bad null");
            return {0, TSQLTable::NullLength};
        case 't':
        case 'f':
            if (token != "true" && token != "false")
                throw std::invalid_argument("bad literal");
            return Ref(token);
        case '[':
        case '{': return Ref(TrimRight(simdjson::to_json_string(value).value()));
        default: return Ref(token);
        }
    }

    std::string Name(simdjson::ondemand::value& value) const
    {
        const TSQLTable::CellRef ref = Cell(value);
        if (ref.length == TSQLTable::NullLength || value.raw_json_token().front() != '"')
            throw std::invalid_argument("column name is no text");
        return std::string(base + ref.offset, ref.length);
    }
};

// A direct walk of either layout as the server writes it: flat values that are texts,
// numbers, null, true or false. Text without escapes is never copied, keys after the
// first row of the expanded layout are only skipped (rows are read by position), and
// escapes are undone only once the whole answer has been walked, so an answer this
// walk does not take is still intact for the general parser.
struct AnswerScanner {
    TSQLTable& table;
    const char* base;
    const char* p;
    const char* end;
    std::vector<std::size_t>& escaped; // cells whose text still holds escapes

    AnswerScanner(TSQLTable& t, const std::string& json, std::vector<std::size_t>& e)
        : table(t), base(json.data()), p(json.data()), end(json.data() + json.size()), escaped(e)
    {
    }

    [[gnu::always_inline]] void Blanks()
    {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    }

    // After a value inside a list: 1 when a comma follows (passed, with the blanks
    // after it), 0 when the list's closing character follows (passed), -1 otherwise.
    [[gnu::always_inline]] int NextInList(char close)
    {
        Blanks();
        if (p >= end)
            return -1;
        if (*p == ',') {
            ++p;
            Blanks();
            return 1;
        }
        if (*p != close)
            return -1;
        ++p;
        return 0;
    }

    // At an opening quote: moves past the closing one; the content is [first, p - 1).
    // Looks for a quote or a backslash a block of bytes at a time; the answer has
    // padding after its end, so a block may run past it.
    [[gnu::always_inline]] bool String(const char*& first, bool& hasEscape)
    {
        first = ++p;
        hasEscape = false;
        const char* q = first;
        for (;;) {
            if (q >= end)
                return false;
#ifdef __SSE2__
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                _mm_cmpeq_epi8(block, _mm_set1_epi8('"')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\\')))));
            if (hits == 0) {
                q += 16;
                continue;
            }
            const char* at = q + __builtin_ctz(hits);
#else
            constexpr std::uint64_t Ones = 0x0101010101010101ull;
            constexpr std::uint64_t Highs = 0x8080808080808080ull;
            std::uint64_t word;
            std::memcpy(&word, q, sizeof word);
            const std::uint64_t quotes = word ^ (Ones * '"');
            const std::uint64_t slashes = word ^ (Ones * '\\');
            const std::uint64_t hits = ((quotes - Ones) & ~quotes & Highs) |
                                       ((slashes - Ones) & ~slashes & Highs);
            if (hits == 0) {
                q += sizeof word;
                continue;
            }
            const char* at = q + (__builtin_ctzll(hits) >> 3);
#endif
            if (at >= end)
                return false;
            if (*at == '"') {
                p = at + 1;
                return true;
            }
            hasEscape = true;
            q = at + 2; // the escaped character is skipped
        }
    }

    // The key of a column as the first row wrote it, quotes and colon included:
    // later rows nearly always repeat it byte for byte.
    struct KeyText {
        std::uint64_t bytes[2] = {0, 0};
        std::uint64_t mask[2] = {0, 0};
        std::string text;
    };
    std::vector<KeyText> keys;

    void AddKey(std::string_view name)
    {
        KeyText k;
        k.text.reserve(name.size() + 3);
        k.text += '"';
        k.text += name;
        k.text += "\":";
        if (k.text.size() <= 16) {
            char bytes[16] = {};
            char mask[16] = {};
            std::memcpy(bytes, k.text.data(), k.text.size());
            std::memset(mask, 0xFF, k.text.size());
            std::memcpy(k.bytes, bytes, 16);
            std::memcpy(k.mask, mask, 16);
        }
        keys.push_back(std::move(k));
    }

    // Moves past the key of column `col` when the text at p is that key.
    [[gnu::always_inline]] bool SameKey(std::size_t col)
    {
        const KeyText& k = keys[col];
        const std::size_t n = k.text.size();
        if (static_cast<std::size_t>(end - p) < n)
            return false;
        if (n <= 16) {
            std::uint64_t w[2];
            std::memcpy(w, p, 16); // within the padding after the answer
            if ((((w[0] ^ k.bytes[0]) & k.mask[0]) | ((w[1] ^ k.bytes[1]) & k.mask[1])) != 0)
                return false;
        } else if (std::memcmp(p, k.text.data(), n) != 0) {
            return false;
        }
        p += n;
        return true;
    }

    [[gnu::always_inline]] static bool Delimiter(char c)
    {
        return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }

    // A cell made in one register (two 32-bit halves stored apart and read back as
    // one word would stall the store buffer on every cell).
    [[gnu::always_inline]] static TSQLTable::CellRef MakeCell(std::uint32_t offset, std::uint32_t length)
    {
        static_assert(sizeof(TSQLTable::CellRef) == sizeof(std::uint64_t));
        const std::uint64_t packed = std::endian::native == std::endian::little
                                         ? (static_cast<std::uint64_t>(length) << 32) | offset
                                         : (static_cast<std::uint64_t>(offset) << 32) | length;
        return std::bit_cast<TSQLTable::CellRef>(packed);
    }

    // A value other than a text; false for anything this walk leaves to the parser.
    [[gnu::always_inline]] bool Scalar(TSQLTable::CellRef& cell)
    {
        const char* first = p;
        const char c = *p;
        if (c == '-' || (c >= '0' && c <= '9')) {
            ++p;
            while (p < end && ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' || *p == '+' ||
                               *p == '-'))
                ++p;
        } else if (c == 'n' && end - p >= 4 && std::memcmp(p, "null", 4) == 0) {
            p += 4;
            cell = MakeCell(0, TSQLTable::NullLength);
            return p < end && Delimiter(*p);
        } else if (c == 't' && end - p >= 4 && std::memcmp(p, "true", 4) == 0) {
            p += 4;
        } else if (c == 'f' && end - p >= 5 && std::memcmp(p, "false", 5) == 0) {
            p += 5;
        } else {
            return false;
        }
        if (p >= end || !Delimiter(*p))
            return false;
        cell = MakeCell(static_cast<std::uint32_t>(first - base), static_cast<std::uint32_t>(p - first));
        return true;
    }

    // Undoes the escapes of the texts that hold them; false for a malformed one.
    bool UnescapeAll()
    {
        for (const std::size_t i : escaped) {
            TSQLTable::CellRef& cell = table.m_cells[i];
            char* at = const_cast<char*>(base) + cell.offset;
            const long n = Unescape(std::string_view(at, cell.length), at);
            if (n < 0)
                return false;
            cell.length = static_cast<std::uint32_t>(n);
        }
        return true;
    }

    // A value of the values array or of an expanded row, as a cell.
    [[gnu::always_inline]] bool Value(TSQLTable::CellRef& cell, bool& hasEscape)
    {
        hasEscape = false;
        if (*p != '"')
            return Scalar(cell);
        const char* text = nullptr;
        if (!String(text, hasEscape))
            return false;
        cell = MakeCell(static_cast<std::uint32_t>(text - base), static_cast<std::uint32_t>(p - 1 - text));
        return true;
    }

    // A data cell of either layout at p: kept in the table, its text noted for
    // UnescapeAll when it holds escapes; or, for a column the first row lacked,
    // only passed over.
    [[gnu::always_inline]] bool DataCell(bool keep)
    {
        TSQLTable::CellRef cell{};
        bool hasEscape = false;
        if (!Value(cell, hasEscape))
            return false;
        if (keep) {
            if (hasEscape)
                escaped.push_back(table.m_cells.size());
            table.m_cells.push_back(cell);
        }
        return true;
    }

    // A count: plain decimal digits only.
    bool Count(std::int64_t& out)
    {
        const char* first = p;
        out = 0;
        while (p < end && *p >= '0' && *p <= '9' && p - first < 15)
            out = out * 10 + (*p++ - '0');
        return p > first && p < end && Delimiter(*p);
    }

    [[gnu::always_inline]] int RunNotExpanded()
    {
        if (simdjson::validate_utf8(base, static_cast<std::size_t>(end - base)) == false)
            return -1;
        Blanks();
        if (p >= end || *p != '{')
            return -1;
        ++p;
        Blanks();
        std::int64_t fieldCount = -1;
        std::int64_t rowCount = -1;
        bool haveValues = false;
        if (p < end && *p == '}')
            return -1;
        for (;;) {
            if (p >= end || *p != '"')
                return -1;
            const char* key = nullptr;
            bool keyEscape = false;
            if (!String(key, keyEscape) || keyEscape)
                return -1;
            const std::string_view name(key, static_cast<std::size_t>(p - 1 - key));
            Blanks();
            if (p >= end || *p != ':')
                return -1;
            ++p;
            Blanks();
            if (p >= end)
                return -1;
            if (SameTextAscii(name, "fieldCount")) {
                if (fieldCount >= 0 || !Count(fieldCount))
                    return -1;
            } else if (SameTextAscii(name, "rowCount")) {
                if (rowCount >= 0 || !Count(rowCount))
                    return -1;
            } else if (SameTextAscii(name, "values")) {
                if (haveValues || fieldCount < 0 || fieldCount > 1000000 || *p != '[')
                    return -1;
                haveValues = true;
                ++p;
                table.ReserveValues(rowCount, fieldCount);
                Blanks();
                std::int64_t index = 0;
                if (p < end && *p == ']') {
                    ++p;
                } else {
                    for (;;) {
                        if (p >= end)
                            return -1;
                        if (index < fieldCount) {
                            // a column name: a text without escapes
                            TSQLTable::CellRef cell{};
                            bool hasEscape = false;
                            if (*p != '"' || !Value(cell, hasEscape) || hasEscape)
                                return -1;
                            table.m_names.emplace_back(base + cell.offset, cell.length);
                        } else if (!DataCell(true)) {
                            return -1;
                        }
                        ++index;
                        const int next = NextInList(']');
                        if (next < 0)
                            return -1;
                        if (next > 0)
                            continue;
                        break;
                    }
                }
            } else {
                return -1;
            }
            const int next = NextInList('}');
            if (next < 0)
                return -1;
            if (next > 0)
                continue;
            break;
        }
        Blanks();
        if (p != end)
            return -1;
        if (fieldCount < 0 || fieldCount > 1000000)
            return -1;
        if (!table.SettleValues(fieldCount, rowCount, haveValues))
            return 0;
        // the counts agree: now the texts with escapes are undone in place (an
        // empty table has dropped its cells)
        if (fieldCount != 0 && !UnescapeAll())
            return 0;
        return 1;
    }

    [[gnu::always_inline]] int RunExpanded()
    {
        if (simdjson::validate_utf8(base, static_cast<std::size_t>(end - base)) == false)
            return -1;
        Blanks();
        if (p >= end || *p != '[')
            return -1;
        ++p;
        Blanks();
        std::size_t fields = 0;
        int row = 0;
        if (p < end && *p == ']') {
            ++p;
        } else {
            for (;;) {
                if (p >= end || *p != '{')
                    return -1;
                const char* rowOpen = p++;
                Blanks();
                const std::size_t rowStart = table.m_cells.size();
                std::size_t col = 0;
                if (p < end && *p == '}') {
                    ++p;
                } else {
                    for (;;) {
                        if (row != 0 && col < fields && SameKey(col)) {
                            // the key of the first row at the same place
                        } else {
                            if (p >= end || *p != '"')
                                return -1;
                            const char* key = nullptr;
                            bool keyEscape = false;
                            if (!String(key, keyEscape))
                                return -1;
                            if (row == 0) {
                                if (keyEscape)
                                    return -1;
                                const std::string_view name(key, static_cast<std::size_t>(p - 1 - key));
                                table.m_names.emplace_back(name);
                                AddKey(name);
                            }
                            Blanks();
                            if (p >= end || *p != ':')
                                return -1;
                            ++p;
                        }
                        Blanks();
                        if (p >= end)
                            return -1;
                        if (!DataCell(row == 0 || col < fields))
                            return -1;
                        ++col;
                        const int next = NextInList('}');
                        if (next < 0)
                            return -1;
                        if (next > 0)
                            continue;
                        break;
                    }
                }
                if (row == 0) {
                    fields = col;
                    if (fields == 0)
                        return -1;
                } else {
                    if (row == 1) {
                        // reserve the whole table from the length of this row
                        const auto stride = static_cast<std::size_t>(p - rowOpen);
                        table.m_cells.reserve((static_cast<std::size_t>(end - base) / stride + 2) * fields);
                    }
                    table.PadRow(rowStart, fields);
                }
                ++row;
                const int next = NextInList(']');
                if (next < 0)
                    return -1;
                if (next > 0)
                    continue;
                break;
            }
        }
        Blanks();
        if (p != end)
            return -1;
        // the walk is complete: now the texts with escapes are undone in place
        if (!UnescapeAll())
            return 0;
        table.m_fieldCount = static_cast<int>(fields);
        table.m_rowCount = row;
        return 1;
    }
};

TSQLTable::CellBuffer::~CellBuffer() { std::free(m_data); }

void TSQLTable::CellBuffer::reserve(std::size_t count)
{
    if (count <= m_capacity)
        return;
    std::size_t bytes = count * sizeof(CellRef);
    void* block = nullptr;
    if (bytes >= HugePageSize) {
        // Huge pages only for the whole 2 MiB the reservation fills: a huge page is
        // resident in full from its first cell, so the last, partly filled one (up to
        // 2 MiB of nothing) stays in small pages.
        const std::size_t huge = bytes / HugePageSize * HugePageSize;
        bytes = (bytes + HugePageSize - 1) / HugePageSize * HugePageSize;
        block = AllocateHugePageAligned(bytes);
        if (block)
            AdviseHugePages(block, huge);
    } else {
        block = std::malloc(bytes);
    }
    if (!block)
        throw std::bad_alloc();
    if (m_size)
        std::memcpy(block, m_data, m_size * sizeof(CellRef));
    std::free(m_data);
    m_data = static_cast<CellRef*>(block);
    m_capacity = bytes / sizeof(CellRef);
}

TSQLTable::~TSQLTable() = default;

std::unique_ptr<TSQLTable> TSQLTable::Parse(std::string json)
{
    if (json.size() >= 0xFFFFFFF0u)
        return nullptr; // cells address the answer with 32-bit offsets
    std::unique_ptr<TSQLTable> table(new TSQLTable());
    table->m_answerSize = json.size();
    if (json.capacity() < json.size() + simdjson::SIMDJSON_PADDING)
        json.reserve(json.size() + simdjson::SIMDJSON_PADDING);
    // the walk reads whole blocks that may run into the padding: give it known bytes
    const std::size_t size = json.size();
    json.append(simdjson::SIMDJSON_PADDING, '\0');
    json.resize(size);
    table->m_json = std::move(json);
    const std::string& text = table->m_json;
    std::size_t first = 0;
    while (first < text.size() &&
           (text[first] == ' ' || text[first] == '\t' || text[first] == '\r' || text[first] == '\n'))
        ++first;
    if (first >= text.size())
        return nullptr;
    bool ok = false;
    try {
        if (text[first] == '[' || text[first] == '{') {
            const bool expanded = text[first] == '[';
            const int direct = expanded ? table->ParseExpandedDirect() : table->ParseNotExpandedDirect();
            if (direct < 0) {
                // an answer the direct walk leaves goes to the general parser
                table->m_names.clear();
                table->m_cells.clear();
                ok = expanded ? table->ParseExpanded() : table->ParseNotExpanded();
            } else {
                ok = direct == 1;
            }
        }
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok)
        return nullptr;
    for (int c = 0; c < table->m_fieldCount; ++c) {
        const std::string& name = table->m_names[static_cast<std::size_t>(c)];
        if (SameTextAscii(name, "ID") || SameTextAscii(name, "RowID")) {
            table->m_idField = c;
            break;
        }
    }
    return table;
}

int TSQLTable::ParseExpandedDirect()
{
    // the walk is inlined here and the scanner is local, so its position can stay in a register
    std::vector<std::size_t> escaped;
    AnswerScanner scanner(*this, m_json, escaped);
    return scanner.RunExpanded();
}

int TSQLTable::ParseNotExpandedDirect()
{
    // the walk is inlined here and the scanner is local, so its position can stay in a register
    std::vector<std::size_t> escaped;
    AnswerScanner scanner(*this, m_json, escaped);
    return scanner.RunNotExpanded();
}

bool TSQLTable::ParseExpanded()
{
    auto& parser = ThreadParser();
    simdjson::padded_string_view input(m_json.data(), m_json.size(), m_json.capacity());
    auto doc = parser.iterate(input).value();
    auto rows = doc.get_array().value();
    const TableBuilder builder(*this, m_json);
    int row = 0;
    for (auto element : rows) {
        auto object = element.get_object().value();
        if (row == 0) {
            for (auto field : object) {
                m_names.emplace_back(field.unescaped_key().value());
                simdjson::ondemand::value v = field.value().value();
                m_cells.push_back(builder.Cell(v));
            }
            m_fieldCount = static_cast<int>(m_names.size());
            if (m_fieldCount == 0)
                return false;
        } else {
            const std::size_t base = m_cells.size();
            std::size_t col = 0;
            const auto fields = static_cast<std::size_t>(m_fieldCount);
            for (auto field : object) {
                if (col < fields) {
                    simdjson::ondemand::value v = field.value().value();
                    m_cells.push_back(builder.Cell(v));
                }
                ++col;
            }
            if (row == 1 && m_cells[0].length != NullLength && m_cells[base].length != NullLength &&
                m_cells[base].offset > m_cells[0].offset) {
                // reserve the whole table from the length of the first row
                const std::size_t stride = m_cells[base].offset - m_cells[0].offset;
                m_cells.reserve((m_json.size() / stride + 2) * fields);
            }
            PadRow(base, fields);
        }
        ++row;
    }
    m_rowCount = row;
    return true;
}

bool TSQLTable::ParseNotExpanded()
{
    auto& parser = ThreadParser();
    simdjson::padded_string_view input(m_json.data(), m_json.size(), m_json.capacity());
    auto doc = parser.iterate(input).value();
    auto object = doc.get_object().value();
    const TableBuilder builder(*this, m_json);
    std::int64_t fieldCount = -1;
    std::int64_t rowCount = -1;
    bool haveValues = false;
    for (auto field : object) {
        const std::string_view key = field.unescaped_key().value();
        if (SameTextAscii(key, "fieldCount")) {
            fieldCount = field.value().get_int64().value();
        } else if (SameTextAscii(key, "rowCount")) {
            rowCount = field.value().get_int64().value();
        } else if (SameTextAscii(key, "values")) {
            if (fieldCount < 0 || fieldCount > 1000000)
                return false; // the names come first and need the count
            haveValues = true;
            auto values = field.value().get_array().value();
            ReserveValues(rowCount, fieldCount);
            std::int64_t index = 0;
            for (auto item : values) {
                simdjson::ondemand::value v = item.value();
                if (index++ < fieldCount)
                    m_names.push_back(builder.Name(v));
                else
                    m_cells.push_back(builder.Cell(v));
            }
        }
    }
    if (fieldCount < 0 || fieldCount > 1000000)
        return false;
    return SettleValues(fieldCount, rowCount, haveValues);
}

void TSQLTable::ReserveValues(std::int64_t rowCount, std::int64_t fieldCount)
{
    // every value takes at least two bytes of the answer, so no more cells than
    // that are reserved, whatever rowCount claims; only the pages really filled
    // become resident
    const std::size_t most = m_json.size() / 2 + 1;
    const auto fields = static_cast<std::size_t>(fieldCount);
    m_cells.reserve(rowCount >= 0 && fields != 0 && static_cast<std::uint64_t>(rowCount) <= most / fields
                        ? static_cast<std::size_t>(rowCount) * fields
                        : most);
}

void TSQLTable::PadRow(std::size_t rowStart, std::size_t fields)
{
    while (m_cells.size() < rowStart + fields)
        m_cells.push_back({0, NullLength});
}

bool TSQLTable::SettleValues(std::int64_t fieldCount, std::int64_t rowCount, bool haveValues)
{
    if (fieldCount == 0) {
        m_names.clear();
        m_cells.clear();
        m_fieldCount = 0;
        m_rowCount = 0;
        return true;
    }
    if (!haveValues || m_names.size() != static_cast<std::size_t>(fieldCount) ||
        m_cells.size() % static_cast<std::size_t>(fieldCount) != 0)
        return false;
    const auto rows = static_cast<std::int64_t>(m_cells.size()) / fieldCount;
    if (rowCount >= 0 && rowCount != rows)
        return false;
    m_fieldCount = static_cast<int>(fieldCount);
    m_rowCount = static_cast<int>(rows);
    return true;
}

std::string_view TSQLTable::Get(int row, int col) const
{
    if (row < 0 || row > m_rowCount || col < 0 || col >= m_fieldCount)
        return {};
    if (row == 0)
        return m_names[static_cast<std::size_t>(col)];
    const CellRef cell = m_cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(m_fieldCount) +
                                 static_cast<std::size_t>(col)];
    if (cell.length == NullLength)
        return {};
    return std::string_view(m_json.data() + cell.offset, cell.length);
}

bool TSQLTable::IsNull(int row, int col) const
{
    if (row < 0 || row > m_rowCount || col < 0 || col >= m_fieldCount)
        return true;
    if (row == 0)
        return false;
    return m_cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(m_fieldCount) +
                   static_cast<std::size_t>(col)]
               .length == NullLength;
}

std::int64_t TSQLTable::GetAsInteger(int row, int col) const
{
    const std::string_view text = Get(row, col);
    std::int64_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc())
        return 0;
    if (result.ptr != end && (*result.ptr == '.' || *result.ptr == 'e' || *result.ptr == 'E')) {
        // a number beyond the 64-bit range is no integer
        const double real = GetAsFloat(row, col);
        return std::fabs(real) < 9.2e18 ? static_cast<std::int64_t>(real) : 0;
    }
    return value;
}

double TSQLTable::GetAsFloat(int row, int col) const
{
    const std::string_view text = Get(row, col);
    double value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    if (std::from_chars(begin, end, value).ec != std::errc())
        return 0;
    return value;
}

int TSQLTable::FieldIndex(std::string_view name) const
{
    for (int c = 0; c < m_fieldCount; ++c)
        if (SameTextAscii(m_names[static_cast<std::size_t>(c)], name))
            return c;
    if (SameTextAscii(name, "ID") || SameTextAscii(name, "RowID"))
        return m_idField;
    return -1;
}

std::string TSQLTable::FieldName(int col) const { return std::string(Get(0, col)); }

int TSQLTable::FieldIndexID() const { return m_idField; }
