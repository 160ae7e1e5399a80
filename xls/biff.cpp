/*
 * Implements the BIFF8 record framing and string coding. readRecord and splitRecords cut a stream
 * into records, storing each CONTINUE, header included, with the record before it; appendRaw
 * writes that back byte for byte, while recordPieces splits it again for readers that must see
 * piece boundaries. appendRecord splits long data into CONTINUE records, and the string readers
 * and writers convert between BIFF8 8-bit or UTF-16LE characters and UTF-8 through the UTF-16
 * helpers.
 */
#include "xls/biff.h"

#include "records/ascii_text.h"

namespace xls {

std::uint16_t readRecord(std::string_view stream, std::size_t& pos, std::size_t end,
                         std::vector<Record>& records)
{
    // Checking for 4 bytes first keeps end - pos - 4 from wrapping below zero on the next check.
    if (end - pos < 4)
        throw CorruptError("truncated record header");
    std::uint16_t id = get16(stream.data() + pos);
    std::uint16_t len = get16(stream.data() + pos + 2);
    if (end - pos - 4 < len)
        throw CorruptError("record runs past the end of the stream");
    // A CONTINUE with no record before it is kept as a record of its own.
    if (id == kContinue && !records.empty()) {
        records.back().continues.append(stream.data() + pos, 4 + len);
    } else {
        Record r;
        r.id = id;
        r.data.assign(stream.data() + pos + 4, len);
        // position is the offset of the 4-byte header, not of the data.
        r.position = pos;
        records.push_back(std::move(r));
    }
    pos += 4 + len;
    return id;
}

std::vector<Record> splitRecords(std::string_view stream, std::size_t begin, std::size_t end)
{
    std::vector<Record> records;
    std::size_t pos = begin;
    while (pos < end)
        readRecord(stream, pos, end, records);
    return records;
}

void appendRecord(std::string& out, std::uint16_t id, std::string_view data)
{
    // 20000 data bytes are written as 8224 in the record, then CONTINUE records of 8224 and 3552.
    std::size_t first = std::min(data.size(), kMaxRecordData);
    append16(out, id);
    append16(out, static_cast<std::uint16_t>(first));
    out.append(data.substr(0, first));
    for (std::size_t pos = first; pos < data.size(); pos += kMaxRecordData) {
        std::size_t n = std::min(data.size() - pos, kMaxRecordData);
        append16(out, kContinue);
        append16(out, static_cast<std::uint16_t>(n));
        out.append(data.substr(pos, n));
    }
}

void appendRaw(std::string& out, const Record& record)
{
    append16(out, record.id);
    append16(out, static_cast<std::uint16_t>(record.data.size()));
    out.append(record.data);
    out.append(record.continues);
}

std::vector<std::string_view> recordPieces(const Record& record)
{
    // The first piece is the record's own data; each following one is a CONTINUE's data with its
    // 4-byte header stripped.
    std::vector<std::string_view> pieces{record.data};
    std::string_view rest = record.continues;
    while (rest.size() >= 4) {
        std::size_t len = get16(rest.data() + 2);
        // A CONTINUE length larger than what remains is cut to the bytes present, and a tail
        // shorter than a header is ignored.
        len = std::min(len, rest.size() - 4);
        pieces.push_back(rest.substr(4, len));
        rest.remove_prefix(4 + len);
    }
    return pieces;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    utf8ToUtf16(text, out);
    return out;
}

void utf8ToUtf16(std::string_view text, std::u16string& out)
{
    // Never more UTF-16 units than UTF-8 bytes: size once, write through a pointer.
    out.resize(text.size());
    char16_t* o = out.data();
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = b[i];
        if (c < 0x80) {
            *o++ = c;
            ++i;
            continue;
        }
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        // Lead bytes 110xxxxx, 1110xxxx and 11110xxx start sequences of 2, 3 and 4 bytes; any
        // other non-ASCII byte is replaced by U+FFFD on its own.
        if ((c >> 5) == 6 || (c >> 4) == 14 || (c >> 3) == 30) {
            len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            char32_t v = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            bool ok = i + len <= text.size();
            for (std::size_t k = 1; ok && k < len; ++k) {
                auto cc = b[i + k];
                if ((cc >> 6) != 2)
                    ok = false;
                else
                    v = (v << 6) | (cc & 0x3F);
            }
            static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
            // Overlong forms, values past U+10FFFF and surrogate values give U+FFFD, and only the
            // lead byte is consumed, so decoding resumes at the next byte.
            if (ok && v >= minimum[len] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF))
                cp = v;
            else
                len = 1;
        }
        i += len;
        // Code points above the BMP become a surrogate pair: U+1F600 gives D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = static_cast<char16_t>(cp);
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Only a high surrogate followed by a low one is joined; any other surrogate unit becomes
        // U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string readChars(ByteReader& in, std::size_t count, bool highByte)
{
    std::u16string units;
    units.reserve(count);
    if (highByte) {
        // With the high-byte flag each character is 2 little-endian bytes; without it each byte is
        // one character from U+0000 to U+00FF.
        std::string_view raw = in.bytes(count * 2);
        for (std::size_t i = 0; i < count; ++i)
            units.push_back(static_cast<char16_t>(get16(raw.data() + 2 * i)));
    } else {
        std::string_view raw = in.bytes(count);
        for (unsigned char c : raw)
            units.push_back(c);
    }
    return utf16ToUtf8(units);
}

std::string readUnicodeString(ByteReader& in, bool shortLength)
{
    std::size_t count = shortLength ? in.u8() : in.u16();
    std::uint8_t flags = in.u8();
    std::size_t runs = 0;
    std::size_t ext = 0;
    // Flag 0x08 adds a 2-byte run count and 0x04 a 4-byte size of the block after the characters;
    // runs take 4 bytes each and are skipped after the text.
    if (flags & 0x08)
        runs = in.u16();
    if (flags & 0x04)
        ext = in.u32();
    std::string text = readChars(in, count, flags & 0x01);
    in.skip(runs * 4);
    in.skip(ext);
    return text;
}

void appendChars(std::string& out, std::u16string_view text)
{
    // A single unit above 0xFF switches the whole string to 2 bytes per unit; the flags byte is 1
    // then, else 0.
    bool high = false;
    for (char16_t c : text)
        if (c > 0xFF) {
            high = true;
            break;
        }
    out.push_back(high ? 1 : 0);
    if (high) {
        for (char16_t c : text)
            append16(out, c);
    } else {
        for (char16_t c : text)
            out.push_back(static_cast<char>(c));
    }
}

void appendUnicodeString(std::string& out, std::u16string_view text)
{
    // The length field counts UTF-16 units, not bytes.
    append16(out, static_cast<std::uint16_t>(text.size()));
    appendChars(out, text);
}

} // namespace xls
