/*
 * Upper-cases UTF-8 text. ASCII bytes and well-formed two-byte sequences are decoded, mapped
 * through UpperOf and encoded again by Append; every other byte is copied unchanged. The result
 * can be shorter than the input, since a two-byte letter can map to ASCII.
 */
#include "records/text_case.h"

namespace {

char32_t UpperOf(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    // Offset 0x20 here, so 0xE9 becomes 0xC9; 0xF7 is excluded.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    // 0xFF maps outside its own block, to 0x178.
    if (c == 0xFF)
        return 0x178;
    // 0x3C2 is skipped here and mapped further down to 0x3A3.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return c - 0x20;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    // Offset 0x50: 0x451 becomes 0x401.
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    // In these paired ranges the odd code point is the small one: 0x461 becomes 0x460, and 0x460
    // stays as it is.
    if (((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) && (c & 1))
        return c - 1;
    // Final sigma, the long s, and the paired letters of Latin Extended-A and of the
    // further Cyrillic alphabets (Tatar, Bashkir, Kazakh and others).
    if (c == 0x3C2)
        return 0x3A3;
    if (c == 0x3AC) // Greek letters with tonos and dialytika
        return 0x386;
    if (c >= 0x3AD && c <= 0x3AF)
        return c - 0x25;
    if (c == 0x3CA || c == 0x3CB)
        return c - 0x20;
    if (c == 0x3CC)
        return 0x38C;
    if (c == 0x3CD || c == 0x3CE)
        return c - 0x3F;
    if (c == 0x17F)
        return U'S';
    if (c == 0x131) // dotless i
        return U'I';
    if (c == 0x4CF)
        return 0x4C0;
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x4D0 && c <= 0x52F)) && (c & 1))
        return c - 1;
    // Here the pairs start on an odd code point, so the even one is small: 0x13A becomes 0x139.
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) || (c >= 0x4C1 && c <= 0x4CE)) && !(c & 1))
        return c - 1;
    return c;
}

void Append(std::string& out, char32_t c)
{
    // Encodes up to three bytes, which covers every value UpperOf returns for input below 0x800.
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
            // Overlong forms of values below 0x80 fall through and are copied as raw bytes.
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
