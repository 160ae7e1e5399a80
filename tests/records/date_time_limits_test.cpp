// Date conversions with values far outside the calendar, and numbers beyond the
// range of the fields they fill. This program compiles the records itself with the compiler's checks for undefined arithmetic, which end
// the program at the first out-of-range conversion or overflow.
#include "records/data_records.h"
#include "records/date_time.h"
#include "records/record.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(DateTimeLimits, ValuesBeyondTheCalendarDecodeToNothing)
{
    const double values[] = {
        1e300,
        -1e300,
        9.3e18,
        -9.3e18,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        2958466.0, // 10000-01-01
        -693594.0, // 31 December of the year 0
    };
    for (const double value : values) {
        SCOPED_TRACE(value);
        const DateTimeParts parts = DecodeDateTime(value);
        EXPECT_EQ(parts.year, 0);
        EXPECT_EQ(DateTimeToTimeLog(value), 0);
        DateTimeToIso(value);
    }
}

TEST(DateTimeLimits, EndsOfTheCalendarStillDecode)
{
    struct Case {
        double value;
        int year, month, day;
    };
    const Case cases[] = {
        {-693593.0, 1, 1, 1},
        {2958465.0, 9999, 12, 31},
        {2958465.5, 9999, 12, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const DateTimeParts parts = DecodeDateTime(c.value);
        EXPECT_EQ(parts.year, c.year);
        EXPECT_EQ(parts.month, c.month);
        EXPECT_EQ(parts.day, c.day);
    }
}

TEST(DateTimeLimits, NumbersBeyondTheIntegerRangeFillNothing)
{
    struct Case {
        const char* json;
        std::int64_t id;
        std::int32_t mo;
    };
    const Case cases[] = {
        {"{\"ID\":1e300,\"MO\":-1e300}", 0, 0},
        {"{\"ID\":\"9.3e18\",\"MO\":\"1e19\"}", 0, 0},
        {"{\"ID\":4.0,\"MO\":\"7.9\"}", 4, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        TSQLRecs record;
        record.MO = 99;
        ASSERT_TRUE(RecordFromJson(record, c.json));
        EXPECT_EQ(record.ID, c.id);
        EXPECT_EQ(record.MO, c.mo);
    }
}

} // namespace
