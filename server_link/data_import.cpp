/*
 * Reads the semicolon-separated import files of the data folder and sends their rows to the server
 * in batches. DecodeImportText turns the file's bytes into UTF-8: a byte-order mark selects UTF-8
 * or UTF-16 in either byte order, and without one each byte is mapped as Windows-1251.
 * SplitImportLines cuts that text into lines, and SplitValues cuts each data line after the header
 * at every semicolon. ImportCSV fills one record of the prototype's table per line, updating the
 * row whose key field matches the first value or adding a new one. ImportLogins builds one new
 * user per line. Both queue their rows into one TSQLRestBatch and send it once, after the last
 * line.
 */
#include "server_link/data_import.h"

#include "records/ascii_text.h"
#include "records/text_case.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "records/app_records.h"
#include "records/file_system.h"
#include "server_link/program_folders.h"
#include "server_link/rest_client.h"
#include "server_link/session_auth.h"

namespace {

// Windows-1251 bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
constexpr char32_t Cp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Decodes pairs of bytes into UTF-8. A trailing odd byte is dropped, since the loop needs two
// bytes per unit. A high surrogate followed by a low one combines: D83D then DE00 gives 0x10000 +
// (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate of either kind becomes U+FFFD.
std::string FromUtf16(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t cp = unit(i);
        // The pair is read only when all four bytes are present. A high surrogate in the last two
        // bytes falls through to the next branch and becomes U+FFFD.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                // The index is not advanced here, so the unit after an unpaired high surrogate is
                // read again on its own at the next step.
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// Splits at every semicolon without regard to quotes, so n semicolons always give n + 1 values,
// and an empty line gives one empty value. The views point into `line`, which must outlive them.
std::vector<std::string_view> SplitValues(std::string_view line)
{
    std::vector<std::string_view> values;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = line.find(';', start);
        if (at == std::string_view::npos) {
            values.push_back(line.substr(start));
            return values;
        }
        values.push_back(line.substr(start, at - start));
        start = at + 1;
    }
}

// Strips one pair of outer quotes and turns each doubled quote inside into a single one: "a""b"
// gives a"b. A value without both outer quotes, including a lone quote character, is returned
// unchanged.
std::string Unquote(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string out;
        const std::string_view inner = value.substr(1, value.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            out.push_back(inner[i]);
            if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"')
                ++i;
        }
        return out;
    }
    return std::string(value);
}

// Binary mode keeps CR LF pairs and byte-order marks intact for the decoding and splitting steps.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(FileSystem::NativePath(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open file \"" + path + "\"");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("Cannot read file \"" + path + "\"");
    return bytes;
}

// The platform's strict text-to-integer conversion: blanks before, a sign, digits.
std::int64_t StrToInt(std::string_view text)
{
    std::string_view t = text;
    // Only spaces are skipped, not tabs.
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    std::int32_t value = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    // An empty text, any character after the digits (trailing blanks included) and a value outside
    // 32 bits are all rejected: " 5" gives 5, while "5 " throws std::invalid_argument.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
        throw std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

// The text of an import value as a Boolean: TRUE, YES or a non-zero number.
bool ImportBoolean(std::string_view upper)
{
    // The text arrives upper-cased, so "true" and "yes" match as well. Otherwise a number decides:
    // "0.0" is false, "2" or "-1" is true, and "ABC" or an empty text is false.
    if (upper == "TRUE" || upper == "YES")
        return true;
    std::string_view t = upper;
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    double number = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), number);
    return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size() && number != 0;
}

} // namespace

std::string DecodeImportText(std::string_view bytes)
{
    // A UTF-8 mark is only removed; the rest is taken as UTF-8 without any check.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return std::string(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE"))
        return FromUtf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF"))
        return FromUtf16(bytes.substr(2), true);
    std::string out;
    // Each non-ASCII byte becomes two or three UTF-8 bytes, so twice the input is reserved as a
    // first guess.
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out.push_back(ch);
        else if (b < 0xC0)
            AppendUtf8(out, Cp1251High[b - 0x80]);
        else
            AppendUtf8(out, 0x0410 + (b - 0xC0));
    }
    return out;
}

