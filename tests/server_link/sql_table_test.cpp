// Result tables from both answer layouts of the server, and answers that must not
// give a table.
#include "server_link/sql_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One layout of the shared table: name labels the trace when a check fails, and json is the answer
// text as the server would send it.
struct LayoutCase {
    const char* name;
    std::string json;
};

// The same three-row table in every layout the server may send it in.
std::vector<LayoutCase> SameTableLayouts()
{
    return {
        {"expanded", "[{\"ID\":1,\"Name\":\"Абанская РБ\",\"Sum\":1.5,\"Note\":null},"
                     "{\"ID\":2,\"Name\":\"O\\\"Brien\\\\\",\"Sum\":-2,\"Note\":\"\"},"
                     "{\"ID\":3,\"Name\":\"\\u0414\\t\\ud83d\\ude00\",\"Sum\":0,\"Note\":\"x\"}]\n"},
        {"not expanded, rowCount last",
         "{\"fieldCount\":4,\"values\":[\"ID\",\"Name\",\"Sum\",\"Note\",1,\"Абанская РБ\",1.5,null,"
         "2,\"O\\\"Brien\\\\\",-2,\"\",3,\"\\u0414\\t\\ud83d\\ude00\",0,\"x\"],\"rowCount\":3}\n"},
        {"not expanded, rowCount first",
         "{\"fieldCount\":4,\"rowCount\":3,\"values\":[\"ID\",\"Name\",\"Sum\",\"Note\",1,\"Абанская РБ\","
         "1.5,null,2,\"O\\\"Brien\\\\\",-2,\"\",3,\"\\u0414\\t\\ud83d\\ude00\",0,\"x\"]}"},
        {"not expanded, no rowCount, blanks",
         " { \"fieldCount\" : 4 , \"values\" : [ \"ID\" , \"Name\" , \"Sum\" , \"Note\" , 1 , "
         "\"Абанская РБ\" , 1.5 , null , 2 , \"O\\\"Brien\\\\\" , -2 , \"\" , 3 , "
         "\"\\u0414\\t\\ud83d\\ude00\" , 0 , \"x\" ] } \n"},
    };
}

// Row 0 holds the field names and data rows start at 1, so RowCount() is 3 while Get(3, …) is
// still inside the table.
TEST(SqlTable, EveryLayoutGivesTheSameCells)
{
    for (const auto& c : SameTableLayouts()) {
        SCOPED_TRACE(c.name);
        auto t = TSQLTable::Parse(c.json);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->RowCount(), 3);
        EXPECT_EQ(t->FieldCount(), 4);
        EXPECT_EQ(t->Get(0, 0), "ID");
        EXPECT_EQ(t->FieldName(3), "Note");
        EXPECT_EQ(t->Get(1, 1), "Абанская РБ");
        EXPECT_EQ(t->Get(2, 1), "O\"Brien\\");
        // The surrogate pair must come back joined as one four-byte UTF-8 sequence, not as two
        // separately encoded halves.
        EXPECT_EQ(t->Get(3, 1), "Д\t\xF0\x9F\x98\x80");
        EXPECT_EQ(t->Get(1, 2), "1.5");
        // The cell keeps the number's text "1.5", and GetAsFloat converts that text on demand.
        EXPECT_EQ(t->GetAsFloat(1, 2), 1.5);
        EXPECT_EQ(t->GetAsInteger(2, 2), -2);
        EXPECT_EQ(t->GetAsInteger(3, 0), 3);
        // null and the empty text read alike but only null is flagged
        EXPECT_TRUE(t->IsNull(1, 3));
        EXPECT_EQ(t->Get(1, 3), "");
        EXPECT_FALSE(t->IsNull(2, 3));
        EXPECT_EQ(t->Get(2, 3), "");
        // A null cell converts to 0, just as an empty text does.
        EXPECT_EQ(t->GetAsInteger(1, 3), 0);
        // outside the table: empty, null, no crash
        EXPECT_EQ(t->Get(4, 0), "");
        // A negative row is outside the table and reports null rather than failing.
        EXPECT_TRUE(t->IsNull(-1, 0));
        EXPECT_EQ(t->Get(1, 4), "");
    }
}

