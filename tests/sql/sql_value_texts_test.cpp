/*
 * Checks the conversions between dates, numbers and display texts: day numbers to "dd.mm.yyyy"
 * with an optional "hh:mm", date texts in several forms to the same display, the expansion of
 * two-digit years and the two-decimal form of floats. Parsing the locale's own date form depends
 * on LC_TIME, so those tests run under a fixture that sets the C locale and restores the old one
 * afterwards.
 */
#include "sql/value_texts.h"

#include <clocale>
#include <ctime>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "records/date_time.h"

namespace {

TEST(DateTimeToText, Cases)
{
    struct Case {
        TDateTime value;
        bool showTime;
        const char* expected;
    };
    // Day 0 stands for no date and shows as "отсутствует". Other day numbers count from
    // 30.12.1899, with the fraction as the time of day, so 0.5 is noon on that day and -1.0 is the
    // day before. Seconds and milliseconds are cut off and never rounded up into the next minute.
    const Case cases[] = {
        {0, false, "отсутствует"},
        {0, true, "отсутствует"},
        {0.5, false, "30.12.1899"},
        {0.5, true, "30.12.1899 12:00"},
        {EncodeDateTime(2021, 6, 5, 14, 7, 0), false, "05.06.2021"},
        {EncodeDateTime(2021, 6, 5, 14, 7, 0), true, "05.06.2021 14:07"},
        {EncodeDateTime(2021, 6, 5, 14, 7, 59), true, "05.06.2021 14:07"},
        {EncodeDateTime(2021, 6, 5, 14, 7, 59, 999), true, "05.06.2021 14:07"},
        {EncodeDate(2021, 6, 5), true, "05.06.2021 00:00"},
        {EncodeDate(1, 1, 1), false, "01.01.0001"},
        {EncodeDate(9999, 12, 31), false, "31.12.9999"},
        {-1.0, false, "29.12.1899"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateTimeToText(c.showTime, c.value), c.expected) << c.value;
}

TEST(DateTimeToText, UnrepresentableValuesDoNotFail)
{
    // NaN and values far outside any date must give some text rather than throw.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300};
    for (double v : values)
        EXPECT_NO_THROW(DateTimeToText(true, v));
}

TEST(NowToText, DateOnlyHasNoBlankOrColon)
{
    // dd.mm.yyyy is 10 characters, and adding " hh:mm" makes 16.
    const std::string text = NowToText(false);
    EXPECT_EQ(text.size(), 10u);
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_EQ(text.find(':'), std::string::npos);
    EXPECT_EQ(text, DateTimeToText(false, Today())); // fails only across midnight
    EXPECT_EQ(NowToText(true).size(), 16u);
}

// Runs the test under the C conventions of LC_TIME and puts the old ones back.
class DateTextToTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called with a null name, setlocale only reports the current locale. A null result falls
        // back to "C", so TearDown always has a name to restore.
        const char* old = std::setlocale(LC_TIME, nullptr);
        m_saved = old ? old : "C";
        std::setlocale(LC_TIME, "C");
    }
    void TearDown() override { std::setlocale(LC_TIME, m_saved.c_str()); }
    std::string m_saved;
};

TEST_F(DateTextToTextTest, AcceptedTexts)
{
    struct Case {
        const char* text;
        bool showTime;
        const char* expected;
    };
    // Texts with a zone offset are shifted to UTC, which may change the day: 01:30 at +03:00 is
    // 22:30 the day before. Offsets may be written as +hh:mm, +hhmm or +hh. An empty text gives an
    // empty result, and a day number may use a point or a comma before its fraction.
    const Case cases[] = {
        {"", false, ""},
        {"", true, ""},
        // ISO, with and without zone
        {"2021-06-05T14:07:00", false, "05.06.2021"},
        {"2021-06-05T14:07:00", true, "05.06.2021 14:07"},
        {"2021-06-05T14:07:00.000Z", true, "05.06.2021 14:07"},
        {"2021-06-05T23:30:00+03:00", true, "05.06.2021 20:30"},
        {"2021-06-05T01:30:00+03:00", true, "04.06.2021 22:30"},
        {"2021-06-05T23:30:00-02:00", true, "06.06.2021 01:30"},
        {"2021-06-05T23:30:00+0530", true, "05.06.2021 18:00"},
        {"2021-06-05T23:30:00+03", true, "05.06.2021 20:30"},
        {"1899-12-30T00:00:00", true, "отсутствует"},
        // the server's text of a date at midnight
        {"2021-06-05", false, "05.06.2021"},
        {"2021-06-05", true, "05.06.2021 00:00"},
        {"2021-06-05 14:07", true, "05.06.2021 14:07"},
        // dd.mm.yyyy with and without time
        {"05.06.2021", false, "05.06.2021"},
        {"5.6.2021", false, "05.06.2021"},
        {"05.06.2021 14:07", true, "05.06.2021 14:07"},
        {"05.06.2021 14:07:59", true, "05.06.2021 14:07"},
        {" 05.06.2021 ", false, "05.06.2021"},
        {"30.12.1899", true, "отсутствует"},
#ifdef _WIN32
        // the user's short date form (under Wine in the C locale, en-US's M/d/yyyy)
        {"06/05/2021", false, "05.06.2021"},
        {"6/5/2021 14:07", true, "05.06.2021 14:07"},
#else
        // the process's LC_TIME conventions (C: mm/dd/yy)
        {"06/05/21", false, "05.06.2021"},
        {"06/05/21 14:07", true, "05.06.2021 14:07"},
#endif
        // day numbers
        {"44352", false, "05.06.2021"},
        {"44352.5", true, "05.06.2021 12:00"},
        {"44352,5", true, "05.06.2021 12:00"},
        {"0", true, "отсутствует"},
        {"-1", false, "29.12.1899"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateTextToText(c.text, c.showTime), c.expected) << "'" << c.text << "'";
}

TEST_F(DateTextToTextTest, RejectedTexts)
{
    // Every text here must throw EConvertError. The causes are a bad field, an impossible date,
    // trailing text, only blanks, or a number that is no finite day number up to 31.12.9999.
    const char* const texts[] = {
        "2021-06-05t14:07:00",        // lower-case t is no ISO separator, nor anything else
        "2021-13-05T14:07:00",        // invalid month in the ISO branch
        "2021-06-05T25:07:00",        // invalid hour
        "2021-06-05T14:07:00+3",      // one-digit offset
        "2021-06-05T14:07:00+03:00x", // text after the offset
        "Tuesday",
        "31.02.2021",
        "2021-02-30",
        "2021-06-05x",
        "05.06.2021 25:00",
        "05.06.2021x",
        "abc",
        "inf",
        "nan",
        "1e300",
        "3000000",
        "   ",
    };
    for (const char* text : texts)
        EXPECT_THROW(DateTextToText(text, true), EConvertError) << "'" << text << "'";
}

TEST_F(DateTextToTextTest, TwoDigitYearFollowsTheWindowOf99)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX form of localtime that fills the caller's struct.
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    // The current year's two digits give the current year, the next year's give the
    // year a century before it.
    EXPECT_EQ(DateTextToText(fmt::format("05.06.{:02}", year % 100), false), fmt::format("05.06.{}", year));
    EXPECT_EQ(DateTextToText(fmt::format("05.06.{:02}", (year + 1) % 100), false),
              fmt::format("05.06.{}", year + 1 - 100));
}