// A CR directly followed by LF ends only one line. So "a\r\n\nb" gives "a", "" and "b". An empty
// text gives no lines.
std::vector<std::string> SplitImportLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

TImportResult ImportCSV(TSQLHttpClient& client, const TSQLRecord& prototype, const std::string& fileName,
                        const std::string& keyField, int rowsPerTransaction, bool quoted)
{
    TImportResult result;
    TSQLRestBatch batch(prototype.TableName(), rowsPerTransaction);
    InitializePaths({pdData});
    // The data folder's path is set up before DataDir is read.
    const std::vector<std::string> lines = SplitImportLines(DecodeImportText(ReadFile(DataDir + fileName)));
    const std::size_t fieldCount = prototype.FieldCount();
    for (std::size_t n = 1; n < lines.size(); ++n) {
        ++result.lines;
        const std::vector<std::string_view> values = SplitValues(lines[n]);
        if (values.size() < fieldCount) {
            ++result.skipped; // a short line is not read past its end
            continue;
        }
        // The key is looked up as written in the file (unquoted when `quoted`), not upper-cased
        // like the field values stored below.
        const std::string key = quoted ? Unquote(values[0]) : std::string(values[0]);
        std::unique_ptr<TSQLRecord> record = prototype.CreateNew();
        // The choice below depends on record->ID after this lookup. A non-zero ID means an
        // existing row was found and will be updated. An ID that stays 0 means the record is added
        // as a new row.
        client.Retrieve(keyField + " = ?", {key}, *record);
        // Values map onto fields by position. Values beyond fieldCount are ignored.
        for (std::size_t j = 0; j < fieldCount; ++j) {
            // Upper-casing comes before unquoting. The quote character has no case, so the order
            // does not change which quotes are stripped.
            std::string text = Utf8UpperCase(values[j]);
            if (quoted)
                text = Unquote(text);
            // A Boolean field stores the ImportBoolean result as 1 or 0. Every other kind of field
            // is parsed from the text by the record itself.
            if (record->Field(j).kind == FieldKind::Boolean)
                record->SetInteger(j, ImportBoolean(text) ? 1 : 0);
            else
                record->SetFieldFromText(j, text);
        }
        if (record->ID != 0)
            batch.Update(client, *record);
        else
            batch.Add(client, *record);
    }
    client.BatchSend(batch);
    return result;
}

// Takes six values per line in a fixed order and ignores any extra ones. Each line is added as a
// new user without looking up an existing logon name, so importing the same file twice queues the
// same users again.
TImportResult ImportLogins(TSQLHttpClient& client, const std::string& fileName)
{
    TImportResult result;
    TSQLRestBatch batch(TSQLUser::Table, 1000);
    const std::vector<std::string> lines = SplitImportLines(DecodeImportText(ReadFile(DataDir + fileName)));
    for (std::size_t n = 1; n < lines.size(); ++n) {
        ++result.lines;
        const std::vector<std::string_view> values = SplitValues(lines[n]);
        if (values.size() < 6) {
            ++result.skipped; // a short line is not read past its end
            continue;
        }
        TSQLUser user;
        // Values are taken as written: they are not unquoted and not upper-cased, unlike in
        // ImportCSV.
        user.DisplayName = values[0];
        user.LogonName = values[1];
        // Only the hash of the file's password is put into the record.
        user.PasswordHashHexa = PasswordHashHexa(values[2]);
        // StrToInt throws on a value that is not an integer. That ends the import here, so
        // BatchSend below is not reached.
        user.GroupRights = StrToInt(values[3]);
        user.MO = StrToInt(values[4]);
        user.Role = static_cast<TUserRole>(StrToInt(values[5]));
        // Every imported user gets read-only 0, the same fixed start date and no end date (0).
        user.MOReadOnly = 0;
        user.DateB = EncodeDate(2014, 1, 1);
        user.DateE = 0;
        batch.Add(client, user);
    }
    client.BatchSend(batch);
    return result;
}
