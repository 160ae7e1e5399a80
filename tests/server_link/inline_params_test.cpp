/*
 * Tests FormatUTF8, which replaces each "?" of a format string, left to right, with the next value
 * wrapped in ":(" and "):". Integers are written bare and text in single quotes with each inner
 * quote doubled. Floats are written in their shortest form, and NaN or infinity is written as
 * null. A "?" with no value left stays as it is, and values beyond the last mark are dropped.
 */
#include "server_link/inline_params.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One case: the format, the values in the order the marks take them, and the exact expected text.
// The lambda passed to INSTANTIATE_TEST_SUITE_P turns name into the test's name, so each name must
// be a unique identifier.
struct FormatCase {
    const char* name;
    std::string format;
    std::vector<SqlParam> values;
    std::string expected;
};

class FormatUTF8Cases : public ::testing::TestWithParam<FormatCase> { };

TEST_P(FormatUTF8Cases, WritesMarkers)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatUTF8(c.format, c.values), c.expected);
}

// Used by the limits case to check that both ends of the 64-bit range print whole, for example the
// minimum as -9223372036854775808.
const std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
const std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

// The "why?" case shows that inserted text is not scanned again: its "?" stays and 5 goes to the
// next mark in the format.
INSTANTIATE_TEST_SUITE_P(
    InlineParams, FormatUTF8Cases,
    ::testing::Values(
        FormatCase{"Integer", "r.mo = ?", {7}, "r.mo = :(7):"},
        FormatCase{"NegativeInteger", "r.mo = ?", {-1}, "r.mo = :(-1):"},
        FormatCase{
            "Int64Limits", "? ?", {kMax64, kMin64}, ":(9223372036854775807): :(-9223372036854775808):"},
        FormatCase{"Text", "Name=?", {"version"}, "Name=:('version'):"},
        FormatCase{"TextQuoteDoubled", "Name=?", {"O'Brien"}, "Name=:('O''Brien'):"},
        FormatCase{"TextOnlyQuotes", "?", {"''"}, ":(''''''):"}, FormatCase{"EmptyText", "?", {""}, ":(''):"},
        FormatCase{"CyrillicText", "UkusRegion = ?", {"Ачинский р-н"}, "UkusRegion = :('Ачинский р-н'):"},
        FormatCase{"DoubleQuoteKept", "?", {"say \"hi\""}, ":('say \"hi\"'):"},
        FormatCase{"Float", "x > ?", {1.5}, "x > :(1.5):"},
        FormatCase{"FloatShortest", "?", {0.1}, ":(0.1):"}, FormatCase{"SingleFloat", "?", {1.5f}, ":(1.5):"},
        FormatCase{"NotANumberIsNull", "?", {std::nan("")}, ":(null):"},
        FormatCase{"InfinityIsNull", "?", {std::numeric_limits<double>::infinity()}, ":(null):"},
        FormatCase{"MixedLeftToRight",
                   "a = ? AND b = ? AND c = ?",
                   {"x", 2, 2.25},
                   "a = :('x'): AND b = :(2): AND c = :(2.25):"},
        FormatCase{"QuestionMarkInsideValueNotReplaced",
                   "a = ? AND b = ?",
                   {"why?", 5},
                   "a = :('why?'): AND b = :(5):"},
        FormatCase{"NoMarks", "select * from recs", {1, "x"}, "select * from recs"},
        FormatCase{"SurplusValuesIgnored", "id = ?", {1, 2, 3}, "id = :(1):"},
        FormatCase{"MissingValuesLeaveMark", "a = ? AND b = ?", {1}, "a = :(1): AND b = ?"},
        FormatCase{"NoValuesAtAll", "a = ?", {}, "a = ?"},
        FormatCase{"AdjacentMarks", "??", {1, "b"}, ":(1)::('b'):"}, FormatCase{"EmptyFormat", "", {1}, ""}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// Integer types of other widths and signedness also become SqlParam values and print bare, for
// example 4000000000u as 4000000000.
TEST(InlineParams, IntegerKindsTravelBare)
{
    const std::int16_t small = -12;
    const std::uint32_t unsignedValue = 4000000000u;
    const long long packed = 135693922304LL;
    EXPECT_EQ(FormatUTF8("? ? ?", {small, unsignedValue, packed}), ":(-12): :(4000000000): :(135693922304):");
}

// A ready-made vector works as the value list, and a std::string value is quoted and escaped like
// a literal.
TEST(InlineParams, ValuesFromAVector)
{
    const std::vector<SqlParam> values{std::string("a'b"), 3};
    EXPECT_EQ(FormatUTF8("? ?", values), ":('a''b'): :(3):");
}

} // namespace