// A result with no data rows is still a table. The field count comes from the header names when
// they are sent, and is 0 for an empty array or a bare field count of zero, whose member name is
// capitalised differently.
TEST(SqlTable, EmptyResults)
{
    struct Case {
        const char* json;
        int fields;
    } cases[] = {
        {"{\"fieldCount\":2,\"values\":[\"ID\",\"Name\"],\"rowCount\":0}\n", 2},
        {"[]\n", 0},
        {"{\"FieldCount\":0}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto t = TSQLTable::Parse(c.json);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->RowCount(), 0);
        EXPECT_EQ(t->FieldCount(), c.fields);
        // Row 1 does not exist when RowCount() is 0, so it reads as empty text.
        EXPECT_EQ(t->Get(1, 0), "");
    }
}

TEST(SqlTable, BrokenAnswersGiveNoTable)
{
    // Each answer must give nullptr and never a partial table. That includes plain text, a bare
    // number, cut-off input, counts that disagree with the values, a missing or negative field
    // count, a name that is not a text, and trailing text. It also includes a bad escape or
    // invalid UTF-8 in any row, not just the first, rows that are not objects, an empty object and
    // an error object.
    const char* cases[] = {
        "",
        "   \n",
        "Bad Request",
        "135847004333",
        "[{\"ID\":1,\"Name\":\"a\"},{\"ID\":2,\"Na",                              // cut off
        "[{\"ID\":1,\"Name\":\"a\"},{\"ID\":2,\"Name\":\"b\"}",                   // no closing bracket
        "{\"fieldCount\":2,\"values\":[\"ID\",\"Name\",1],\"rowCount\":1}",       // values short
        "{\"fieldCount\":2,\"values\":[\"ID\",\"Name\",1,\"a\"],\"rowCount\":2}", // count wrong
        "{\"fieldCount\":2,\"values\":[\"ID\",\"Name\",1,\"a\"",                  // cut off
        "{\"values\":[\"ID\"]}",                                                  // no field count
        "{\"fieldCount\":1,\"values\":[null,1],\"rowCount\":1}",                  // name not a text
        "[{\"ID\":1,\"Name\":\"bad \\x escape\"}]",
        "[{\"ID\":1,\"Name\":\"a\"},{\"ID\":2,\"Name\":\"bad \\x escape in a later row\"}]",
        "[{\"ID\":1,\"Name\":\"a\"},{\"ID\":2,\"Name\":\"cut off after an escape \\",
        "[{\"ID\":1,\"Name\":\"a\"},{\"ID\":2,\"Name\":\"ends in a lone escape\\\"}]",
        "[{\"ID\":1,\"Name\":\"not UTF-8 \xC3\x28\"}]",
        "{\"fieldCount\":2,\"values\":[\"ID\",\"Name\",1,\"bad \\x escape\"],\"rowCount\":1}",
        "{\"fieldCount\":1,\"values\":[\"v\",\"not UTF-8 \xC3\x28\"]}",
        "{\"fieldCount\":-1,\"values\":[]}",
        "{\"fieldCount\":1,\"values\":[\"v\",1]} trailing",
        "[1,2,3]",
        "[{}]",
        "{\r\n\"errorCode\":400,\r\n\"errorText\":\"Bad Request\"\r\n}",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        EXPECT_EQ(TSQLTable::Parse(json), nullptr);
    }
}

// The first row fixes the columns. Row 2 lacks A and B, so those cells are null, while row 3's
// extra member C adds no column.
TEST(SqlTable, ExpandedRowThatStopsEarlyEndsInNulls)
{
    auto t = TSQLTable::Parse(
        "[{\"ID\":1,\"A\":\"x\",\"B\":2},{\"ID\":2},{\"ID\":3,\"A\":\"y\",\"B\":4,\"C\":5}]");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->RowCount(), 3);
    EXPECT_TRUE(t->IsNull(2, 1));
    EXPECT_TRUE(t->IsNull(2, 2));
    EXPECT_EQ(t->Get(3, 2), "4"); // surplus members of a later row are ignored
    EXPECT_EQ(t->GetAsInteger(3, 0), 3);
}

