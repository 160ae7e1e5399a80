/*
 * Checks the SQL text builders of the conditions header: filters by organisation, period, id and
 * year, the joining of conditions with AND or WHERE, the record-kind filters, the age expression
 * and the replace-value update. Bound values appear in the expected texts as ":(value):", quoted
 * and with doubled single quotes when they are text. Tests that change the global CurrentMO use a
 * fixture that restores it, so the order in which tests run does not matter.
 */
#include "sql/conditions.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "records/date_time.h"
#include "server_link/globals.h"

namespace {

// Packed date-time written out bit by bit, independent of the records layer.
std::int64_t Packed(int y, int mo, int d, int h, int mi, int s)
{
    // Seconds take the low 6 bits, minutes the next 6, the hour 5, day-1 5 and month-1 4, and the
    // year starts at bit 26. So Packed(2022, 1, 1, 0, 0, 0) is 2022 << 26 = 135694123008. The year
    // filter's shift of 6+6+5+5+4 and mask of 4095 read back exactly this year field.
    return (std::int64_t{y} << 26) | (std::int64_t{mo - 1} << 22) | (std::int64_t{d - 1} << 17) |
           (std::int64_t{h} << 12) | (std::int64_t{mi} << 6) | s;
}

// Wraps a number the way the filters write a bound value: 42 becomes ":(42):".
std::string Marker(std::int64_t v) { return ":(" + std::to_string(v) + "):"; }

// Saves the global CurrentMO before each test and puts it back afterwards, so a test may set it
// freely.
class CurrentMOGuard : public ::testing::Test {
protected:
    void SetUp() override { m_saved = CurrentMO; }
    void TearDown() override { CurrentMO = m_saved; }
    std::int32_t m_saved = 0;
};

using MOFilter = CurrentMOGuard;

TEST_F(MOFilter, ZeroTakesCurrentMOOtherIdsStand)
{
    struct Case {
        std::int32_t current;
        std::int32_t id;
        const char* expected;
    };
    // Id 0 stands for the current organisation and is replaced by CurrentMO, whatever its value,
    // even -1. Any other id, negative ones included, is bound as it is.
    const Case cases[] = {
        {-1, 0, "r.mo = :(-1):"}, {0, 0, "r.mo = :(0):"},  {12, 0, "r.mo = :(12):"},
        {-1, 5, "r.mo = :(5):"},  {12, 5, "r.mo = :(5):"}, {3, -1, "r.mo = :(-1):"},
    };
    for (const Case& c : cases) {
        CurrentMO = c.current;
        EXPECT_EQ(GetMOFilter(c.id), c.expected) << "CurrentMO " << c.current << " id " << c.id;
    }
}

TEST(PeriodFilter, ColumnAndBoundsPerBasis)
{
    const TDateTime first = EncodeDate(2022, 1, 1);
    const TDateTime last = EncodeDate(2022, 1, 31);
    const std::string iso = ":('2022-01-01T00:00:00.000Z'): AND :('2022-01-31T23:59:59.000Z'):";
    const std::string packed = Marker(Packed(2022, 1, 1, 0, 0, 0)) + " AND " +
                               Marker(Packed(2022, 1, 31, 23, 59, 59));
    struct Case {
        int basis;
        std::string expected;
    };
    // Bases 1 and 2 filter DateNapad and DateObr with ISO texts in UTC, and basis 10 filters
    // work.Created. Every other basis shown, including 0, 3, -1 and 11, falls back to r.Created,
    // whose bounds are packed numbers.
    const Case cases[] = {
        {0, "r.Created BETWEEN " + packed},  {1, "DateNapad BETWEEN " + iso},
        {2, "DateObr BETWEEN " + iso},       {10, "work.Created BETWEEN " + packed},
        {3, "r.Created BETWEEN " + packed},  {-1, "r.Created BETWEEN " + packed},
        {11, "r.Created BETWEEN " + packed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPeriodFilter(c.basis, first, last), c.expected) << "basis " << c.basis;
}

TEST(PeriodFilter, OneDayRunsFromMidnightToLastSecond)
{
    // Equal first and last days still give a whole day, because the upper bound is the day plus
    // 23:59:59.
    const TDateTime day = EncodeDate(2021, 6, 5);
    EXPECT_EQ(GetPeriodFilter(1, day, day),
              "DateNapad BETWEEN :('2021-06-05T00:00:00.000Z'): AND :('2021-06-05T23:59:59.000Z'):");
    EXPECT_EQ(GetPeriodFilter(0, day, day), "r.Created BETWEEN " + Marker(Packed(2021, 6, 5, 0, 0, 0)) +
                                                " AND " + Marker(Packed(2021, 6, 5, 23, 59, 59)));
}

TEST(PeriodFilter, UpperBoundCrossesMonthAndYearEndsExactly)
{
    // Adding 23:59:59 to the last day must not spill into the next day.
    struct Case {
        int y, m, d;
        const char* upper;
    };
    const Case cases[] = {
        {2021, 12, 31, "2021-12-31T23:59:59.000Z"},
        {2020, 2, 29, "2020-02-29T23:59:59.000Z"},
        {2022, 2, 28, "2022-02-28T23:59:59.000Z"},
    };
    for (const Case& c : cases) {
        const TDateTime day = EncodeDate(c.y, c.m, c.d);
        // Only the upper bound is searched for. It must stay on the given day at a year end, on a
        // leap day and on the last day of a plain February.
        EXPECT_NE(GetPeriodFilter(2, day, day).find(c.upper), std::string::npos) << c.upper;
    }
}

TEST(PeriodFilter, TimeOfDayInArgumentsShiftsBounds)
{
    const TDateTime first = EncodeDateTime(2022, 3, 1, 8, 30, 0);
    const TDateTime last = EncodeDateTime(2022, 3, 2, 1, 0, 0);
    // The lower bound keeps the time of first as it is, while 23:59:59 is added to last:
    // 2022-03-02 01:00:00 plus 23:59:59 gives 2022-03-03 00:59:59.
    EXPECT_EQ(GetPeriodFilter(1, first, last),
              "DateNapad BETWEEN :('2022-03-01T08:30:00.000Z'): AND :('2022-03-03T00:59:59.000Z'):");
}

TEST(IdFilter, BindsTheId)
{
    EXPECT_EQ(GetIdFilter(42), "id = :(42):");
    EXPECT_EQ(GetIdFilter(0), "id = :(0):");
    // GetBaseFilter gives an empty condition for both ids tried.
    EXPECT_EQ(GetBaseFilter(0), "");
    EXPECT_EQ(GetBaseFilter(7), "");
}

TEST(YearFilter, Cases)
{
    // The year is read from the packed r.Created by shifting out 26 bits and keeping 12. The year
    // text is pasted in unquoted, not bound.
    const std::string year2021 = "r.Created >> 6+6+5+5+4 & 4095  = 2021";
    struct Case {
        const char* condition;
        const char* year;
        std::string expected;
    };
    // The text "Все года" drops the year filter and leaves the condition as it is. The match is
    // exact, so the lower-case spelling is pasted in as if it were a year.
    const Case cases[] = {
        {"", "2021", year2021},
        {"r.mo = :(5):", "2021", "r.mo = :(5): AND " + year2021},
        {"  ", "2021", "  " + year2021}, // blanks are no condition: no dangling AND
        {"", "Все года", ""},
        {"r.mo = :(5):", "Все года", "r.mo = :(5):"},
        {"", "все года", "r.Created >> 6+6+5+5+4 & 4095  = все года"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddYearFilter(c.condition, c.year), c.expected) << "'" << c.condition << "' " << c.year;
    EXPECT_EQ(GetYearCondition("work.Created", "2015"), "work.Created >> 6+6+5+5+4 & 4095  = 2015");
}

TEST(Where, BlankPassesThroughOtherwiseWhere)
{
    struct Case {
        std::string condition;
        std::string expected;
    };
    // A condition made only of blanks or control characters, \x01 included, comes back unchanged
    // rather than as a bare WHERE. Otherwise " WHERE " is put before it and its own blanks are
    // kept.
    const Case cases[] = {
        {"", ""},
        {"   ", "   "},
        {std::string("\t\r\n \x01", 5), std::string("\t\r\n \x01", 5)},
        {"id = :(1):", " WHERE id = :(1):"},
        {"  id = :(1): ", " WHERE   id = :(1): "},
        {"Д", " WHERE Д"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddWhere(c.condition), c.expected) << "'" << c.condition << "'";
}

TEST(Join, AndOnlyBetweenTwoNonBlankConditions)
{
    struct Case {
        const char* a;
        const char* b;
        const char* expected;
    };
    // When one side is blank, the two texts are simply put together, blanks and all, so "a = 1"
    // and "  " give "a = 1  ".
    const Case cases[] = {
        {"a = 1", "b = 2", "a = 1 AND b = 2"},
        {"a = 1", "  ", "a = 1  "},
        {"  ", "b = 2", "  b = 2"},
        {"", "b = 2", "b = 2"},
        {"a = 1", "", "a = 1"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinConditions(c.a, c.b), c.expected) << "'" << c.a << "' '" << c.b << "'";
}

TEST(Condition, WhereOrAndDependsOnTheWordAnywhere)
{
    struct Case {
        const char* sql;
        const char* condition;
        const char* expected;
    };
    // A "where" counts only as a whole word, in any case, outside single quotes (with '' as an
    // escaped quote), double quotes and square brackets, and an unclosed quote hides the rest of
    // the text. Only such a word adds " AND "; otherwise " WHERE " is added. An empty SQL text
    // gives just the condition led by " WHERE ".
    const Case cases[] = {
        {"select * from recs r", "id = 1", "select * from recs r WHERE id = 1"},
        {"select * from recs r where a = 1", "id = 1", "select * from recs r where a = 1 AND id = 1"},
        {"SELECT * FROM recs r WhErE a = 1", "id = 1", "SELECT * FROM recs r WhErE a = 1 AND id = 1"},
        {"select * from t\nwhere(a = 1)", "x", "select * from t\nwhere(a = 1) AND x"},
        {"select * from t where name = 'it''s where'", "x",
         "select * from t where name = 'it''s where' AND x"},
        {"select * from t where a = :('x'):", "x", "select * from t where a = :('x'): AND x"},
        {"select * from recs r", "", "select * from recs r"},
        {"", "id = 1", " WHERE id = 1"},
        {"wher", "x", "wher WHERE x"},
        // A "where" that is no clause does not count: AND would dangle there.
        {"select nowhere from t", "id = 1", "select nowhere from t WHERE id = 1"},
        {"select whereabouts, where_1 from t", "x", "select whereabouts, where_1 from t WHERE x"},
        {"select 'where' as a from t", "x", "select 'where' as a from t WHERE x"},
        {"select \"where\" from t", "x", "select \"where\" from t WHERE x"},
        {"select 'it''s where' from t", "x", "select 'it''s where' from t WHERE x"},
        {"select [where] from t", "x", "select [where] from t WHERE x"},
        {"select 'unclosed where", "x", "select 'unclosed where WHERE x"},
        // Blanks are no condition: " WHERE " with nothing after it would break the text.
        {"select * from recs r", " ", "select * from recs r"},
        {"select * from recs r", "\t\r\n", "select * from recs r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddCondition(c.sql, c.condition), c.expected) << c.sql;
}

TEST(RecsFilter, KindsOneToFiveOthersUnchanged)
{
    const std::string base = "select * from recs r";
    struct Case {
        int kind;
        std::string expected;
    };
    // Kinds 1 to 5 each add one fixed condition; any other kind leaves the text as it is.
    const Case cases[] = {
        {1, base + " WHERE Zabol      = \"Д\""},
        {2, base + " WHERE ZabolKlesh = \"Д\""},
        {3, base + " WHERE Lab = \"Д\""},
        {4, base + " WHERE Date(DateImmunog) is not null"},
        {5, base + " WHERE Date(DateVakzin) is not null"},
        {0, base},
        {6, base},
        {-1, base},
    };
    for (const Case& c : cases) {
        std::string sql = base;
        AddRecsFilter(sql, c.kind);
        EXPECT_EQ(sql, c.expected) << "kind " << c.kind;
    }
    // An existing WHERE gets the filter joined with AND, as AddCondition does.
    std::string withWhere = base + " WHERE r.mo = :(3):";
    AddRecsFilter(withWhere, 3);
    EXPECT_EQ(withWhere, base + " WHERE r.mo = :(3): AND Lab = \"Д\"");
}

TEST(AgeExpression, FullYearsOnTheAttackDate)
{
    // The year difference is cut by one when the attack's month and day come before the
    // birthday's, since the comparison counts as 1 when true. Born 2000-08-10 and attacked
    // 2021-06-05: 2021 - 2000 = 21, and "06-05" < "08-10" holds, so the age is 20.
    EXPECT_EQ(GetAgeExpression("Dr", "DateNapad"),
              "(strftime(\"%Y\", DateNapad) - strftime(\"%Y\", Dr)) - "
              "(strftime(\"%m-%d\", DateNapad) < strftime(\"%m-%d\", Dr))");
}

TEST(ReplaceValue, NewBoundFirstOldSecond)
{
    struct Case {
        const char* column;
        const char* oldValue;
        const char* newValue;
        const char* expected;
    };
    // The new value is bound in SET and the old one in WHERE. Single quotes in either are doubled,
    // and an empty old value is bound as ''.
    const Case cases[] = {
        {"UkusRegion", "OLD", "NEW", "update recs set UkusRegion = :('NEW'): WHERE UkusRegion = :('OLD'):"},
        {"UkusRegion", "Ачинский", "д'Артаньян",
         "update recs set UkusRegion = :('д''Артаньян'): WHERE UkusRegion = :('Ачинский'):"},
        {"UkusRegion", "", "?", "update recs set UkusRegion = :('?'): WHERE UkusRegion = :(''):"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetReplaceValueSQL(c.column, c.oldValue, c.newValue), c.expected);
}

} // namespace
