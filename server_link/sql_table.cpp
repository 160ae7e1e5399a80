#include "server_link/sql_table.h"

#include <simdjson.h>

#include <charconv>
#include <cstring>

namespace {

using simdjson::ondemand::json_type;

bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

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
                if (i + 2 < s.size() && s[i + 1] == '\\' && s[i + 2] == 'u' &&
                    Read4Hex(s, i + 3, low) && low >= 0xDC00 && low < 0xE000) {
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
        default:
            return -1;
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
    char* arenaPos = nullptr;
    std::size_t arenaLeft = 0;

    std::string_view Keep(std::string_view escaped)
    {
        // Unescaped texts go to blocks of the table's own; a block is at least as
        // large as the escaped text, which bounds the unescaped one.
        if (arenaLeft < escaped.size()) {
            const std::size_t size = escaped.size() > 65536 ? escaped.size() : 65536;
            table.m_arenas.push_back(std::make_unique<char[]>(size));
            arenaPos = table.m_arenas.back().get();
            arenaLeft = size;
        }
        const long n = Unescape(escaped, arenaPos);
        if (n < 0)
            throw std::invalid_argument("bad JSON escape");
        std::string_view result(arenaPos, static_cast<std::size_t>(n));
        arenaPos += n;
        arenaLeft -= static_cast<std::size_t>(n);
        if (n == 0)
            return std::string_view(table.m_json.data(), 0); // empty, not null
        return result;
    }

    std::string_view Cell(simdjson::ondemand::value value)
    {
        switch (value.type().value()) {
        case json_type::null:
            // consume it so a truncated "nul" is caught
            if (!value.is_null().value())
                throw std::invalid_argument("bad null");
            return {};
        case json_type::string: {
            const std::string_view token = TrimRight(value.raw_json_token());
            if (token.size() < 2 || token.back() != '"')
                throw std::invalid_argument("bad string");
            const std::string_view content = token.substr(1, token.size() - 2);
            if (content.find('\\') == std::string_view::npos)
                return content;
            return Keep(content);
        }
        case json_type::array:
        case json_type::object:
            return TrimRight(simdjson::to_json_string(value).value());
        case json_type::boolean: {
            const std::string_view token = TrimRight(value.raw_json_token());
            value.get_bool().value();
            return token;
        }
        default: {
            const std::string_view token = TrimRight(value.raw_json_token());
            if (token.empty())
                throw std::invalid_argument("bad value");
            return token;
        }
        }
    }
};

TSQLTable::~TSQLTable() = default;

std::unique_ptr<TSQLTable> TSQLTable::Parse(std::string json)
{
    std::unique_ptr<TSQLTable> table(new TSQLTable());
    table->m_answerSize = json.size();
    if (json.capacity() < json.size() + simdjson::SIMDJSON_PADDING)
        json.reserve(json.size() + simdjson::SIMDJSON_PADDING);
    table->m_json = std::move(json);
    const std::string& text = table->m_json;
    std::size_t first = 0;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t' ||
                                   text[first] == '\r' || text[first] == '\n'))
        ++first;
    if (first >= text.size())
        return nullptr;
    bool ok = false;
    try {
        if (text[first] == '[')
            ok = table->ParseExpanded();
        else if (text[first] == '{')
            ok = table->ParseNotExpanded();
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok)
        return nullptr;
    for (int c = 0; c < table->m_fieldCount; ++c) {
        const std::string_view name = table->m_cells[static_cast<std::size_t>(c)];
        if (SameTextAscii(name, "ID") || SameTextAscii(name, "RowID")) {
            table->m_idField = c;
            break;
        }
    }
    return table;
}

