// Result tables from answers whose counts lie. This program compiles the parser
// itself with the compiler's checks for undefined arithmetic, which end the program
// at the first integer overflow or out-of-range conversion.
#include "server_link/sql_table.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlTableLimits, CountsBeyondTheAnswerGiveNoTable)
{
    const char* cases[] = {
        "{\"fieldCount\":2,\"rowCount\":9223372036854775807,\"values\":[\"ID\",\"Name\",1,\"a\"]}",
        "{\"fieldCount\":1000000,\"rowCount\":9223372036854775,\"values\":[\"ID\"]}",
        "{\"fieldCount\":1,\"rowCount\":4611686018427387904,\"values\":[\"ID\",1]}",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        EXPECT_EQ(TSQLTable::Parse(json), nullptr);
    }
}

TEST(SqlTableLimits, TrueCountsStillParse)
{
    const auto table = TSQLTable::Parse(
        "{\"fieldCount\":2,\"rowCount\":2,\"values\":[\"ID\",\"Name\",1,\"a\",2,\"b\"]}");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->RowCount(), 2);
    EXPECT_EQ(table->Get(2, 1), "b");
}

TEST(SqlTableLimits, NumbersBeyondTheIntegerRangeReadAsZero)
{
    const auto table = TSQLTable::Parse("[{\"A\":1e300,\"B\":-1e300,\"C\":\"9.3e18\",\"D\":7.9}]");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetAsInteger(1, 0), 0);
    EXPECT_EQ(table->GetAsInteger(1, 1), 0);
    EXPECT_EQ(table->GetAsInteger(1, 2), 0);
    EXPECT_EQ(table->GetAsInteger(1, 3), 7);
}

} // namespace
