/*
 * Checks the serial date conversions. Calendar parts encode to a day count from 30 December 1899,
 * with the time as a fraction of the day. The tests also cover decoding back, ISO text in both
 * directions and packing into the bit-field time log. One shared table drives the full round trip,
 * and the other tests pin the rejection of impossible dates, millisecond rounding, the accepted
 * ISO spellings and the bit layout.
 */
#include "records/date_time.h"

#include <gtest/gtest.h>

namespace {

// One row of the round-trip table: the calendar parts, the serial number they encode to, and the
// ISO text expected for that serial.
struct DateCase {
    DateTimeParts parts;
    double serial;
    const char* iso;
};

// Serial numbers as the platform's date type (and Excel after 1 March 1900) gives them.
const DateCase dateCases[] = {
    {{1899, 12, 30}, 0.0, ""},
    {{1899, 12, 31}, 1.0, "1899-12-31"},
    {{1900, 3, 1}, 61.0, "1900-03-01"},
    {{2000, 2, 29}, 36585.0, "2000-02-29"},
    {{2022, 3, 16}, 44636.0, "2022-03-16"},
    {{2022, 3, 16, 14, 5, 30}, 44636.0 + (14 * 3600 + 5 * 60 + 30) / 86400.0, "2022-03-16T14:05:30"},
    {{2022, 12, 31, 23, 59, 59}, 44926.0 + 86399 / 86400.0, "2022-12-31T23:59:59"},
    {{1899, 12, 30, 6, 0, 0}, 0.25, "T06:00:00"},
    {{1899, 12, 29, 6, 0, 0}, -1.25, "1899-12-29T06:00:00"},
};

// Each row is checked three ways: encoding within 1e-9 of the serial, decoding the serial back
// field by field, and formatting the serial. Serial 0 formats as empty text, and a pure day
// fraction such as 0.25 formats as a time with no date part.
TEST(DateTime, EncodeDecodeAndIsoTable)
{
    for (const auto& c : dateCases) {
        SCOPED_TRACE(c.iso);
        const auto encoded = TryEncodeDateTime(c.parts);
        ASSERT_TRUE(encoded);
        EXPECT_NEAR(*encoded, c.serial, 1e-9);
        // For -1.25 the integer part -1 selects 29 December, and the .25 fraction adds six hours
        // rather than subtracting them, giving 06:00 on that day.
        const DateTimeParts back = DecodeDateTime(c.serial);
        EXPECT_EQ(back.year, c.parts.year);
        EXPECT_EQ(back.month, c.parts.month);
        EXPECT_EQ(back.day, c.parts.day);
        EXPECT_EQ(back.hour, c.parts.hour);
        EXPECT_EQ(back.minute, c.parts.minute);
        EXPECT_EQ(back.second, c.parts.second);
        EXPECT_EQ(DateTimeToIso(c.serial), c.iso);
    }
}

TEST(DateTime, RejectsInvalidCalendarParts)
{
    // 29 February in a non-leap year, month 13, hour 24 and year 0 are all refused, while 29
    // February 2024 is accepted because that year is a leap year.
    EXPECT_FALSE(TryEncodeDateTime({2023, 2, 29}));
    EXPECT_FALSE(TryEncodeDateTime({2022, 13, 1}));
    EXPECT_FALSE(TryEncodeDateTime({2022, 1, 1, 24, 0, 0}));
    EXPECT_FALSE(TryEncodeDateTime({0, 1, 1}));
    EXPECT_TRUE(TryEncodeDateTime({2024, 2, 29}));
}

TEST(DateTime, MillisecondsRoundThenCutOnTheWire)
{
    // 23:59:59.9996 rounds to the next day's midnight at millisecond precision.
    EXPECT_EQ(DateTimeToIso(EncodeDate(2022, 3, 16) + (86400 - 0.0004) / 86400.0), "2022-03-17");
    // 14:05:30.600 is cut to the second, not rounded.
    EXPECT_EQ(DateTimeToIso(EncodeDateTime(2022, 3, 16, 14, 5, 30, 600)), "2022-03-16T14:05:30");
}

TEST(DateTime, ParsesTheFrameworksIsoForms)
{
    const double day = EncodeDate(2022, 3, 16);
    const double full = EncodeDateTime(2022, 3, 16, 14, 5, 30);
    // An empty text parses to serial 0, the inverse of the empty ISO text for 0. An absent value
    // marks text that must be refused: an impossible day, hour 25, day-first order or trailing
    // characters.
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"", 0.0},
        {"2022-03-16", day},
        {"20220316", day},
        {"2022-03-16T14:05:30", full},
        {"2022-03-16 14:05:30", full},
        {"20220316T140530", full},
        {"2022-03-16T14:05:30Z", full},
        {"2022-03-16T14:05:30.250", EncodeDateTime(2022, 3, 16, 14, 5, 30, 250)},
        {"2022-03-16T14:05", EncodeDateTime(2022, 3, 16, 14, 5, 0)},
        {"T06:00:00", 0.25},
        {"2022-02-30", std::nullopt},
        {"2022-03-16T25:00:00", std::nullopt},
        {"16.03.2022", std::nullopt},
        {"2022-03-16junk", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = IsoToDateTime(c.text);
        // Presence must match before any value is compared, so a refused text never has an empty
        // optional dereferenced.
        ASSERT_EQ(parsed.has_value(), c.value.has_value());
        if (c.value) {
            EXPECT_NEAR(*parsed, *c.value, 1e-9);
        }
    }
}

TEST(DateTime, PacksTimeLogBitByBit)
{
    // Fields are packed from the low end. Seconds take 6 bits, minutes 6 from bit 6, hours 5 from
    // bit 12, day minus one 5 from bit 17, month minus one 4 from bit 22, and the year starts at
    // bit 26. So 16 March is stored as day 15 and month 2.
    const TTimeLog expected = (2022LL << 26) + (2LL << 22) + (15LL << 17) + (14LL << 12) + (5LL << 6) + 30;
    const TDateTime value = EncodeDateTime(2022, 3, 16, 14, 5, 30);
    EXPECT_EQ(DateTimeToTimeLog(value), expected);
    // Shifting right by 26 (6+6+5+5+4) and masking 12 bits recovers 2022.
    EXPECT_EQ((expected >> (6 + 6 + 5 + 5 + 4)) & 4095, 2022);
    EXPECT_NEAR(TimeLogToDateTime(expected), value, 1e-9);
    // Zero maps to zero in both directions, so an unset time log and an unset date stay unset.
    EXPECT_EQ(DateTimeToTimeLog(0), 0);
    EXPECT_EQ(TimeLogToDateTime(0), 0);
}

} // namespace