bool TSQLTable::ParseExpanded()
{
    auto& parser = ThreadParser();
    simdjson::padded_string_view input(m_json.data(), m_json.size(), m_json.capacity());
    auto doc = parser.iterate(input).value();
    auto rows = doc.get_array().value();
    TableBuilder builder{*this};
    int row = 0;
    const char* firstRowStart = nullptr;
    for (auto element : rows) {
        auto object = element.get_object().value();
        if (row == 0) {
            std::vector<std::string_view> values;
            for (auto field : object) {
                const std::string_view key = field.unescaped_key().value();
                m_cells.push_back(builder.Keep(key)); // names: copied (parser buffer)
                values.push_back(builder.Cell(field.value().value()));
            }
            m_fieldCount = static_cast<int>(values.size());
            if (m_fieldCount == 0)
                return false;
            firstRowStart = values.front().data();
            m_cells.insert(m_cells.end(), values.begin(), values.end());
        } else {
            std::size_t base = m_cells.size();
            int col = 0;
            for (auto field : object) {
                simdjson::ondemand::value v = field.value().value();
                if (col < m_fieldCount) {
                    m_cells.push_back(builder.Cell(v));
                    if (row == 1 && col == 0 && firstRowStart && m_cells.back().data() &&
                        m_cells.back().data() > firstRowStart) {
                        // reserve the whole table from the length of the first row
                        const auto stride =
                            static_cast<std::size_t>(m_cells.back().data() - firstRowStart);
                        const std::size_t rowsGuess = m_json.size() / stride + 2;
                        m_cells.reserve((rowsGuess + 1) * static_cast<std::size_t>(m_fieldCount));
                        base = m_cells.size() - 1;
                    }
                }
                ++col;
            }
            // an object that stops early: its missing trailing cells are null
            while (m_cells.size() < base + static_cast<std::size_t>(m_fieldCount))
                m_cells.emplace_back();
        }
        ++row;
    }
    m_rowCount = row == 0 ? 0 : row;
    return true;
}

bool TSQLTable::ParseNotExpanded()
{
    auto& parser = ThreadParser();
    simdjson::padded_string_view input(m_json.data(), m_json.size(), m_json.capacity());
    auto doc = parser.iterate(input).value();
    auto object = doc.get_object().value();
    TableBuilder builder{*this};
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
            haveValues = true;
            auto values = field.value().get_array().value();
            if (rowCount >= 0 && fieldCount > 0)
                m_cells.reserve(static_cast<std::size_t>((rowCount + 1) * fieldCount));
            for (auto v : values)
                m_cells.push_back(builder.Cell(v.value()));
        }
    }
    if (fieldCount < 0 || fieldCount > 1000000)
        return false;
    if (fieldCount == 0) {
        m_cells.clear();
        m_fieldCount = 0;
        m_rowCount = 0;
        return true;
    }
    if (!haveValues || m_cells.size() < static_cast<std::size_t>(fieldCount) ||
        m_cells.size() % static_cast<std::size_t>(fieldCount) != 0)
        return false;
    const auto rows = static_cast<std::int64_t>(m_cells.size()) / fieldCount - 1;
    if (rowCount >= 0 && rowCount != rows)
        return false;
    for (std::int64_t c = 0; c < fieldCount; ++c)
        if (m_cells[static_cast<std::size_t>(c)].data() == nullptr)
            return false; // column names are texts
    m_fieldCount = static_cast<int>(fieldCount);
    m_rowCount = static_cast<int>(rows);
    return true;
}

std::string_view TSQLTable::Get(int row, int col) const
{
    if (row < 0 || row > m_rowCount || col < 0 || col >= m_fieldCount)
        return {};
    const std::string_view cell =
        m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_fieldCount) +
                static_cast<std::size_t>(col)];
    return cell.data() ? cell : std::string_view();
}

bool TSQLTable::IsNull(int row, int col) const
{
    if (row < 0 || row > m_rowCount || col < 0 || col >= m_fieldCount)
        return true;
    return m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_fieldCount) +
                   static_cast<std::size_t>(col)]
               .data() == nullptr;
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
    if (result.ptr != end && (*result.ptr == '.' || *result.ptr == 'e' || *result.ptr == 'E'))
        return static_cast<std::int64_t>(GetAsFloat(row, col));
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
        if (SameTextAscii(m_cells[static_cast<std::size_t>(c)], name))
            return c;
    if (SameTextAscii(name, "ID") || SameTextAscii(name, "RowID"))
        return m_idField;
    return -1;
}

std::string TSQLTable::FieldName(int col) const
{
    return std::string(Get(0, col));
}

int TSQLTable::FieldIndexID() const
{
    return m_idField;
}
