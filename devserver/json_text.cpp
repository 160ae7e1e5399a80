#include "devserver/json_text.h"

#include <array>
#include <new>

namespace devserver {
namespace {

// 0: copied as it is; otherwise the letter of the short escape, or 'u'.
constexpr std::array<char, 256> EscapeTable = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[static_cast<std::size_t>(c)] = 'u';
    t['\b'] = 'b';
    t['\t'] = 't';
    t['\n'] = 'n';
    t['\f'] = 'f';
    t['\r'] = 'r';
    t['"'] = '"';
    t['\\'] = '\\';
    return t;
}();

constexpr std::uint64_t Ones = 0x0101010101010101ull;
constexpr std::uint64_t Highs = 0x8080808080808080ull;

// Non-zero when one of the eight bytes of `w` needs an escape.
inline std::uint64_t NeedsEscape(std::uint64_t w)
{
    const std::uint64_t control = (w - Ones * 0x20) & ~w; // bytes below 0x20
    const std::uint64_t q = w ^ (Ones * '"');
    const std::uint64_t quote = (q - Ones) & ~q; // bytes equal to '"'
    const std::uint64_t b = w ^ (Ones * '\\');
    const std::uint64_t backslash = (b - Ones) & ~b; // bytes equal to '\'
    return (control | quote | backslash) & Highs;
}

} // namespace

char* WriteJsonString(char* out, std::string_view text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    *out++ = '"';
    const char* s = text.data();
    const char* const end = s + text.size();
    while (s < end) {
        // Eight plain bytes at a time.
        while (end - s >= 8) {
            std::uint64_t w;
            std::memcpy(&w, s, 8);
            if (NeedsEscape(w) != 0)
                break;
            std::memcpy(out, s, 8);
            out += 8;
            s += 8;
        }
        if (s == end)
            break;
        const unsigned char c = static_cast<unsigned char>(*s++);
        const char e = EscapeTable[c];
        if (e == 0) {
            *out++ = static_cast<char>(c);
        } else if (e != 'u') {
            out[0] = '\\';
            out[1] = e;
            out += 2;
        } else {
            std::memcpy(out, "\\u00", 4);
            out[4] = Hex[c >> 4];
            out[5] = Hex[c & 15];
            out += 6;
        }
    }
    *out++ = '"';
    return out;
}

JsonText::JsonText(std::size_t capacity)
{
    m_capacity = capacity < 64 ? 64 : capacity;
    m_data = static_cast<char*>(std::malloc(m_capacity));
    if (m_data == nullptr)
        throw std::bad_alloc();
}

void JsonText::Grow(std::size_t n)
{
    std::size_t capacity = m_capacity * 2;
    if (capacity < m_len + n)
        capacity = m_len + n;
    // Large blocks grow by remapping, without copying.
    char* data = static_cast<char*>(std::realloc(m_data, capacity));
    if (data == nullptr)
        throw std::bad_alloc();
    m_data = data;
    m_capacity = capacity;
}

std::shared_ptr<const TextBlock> JsonText::Take()
{
    // A block grown far beyond its text gives the rest back (one sized from the
    // last answer of its statement keeps its small slack: no remapping then).
    if (m_capacity - m_len > 4096 && m_capacity - m_len > m_len / 4) {
        if (char* data = static_cast<char*>(std::realloc(m_data, m_len == 0 ? 1 : m_len)))
            m_data = data;
    }
    auto block = std::make_shared<const TextBlock>(m_data, m_len);
    m_data = nullptr;
    m_capacity = 0;
    m_len = 0;
    return block;
}

} // namespace devserver
