// Pieces of the development server that need no network: inline parameters, the
// ISO8601 and SYSTEMNOCASE collations, Base64.

#include <gtest/gtest.h>

#include "devserver/inline_sql.h"
#include "devserver/store.h"

using namespace devserver;

namespace {

// The expected result of one statement: the SQL with ? for each marker, and the bound values in
// marker order.
struct InlineCase {
    const char* sql;
    const char* expectedSql;
    std::vector<SqlValue> values;
};

TEST(DevserverInlineParams, MarkersBecomeBoundValues)
{
    // Integers bind as int64, and decimals or exponents as double, so 2e3 gives 2000.0. A doubled
    // quote stands for one, and null may have blanks around it. A date-prefixed value binds as the
    // text after the prefix, and a blob-prefixed one as its Base64 bytes. Text after ): stays
    // verbatim.
    const InlineCase cases[] = {
        {"SELECT 1", "SELECT 1", {}},
        {"SELECT ID FROM Recs WHERE Fam=:('O''Brien'):",
         "SELECT ID FROM Recs WHERE Fam=?",
         {std::string("O'Brien")}},
        {"x=:(18): AND y=:(-3): AND z=:(1.5): AND w=:(2e3):",
         "x=? AND y=? AND z=? AND w=?",
         {std::int64_t(18), std::int64_t(-3), 1.5, 2000.0}},
        {"x=:(\"say \"\"hi\"\"\"):", "x=?", {std::string("say \"hi\"")}},
        {"x=:( null ):", "x=?", {std::monostate{}}},
        {"x=:('\xEF\xBF\xB1"
         "2024-05-15T00:00:00'):",
         "x=?",
         {std::string("2024-05-15T00:00:00")}},
        {"x=:('\xEF\xBF\xB0"
         "AQID'):",
         "x=?",
         {BlobValue{"\x01\x02\x03"}}},
        {"x=:('it'):'s' -- ):", "x=?'s' -- ):", {std::string("it")}},
        {"x=:('Д'): AND y=:('%'):", "x=? AND y=?", {std::string("Д"), std::string("%")}},
        // A malformed marker keeps the whole statement verbatim, unbound.
        {"x=:(abc): AND y=:(1):", "x=:(abc): AND y=:(1):", {}},
        {"x=:('open):", "x=:('open):", {}},
        {"x=:(\"a\\\"b\"):", "x=:(\"a\\\"b\"):", {}},
        {"x=:(1.): ", "x=:(1.): ", {}},
        {"x=:(-):", "x=:(-):", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const BoundSql b = ExtractInlineParams(c.sql);
        EXPECT_EQ(b.sql, c.expectedSql);
        ASSERT_EQ(b.values.size(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            // The variant index is checked first, so a failure shows which type was bound. Blobs
            // are compared through their bytes.
            EXPECT_EQ(b.values[i].index(), c.values[i].index()) << "value " << i;
            if (auto blob = std::get_if<BlobValue>(&c.values[i]))
                EXPECT_EQ(std::get<BlobValue>(b.values[i]).bytes, blob->bytes);
            else
                EXPECT_TRUE(b.values[i] == c.values[i]) << "value " << i;
        }
    }
}

TEST(DevserverCollations, Iso8601ComparesAsDateTimes)
{
    // Each pair is compared both ways and only the sign is checked. A date equals its midnight,
    // and 20220101 or a blank instead of T compare equal too. Empty text and a time without a date
    // sort below 1900-01-01, non-dates sort below dates, and two non-dates compare as text.
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"2022-01-01", "2022-01-01T00:00:00", 0},
        {"2022-01-01", "2022-01-01T00:00:00.000Z", 0},
        {"2022-01-01", "20220101", 0},
        {"2022-01-01T00:00:01", "2022-01-01", 1},
        {"2022-06-05T23:59:59", "2022-06-05", 1},
        {"2022-06-05T23:59:59", "2022-06-06", -1},
        {"2021-12-31T23:59:59", "2022-01-01", -1},
        {"", "1900-01-01", -1},
        {"", "", 0},
        {"T10:00:00", "1900-01-01", -1},
        {"2022-01-01 10:00", "2022-01-01T10:00:00", 0},
        {"not a date", "2022-01-01", -1},
        {"abc", "abd", -1},
        {"9999-12-31", "2022-01-01", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int r = CompareIso8601(c.a, c.b);
        // (r > 0) - (r < 0) maps any result to -1, 0 or 1; for example, -7 becomes -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        const int back = CompareIso8601(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

TEST(DevserverCollations, SystemNoCaseFoldsLatinLettersOnly)
{
    // Latin letters ignore case, Cyrillic ones don't, and a prefix sorts before the longer string.
    EXPECT_EQ(CompareSystemNoCase("Admin", "ADMIN"), 0);
    EXPECT_EQ(CompareSystemNoCase("admin", "Admin"), 0);
    EXPECT_NE(CompareSystemNoCase("дзо", "ДЗО"), 0);
    EXPECT_LT(CompareSystemNoCase("abc", "ABD"), 0);
    EXPECT_LT(CompareSystemNoCase("ab", "ABC"), 0);
}

TEST(DevserverBase64, RoundTripsAndRejectsBadText)
{
    // Lengths 0 to 4 cover every padding length. The last input has its size given because it
    // holds a zero byte.
    for (const std::string& bytes : {std::string(), std::string("\x01"), std::string("\x01\x02"),
                                     std::string("\x01\x02\x03"), std::string("\xff\x00\x10\x80", 4)}) {
        const std::string text = EncodeBase64(bytes);
        const auto back = DecodeBase64(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, bytes);
    }
    EXPECT_EQ(EncodeBase64("\x01\x02\x03"), "AQID");
    // Rejected are a length that is not a multiple of four, an '=' inside the text, and a
    // character outside the alphabet.
    EXPECT_FALSE(DecodeBase64("AQI").has_value());
    EXPECT_FALSE(DecodeBase64("A=ID").has_value());
    EXPECT_FALSE(DecodeBase64("AQ!D").has_value());
}

} // namespace
