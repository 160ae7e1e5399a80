/*
 * Upper-cases UTF-8 text: one- and two-byte sequences are decoded, each code point is mapped
 * through fixed letter ranges, and the result is encoded again. Longer sequences and malformed
 * bytes are copied unchanged.
 */
#include "reports/text_case.h"

namespace {

char32_t UpperOf(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    // Latin-1 à to þ move down by 0x20, skipping the division sign 0xF7; ÿ (0xFF) maps to Ÿ at
    // 0x178, which still encodes in two bytes.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    // Greek α to ω move down by 0x20; the final sigma 0x3C2 stays, since 0x3A2 is no letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return c - 0x20;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    // Cyrillic ѐ to џ sit 0x50 above their capitals: ё 0x451 becomes Ё 0x401.
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    // In these ranges capitals are even and small letters odd, so an odd code point drops by one.
    if (((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) && (c & 1))
        return c - 1;
    return c;
}

void Append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string Utf8UpperCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            out += static_cast<char>(UpperOf(b0));
            ++i;
            continue;
        }
        // Two-byte sequences hold every letter changed here; anything else is
        // copied byte for byte.
        if ((b0 & 0xE0) == 0xC0 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            const char32_t c = (static_cast<char32_t>(b0 & 0x1F) << 6) |
                               (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            // An overlong form (a value below 0x80 in two bytes, such as C1 81) is not decoded;
            // its bytes are copied one by one.
            if (c >= 0x80) {
                Append(out, UpperOf(c));
                i += 2;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}