TEST(TwoDigitYear, Window)
{
    EXPECT_EQ(TwoDigitYearCenturyWindow, 99);
    struct Case {
        int yy;
        int current;
        int window;
        int expected;
    };
    // The result is the year ending in yy within the hundred years that start at current - window.
    // For 2022 and window 50 that span is 1972 to 2071, so 71 gives 2071 and 72 gives 1972. With
    // window 0 the span starts at the current year itself.
    const Case cases[] = {
        {0, 2022, 99, 2000},  {22, 2022, 99, 2022}, {23, 2022, 99, 1923}, {99, 2022, 99, 1999},
        {71, 2022, 50, 2071}, {72, 2022, 50, 1972}, {0, 2000, 99, 2000},  {1, 2000, 99, 1901},
        {99, 2099, 99, 2099}, {45, 2022, 0, 2045},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandTwoDigitYear(c.yy, c.current, c.window), c.expected)
            << c.yy << " in " << c.current << " window " << c.window;
}

TEST(FloatToText, Cases)
{
    struct Case {
        int precision;
        float value;
        const char* expected;
    };
    // Precision counts significant digits. The value is rounded once, to whichever of those digits
    // and two decimals is fewer, and the text always shows two decimals. So 12.345 at 3 digits
    // becomes 12.3 and shows as "12.30", while 1234.5 shows as "1230.00". A result that rounds to
    // zero has no minus sign.
    const Case cases[] = {
        {3, 1.95f, "1.95"},
        {3, 1.8f, "1.80"},
        {3, 2.0f, "2.00"},
        {3, 12.345f, "12.30"},
        {3, -1.5f, "-1.50"},
        {3, 0.0f, "0.00"},
        {3, -0.0f, "0.00"},
        {3, 0.125f, "0.13"},
        {3, 0.001f, "0.00"},
        {3, -0.004f, "0.00"},
        {3, 9.996f, "10.00"},
        {3, 99.96f, "100.00"},
        {3, 1234.5f, "1230.00"},
        {2, 1.95f, "2.00"},
        {5, 12.345f, "12.35"},
        {0, 1.95f, "2.00"},
        {3, 1e20f, "100000000000000000000.00"},
        // one rounding, at the second decimal when it comes before the last
        // significant digit: 0.6145 is 0.61, not 0.615 and then 0.62
        {3, 0.6145f, "0.61"},
        {3, -0.2346801f, "-0.23"},
        {3, 0.006f, "0.01"},
        // exact halves round away from zero
        {2, 12.5f, "13.00"},
        {2, -12.5f, "-13.00"},
        {3, 2.375f, "2.38"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToText(static_cast<std::uint8_t>(c.precision), c.value), c.expected)
            << c.value << " precision " << c.precision;
}

TEST(FloatToText, NonFiniteValuesAndLocale)
{
    // Non-finite values give upper-case words instead of digits.
    EXPECT_EQ(FloatToText(3, std::numeric_limits<float>::quiet_NaN()), "NAN");
    EXPECT_EQ(FloatToText(3, std::numeric_limits<float>::infinity()), "INF");
    EXPECT_EQ(FloatToText(3, -std::numeric_limits<float>::infinity()), "-INF");
    // A locale with a comma as decimal separator does not change the point.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    // The check runs only if one of the two comma-separator locales is installed; the old
    // LC_NUMERIC is restored either way.
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(FloatToText(3, 1.95f), "1.95");
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(VersionToText, BlankSmallVThenNumber)
{
    // The version is " v" followed by the two-decimal text of the number.
    EXPECT_EQ(VersionToText(1.95f), " v1.95");
    EXPECT_EQ(VersionToText(1.8f), " v1.80");
    EXPECT_EQ(VersionToText(2.0f), " v2.00");
}

} // namespace