// Expanded answers that differ from the usual shape in one way each: every one must
// still give its cells, read by position.
TEST(SqlTable, ExpandedAnswersOfUnusualShape)
{
    struct Case {
        const char* name;
        std::string json;
        // rows[0] holds the expected field names, so each case has one more entry than the table's
        // RowCount().
        std::vector<std::vector<std::string>> rows; // row 0 = names
    } cases[] = {
        {"blanks and line breaks everywhere",
         " [ {\r\n \"ID\" : 1 ,\t\"Name\" : \"a\" } ,\n { \"ID\" : 2 , \"Name\" : \"b\" } ] \r\n",
         {{"ID", "Name"}, {"1", "a"}, {"2", "b"}}},
        {"later row names its keys otherwise",
         "[{\"ID\":1,\"Name\":\"a\"},{\"id\":2,\"NAME\":\"b\"},{\"Name\":\"c\",\"ID\":3}]",
         {{"ID", "Name"}, {"1", "a"}, {"2", "b"}, {"c", "3"}}},
        {"escaped key in the first row",
         "[{\"ID\":1,\"N\\u0061me\\\"\":\"a\"},{\"ID\":2,\"N\\u0061me\\\"\":\"b\"}]",
         {{"ID", "Name\""}, {"1", "a"}, {"2", "b"}}},
        {"keys longer than a block",
         "[{\"AVeryLongColumnNameIndeed\":1,\"AnotherLongColumnName_2\":\"x\"},"
         "{\"AVeryLongColumnNameIndeed\":2,\"AnotherLongColumnName_2\":\"y\"}]",
         {{"AVeryLongColumnNameIndeed", "AnotherLongColumnName_2"}, {"1", "x"}, {"2", "y"}}},
        {"key spelt like a value",
         "[{\"a\":\"\\\"a\\\":\",\"b\":1},{\"a\":\"\\\"b\\\":\",\"b\":2}]",
         {{"a", "b"}, {"\"a\":", "1"}, {"\"b\":", "2"}}},
        {"nested value in a later row",
         "[{\"ID\":1,\"V\":2},{\"ID\":2,\"V\":[3,{\"w\":\"]}\"}]}]",
         {{"ID", "V"}, {"1", "2"}, {"2", "[3,{\"w\":\"]}\"}]"}}},
        {"exponents, signs and literals",
         "[{\"a\":-0.5e+3,\"b\":1E-2,\"c\":true,\"d\":false},{\"a\":0,\"b\":-1,\"c\":false,\"d\":true}]",
         {{"a", "b", "c", "d"}, {"-0.5e+3", "1E-2", "true", "false"}, {"0", "-1", "false", "true"}}},
    };
    // Cells are taken by position, not by key. In the "otherwise" case the third row
    // {"Name":"c","ID":3} therefore puts "c" under ID. Escaped keys are decoded, and a key-like
    // text inside a value stays a value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = TSQLTable::Parse(c.json);
        ASSERT_NE(t, nullptr);
        // The +1 accounts for the names row at index 0 of c.rows.
        ASSERT_EQ(t->RowCount() + 1, static_cast<int>(c.rows.size()));
        ASSERT_EQ(t->FieldCount(), static_cast<int>(c.rows[0].size()));
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            for (std::size_t f = 0; f < c.rows[r].size(); ++f)
                EXPECT_EQ(t->Get(static_cast<int>(r), static_cast<int>(f)), c.rows[r][f])
                    << "row " << r << " field " << f;
    }
}

// Texts of every length up to a few blocks, with an escape at every place in them,
// and plain ones next to them: each must come back whole, in both layouts.
TEST(SqlTable, TextsOfEveryLengthWithEscapesAnywhere)
{
    struct Piece {
        const char* json;
        const char* text;
    } pieces[] = {{"\\\"", "\""}, {"\\\\", "\\"}, {"\\u0416", "Ж"}, {"\\n", "\n"}};
    std::string expanded = "[";
    std::string values = "{\"fieldCount\":3,\"values\":[\"e\",\"p\",\"n\"";
    std::vector<std::pair<std::string, std::string>> expected; // (escaped, plain) texts
    // For each piece, each length 0..40 and each position 0..length, one row is added. That gives
    // 4 × (41·42/2) = 4 × 861 = 3444 rows, so escapes land at every offset of texts that span
    // several blocks.
    for (const auto& piece : pieces)
        for (std::size_t length = 0; length <= 40; ++length)
            for (std::size_t at = 0; at <= length; ++at) {
                const std::string before(at, 'x');
                const std::string after(length - at, 'y');
                // The expected escaped cell is the x's, the decoded piece and the y's. The plain
                // cell is length copies of 'z', so its size equals the number written in column n.
                expected.emplace_back(before + piece.text + after, std::string(length, 'z'));
                const std::string e = "\"" + before + piece.json + after + "\"";
                const std::string plain = "\"" + expected.back().second + "\"";
                const std::string n = std::to_string(length);
                // expected was just extended, so a size of 1 means this is the first object and it
                // takes no leading comma.
                expanded += expected.size() == 1 ? "{" : ",{";
                expanded += "\"e\":" + e + ",\"p\":" + plain + ",\"n\":" + n + "}";
                // The values layout lists e, p and n as three consecutive cells per row after the
                // header names. It sends no rowCount, so the row count must come from the number
                // of values.
                values += "," + e + "," + plain + "," + n;
            }
    expanded += "]";
    values += "]}";
    for (const std::string& json : {expanded, values}) {
        // The first 20 characters are enough to tell the array layout from the object layout in a
        // failure message.
        SCOPED_TRACE(json.substr(0, 20));
        auto t = TSQLTable::Parse(json);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->RowCount(), static_cast<int>(expected.size()));
        for (int r = 1; r <= t->RowCount(); ++r) {
            const auto& e = expected[static_cast<std::size_t>(r - 1)];
            ASSERT_EQ(t->Get(r, 0), e.first) << "row " << r;
            ASSERT_EQ(t->Get(r, 1), e.second) << "row " << r;
            // Column n holds the bare number of 'z' characters in column p, so reading it as an
            // integer must match that text's length.
            ASSERT_EQ(t->GetAsInteger(r, 2), static_cast<std::int64_t>(e.second.size())) << "row " << r;
        }
    }
}

