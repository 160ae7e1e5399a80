// The exact text of query answers: value kinds, escaping, number texts, both
// layouts, and the answer-size limit, straight from the store.

#include <gtest/gtest.h>

#include <string>

#include "devserver/store.h"

namespace {

struct TextCase {
    const char* sql;
    const char* expanded;
    const char* plain;
};

TEST(DevserverAnswerText, ValuesAndEscapesInBothLayouts)
{
    devserver::Store store(":memory:");
    const TextCase cases[] = {
        {"SELECT 1 AS a, 'x' AS b", "[{\"a\":1,\"b\":\"x\"}]\n",
         "{\"fieldCount\":2,\"values\":[\"a\",\"b\",1,\"x\"],\"rowCount\":1}\n"},
        // Quotes, backslashes and every control character that has a short escape.
        {"SELECT 'a\"b\\c' || char(8,9,10,12,13) AS v", "[{\"v\":\"a\\\"b\\\\c\\b\\t\\n\\f\\r\"}]\n",
         "{\"fieldCount\":1,\"values\":[\"v\",\"a\\\"b\\\\c\\b\\t\\n\\f\\r\"],\"rowCount\":1}\n"},
        // Other control characters as \u00XX; DEL and non-ASCII text as they are.
        {"SELECT char(1) || 'z' || char(31) || char(127) || 'Клещ' AS v",
         "[{\"v\":\"\\u0001z\\u001F\x7F\xD0\x9A\xD0\xBB\xD0\xB5\xD1\x89\"}]\n",
         "{\"fieldCount\":1,\"values\":[\"v\",\"\\u0001z\\u001F\x7F\xD0\x9A\xD0\xBB\xD0\xB5\xD1\x89\"],\"rowCount\":1}\n"},
        // A long text whose escapes sit at both ends and in the middle.
        {"SELECT '\"' || replace(hex(zeroblob(40)), '0', 'ab') || char(10) || 'x' || char(0x1b) AS v",
         nullptr, nullptr},
        {"SELECT 9223372036854775807 AS a, -9223372036854775808 AS b, 0 AS c, -17 AS d",
         "[{\"a\":9223372036854775807,\"b\":-9223372036854775808,\"c\":0,\"d\":-17}]\n",
         "{\"fieldCount\":4,\"values\":[\"a\",\"b\",\"c\",\"d\",9223372036854775807,-9223372036854775808,0,-17],"
         "\"rowCount\":1}\n"},
        // Shortest round-trip texts of floats.
        {"SELECT 0.1 AS a, 3.0 AS b, -2.5 AS c, 1e-7 AS d, 1.5e300 AS e, 123456789012.25 AS f",
         "[{\"a\":0.1,\"b\":3,\"c\":-2.5,\"d\":1e-07,\"e\":1.5e+300,\"f\":123456789012.25}]\n",
         "{\"fieldCount\":6,\"values\":[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",0.1,3,-2.5,1e-07,1.5e+300,"
         "123456789012.25],\"rowCount\":1}\n"},
        // NULL and empty blobs are null; other blobs are Base64 behind the blob mark.
        {"SELECT NULL AS a, x'' AS b, x'00ff10' AS c, '' AS d",
         "[{\"a\":null,\"b\":null,\"c\":\"\xEF\xBF\xB0"
         "AP8Q\",\"d\":\"\"}]\n",
         "{\"fieldCount\":4,\"values\":[\"a\",\"b\",\"c\",\"d\",null,null,\"\xEF\xBF\xB0"
         "AP8Q\",\"\"],"
         "\"rowCount\":1}\n"},
        // A column name too long for the short-piece path.
        {"SELECT 1 AS a, 2 AS a_name_longer_than_thirty_two_bytes",
         "[{\"a\":1,\"a_name_longer_than_thirty_two_bytes\":2}]\n",
         "{\"fieldCount\":2,\"values\":[\"a\",\"a_name_longer_than_thirty_two_bytes\",1,2],\"rowCount\":1}\n"},
        // Column names are escaped too.
        {"SELECT 1 AS \"q\"\"x\"", "[{\"q\\\"x\":1}]\n",
         "{\"fieldCount\":1,\"values\":[\"q\\\"x\",1],\"rowCount\":1}\n"},
        // Several rows; no rows gives the plain layout in both.
        {"SELECT column1 AS n FROM (VALUES (1),(2),(3))", "[{\"n\":1},{\"n\":2},{\"n\":3}]\n",
         "{\"fieldCount\":1,\"values\":[\"n\",1,2,3],\"rowCount\":3}\n"},
        {"SELECT 1 AS n WHERE 0", "{\"fieldCount\":1,\"values\":[\"n\"],\"rowCount\":0}\n",
         "{\"fieldCount\":1,\"values\":[\"n\"],\"rowCount\":0}\n"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.sql);
        const devserver::StoreAnswer expanded = store.Select(c.sql, true, false);
        const devserver::StoreAnswer plain = store.Select(c.sql, false, false);
        ASSERT_EQ(expanded.status, 200);
        ASSERT_EQ(plain.status, 200);
        if (c.expanded == nullptr) {
            const std::string text = "\"\\\"" + [] {
                std::string s;
                for (int i = 0; i < 80; ++i)
                    s += "ab";
                return s;
            }() + "\\nx\\u001B\"";
            EXPECT_EQ(expanded.Text(), "[{\"v\":" + text + "}]\n");
            EXPECT_EQ(plain.Text(), "{\"fieldCount\":1,\"values\":[\"v\"," + text + "],\"rowCount\":1}\n");
        } else {
            EXPECT_EQ(expanded.Text(), c.expanded);
            EXPECT_EQ(plain.Text(), c.plain);
        }
    }
}

TEST(DevserverAnswerText, EscapesOfFreeText)
{
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"\x1f\"\\\x7f", "\"\\u001F\\\"\\\\\x7f\""},
        {"Абан\r\n", "\"Абан\\r\\n\""},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        devserver::AppendJsonString(out, c.text);
        EXPECT_EQ(out, "x" + c.json);
    }
}

// The limit counts the rows' text (without the frame around them): an answer
// over it fails, one exactly at it passes.
TEST(DevserverAnswerText, AnswerSizeLimitCountsTheRows)
{
    devserver::Store store(":memory:");
    const char* sql = "SELECT column1 AS n FROM (VALUES (10),(20),(30))";
    struct LimitCase {
        bool expanded;
        std::size_t limit;
        int status;
    } cases[] = {
        {true, 26, 200},                  // {"n":10},{"n":20},{"n":30}
        {true, 25, 400}, {false, 9, 200}, // ,10,20,30
        {false, 8, 400}, {false, 3, 400},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + (c.expanded ? " expanded" : " plain"));
        store.SetQueryLimits(30, c.limit);
        const devserver::StoreAnswer a = store.Select(sql, c.expanded, false);
        EXPECT_EQ(a.status, c.status);
        if (c.status != 200) {
            EXPECT_EQ(a.Text(), "");
        }
    }
    // The store stays usable after a refused answer.
    store.SetQueryLimits(30, 1000);
    EXPECT_EQ(store.Select(sql, true, false).Text(), "[{\"n\":10},{\"n\":20},{\"n\":30}]\n");
}

} // namespace
