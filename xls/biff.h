#pragma once
// BIFF8 building blocks: little-endian access, the record framing with its CONTINUE
// records, and the BIFF8 unicode strings (8-bit "compressed" or UTF-16LE).

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

// Raised for damaged or hostile content while reading a workbook stream.
class CorruptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr std::size_t kMaxRecordData = 8224; // data bytes of one record, CONTINUE included
constexpr std::uint16_t kContinue = 0x003C;

inline std::uint16_t get16(const void* p)
{
    const auto* b = static_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
inline std::uint32_t get32(const void* p)
{
    const auto* b = static_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
inline double getDouble(const void* p)
{
    double d;
    std::memcpy(&d, p, 8);
    return d;
}
inline void put16(void* p, std::uint16_t v)
{
    auto* b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
}
inline void put32(void* p, std::uint32_t v)
{
    auto* b = static_cast<unsigned char*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void append16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
inline void append32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void appendDouble(std::string& out, double d)
{
    char b[8];
    std::memcpy(b, &d, 8);
    out.append(b, 8);
}

// One record as read: its id, its data, and the raw bytes (headers included) of the
// CONTINUE records that followed it, kept so the record can be written back as it was.
struct Record {
    std::uint16_t id = 0;
    std::string data;
    std::string continues;
    std::size_t position = 0; // stream position of the record's header
};

// Reads the record at pos (which lies before end) into records, joining a CONTINUE
// to the record before it; moves pos past it and returns the record's id.
std::uint16_t readRecord(std::string_view stream, std::size_t& pos, std::size_t end,
                         std::vector<Record>& records);

// Splits a workbook stream into records. CONTINUE records are attached to the record
// before them. Throws CorruptError when a record runs past the end.
std::vector<Record> splitRecords(std::string_view stream, std::size_t begin, std::size_t end);

// Appends one record; data longer than kMaxRecordData goes on in CONTINUE records.
void appendRecord(std::string& out, std::uint16_t id, std::string_view data);
// Appends a record as it was read (its CONTINUE records included).
void appendRaw(std::string& out, const Record& record);

// The data of a record followed by the data of its CONTINUE records, each piece's
// boundaries kept, for readers that must know where a CONTINUE starts (SST, STRING).
std::vector<std::string_view> recordPieces(const Record& record);

// UTF-8 <-> UTF-16. Invalid UTF-8 sequences become U+FFFD; unpaired surrogates too.
std::u16string utf8ToUtf16(std::string_view text);
// The same into `out`, replacing what it held (its storage is reused).
void utf8ToUtf16(std::string_view text, std::u16string& out);
std::string utf16ToUtf8(std::u16string_view text);

// A bounds-checked reader over one piece of data.
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : m_data(data) { }
    std::size_t remaining() const { return m_data.size() - m_pos; }
    std::size_t position() const { return m_pos; }
    void need(std::size_t n) const
    {
        if (remaining() < n)
            throw CorruptError("record too short");
    }
    std::uint8_t u8()
    {
        need(1);
        return static_cast<std::uint8_t>(m_data[m_pos++]);
    }
    std::uint16_t u16()
    {
        need(2);
        auto v = get16(m_data.data() + m_pos);
        m_pos += 2;
        return v;
    }
    std::uint32_t u32()
    {
        need(4);
        auto v = get32(m_data.data() + m_pos);
        m_pos += 4;
        return v;
    }
    double f64()
    {
        need(8);
        double v = getDouble(m_data.data() + m_pos);
        m_pos += 8;
        return v;
    }
    std::string_view bytes(std::size_t n)
    {
        need(n);
        auto v = m_data.substr(m_pos, n);
        m_pos += n;
        return v;
    }
    void skip(std::size_t n)
    {
        need(n);
        m_pos += n;
    }

private:
    std::string_view m_data;
    std::size_t m_pos = 0;
};

// Reads the characters of a BIFF8 string (after its length and flags) as UTF-8.
std::string readChars(ByteReader& in, std::size_t count, bool highByte);
// XLUnicodeString (2-byte length) and ShortXLUnicodeString (1-byte length), without
// rich-text runs or phonetic blocks after them (those are skipped when present).
std::string readUnicodeString(ByteReader& in, bool shortLength);

// Appends the flags byte and characters of a string: 8-bit when every UTF-16 unit
// fits in one byte, UTF-16LE otherwise.
void appendChars(std::string& out, std::u16string_view text);
// XLUnicodeString: 2-byte length, flags, characters.
void appendUnicodeString(std::string& out, std::u16string_view text);

} // namespace xls