// Non-expanded answers beyond the usual shape: still a table.
TEST(SqlTable, NotExpandedAnswersOfUnusualShape)
{
    struct Case {
        const char* name;
        std::string json;
        std::vector<std::vector<std::string>> rows; // row 0 = names
    } cases[] = {
        {"escaped column name",
         "{\"fieldCount\":2,\"values\":[\"ID\",\"N\\u0061me\",1,\"a\"],\"rowCount\":1}",
         {{"ID", "Name"}, {"1", "a"}}},
        {"member names in other case, a member the table does not use",
         "{\"FIELDCOUNT\":1,\"extra\":{\"x\":[1,2]},\"Values\":[\"v\",\"a\",\"b\"],\"RowCount\":2}",
         {{"v"}, {"a"}, {"b"}}},
        {"nested value among the cells",
         "{\"fieldCount\":2,\"values\":[\"ID\",\"V\",1,[2,\"]\"],2,{\"w\":3}],\"rowCount\":2}",
         {{"ID", "V"}, {"1", "[2,\"]\"]"}, {"2", "{\"w\":3}"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = TSQLTable::Parse(c.json);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->RowCount() + 1, static_cast<int>(c.rows.size()));
        ASSERT_EQ(t->FieldCount(), static_cast<int>(c.rows[0].size()));
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            for (std::size_t f = 0; f < c.rows[r].size(); ++f)
                EXPECT_EQ(t->Get(static_cast<int>(r), static_cast<int>(f)), c.rows[r][f])
                    << "row " << r << " field " << f;
    }
}

// true, false and nested values keep their JSON text as sent, spaces included. 1E3 converts to
// 1000 both as a float and as an integer.
TEST(SqlTable, LiteralsAndNestedValuesKeepTheirJsonText)
{
    auto t = TSQLTable::Parse("[{\"a\":true,\"b\":false,\"c\":[1, 2],\"d\":{\"x\":1},\"e\":1E3}]");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Get(1, 0), "true");
    EXPECT_EQ(t->Get(1, 1), "false");
    EXPECT_EQ(t->Get(1, 2), "[1, 2]");
    EXPECT_EQ(t->Get(1, 3), "{\"x\":1}");
    EXPECT_EQ(t->GetAsFloat(1, 4), 1000.0);
    EXPECT_EQ(t->GetAsInteger(1, 4), 1000);
}

// FieldIndex ignores case. "id" and "RowID" find either column spelling, and it returns -1 for an
// absent or empty name.
TEST(SqlTable, ColumnLookupIgnoresCaseAndFindsTheIdColumn)
{
    struct Case {
        const char* json;
        const char* name;
        int index;
    } cases[] = {
        {"[{\"ID\":1,\"Fam\":\"a\",\"count(*)\":3}]", "fam", 1},
        {"[{\"ID\":1,\"Fam\":\"a\",\"count(*)\":3}]", "COUNT(*)", 2},
        {"[{\"ID\":1,\"Fam\":\"a\",\"count(*)\":3}]", "id", 0},
        {"[{\"ID\":1,\"Fam\":\"a\",\"count(*)\":3}]", "RowID", 0},
        {"[{\"Fam\":\"a\",\"RowID\":7}]", "id", 1},
        {"[{\"Fam\":\"a\",\"rowid\":7}]", "ID", 1},
        {"[{\"Fam\":\"a\",\"Im\":\"b\"}]", "id", -1},
        {"[{\"Fam\":\"a\",\"Im\":\"b\"}]", "Ot", -1},
        {"[{\"Fam\":\"a\",\"Im\":\"b\"}]", "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.json) + " / " + c.name);
        auto t = TSQLTable::Parse(c.json);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->FieldIndex(c.name), c.index);
    }
}

// GetAsInteger reads a leading integer prefix: "12abc" gives 12 and "abc" gives 0. "2.75"
// truncates to 2, and INT64_MIN comes back exactly. An empty text reads as 0.0.
TEST(SqlTable, NumbersFromCellTexts)
{
    auto t = TSQLTable::Parse(
        "{\"fieldCount\":1,\"values\":[\"v\",\"12abc\",\"abc\",\"-9223372036854775808\",\"2.75\",\"\"],\"rowCount\":5}");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetAsInteger(1, 0), 12);
    EXPECT_EQ(t->GetAsInteger(2, 0), 0);
    EXPECT_EQ(t->GetAsInteger(3, 0), INT64_MIN);
    EXPECT_EQ(t->GetAsInteger(4, 0), 2);
    EXPECT_EQ(t->GetAsFloat(4, 0), 2.75);
    EXPECT_EQ(t->GetAsFloat(5, 0), 0.0);
}

} // namespace
