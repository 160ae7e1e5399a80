// The SQL pieces run on the development server: the markers are bound as the
// intended values, the ISO bounds compare as dates, the year expression and the
// list filters select what they name, the age expression counts full years.
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "records/data_records.h"
#include "records/date_time.h"
#include "records/model.h"
#include "server_link/globals.h"
#include "server_link/inline_params.h"
#include "server_link/rest_client.h"
#include "sql/conditions.h"
#include "sql/sort_orders.h"
#include "tests/support/dev_server.h"

namespace {

// One case inserted by the fixture. Dates equal to 0 leave that date unset, and created overwrites
// the server's Created value through a separate update.
struct CaseRow {
    std::int32_t mo;
    TDateTime dateNapad;
    TDateTime dateObr;
    TTimeLog created; // set after the add; 0 keeps the server's time
    const char* zabolKVE;
    const char* zabolKBKlesh;
    const char* labIFAHuman;
    TDateTime dateImmunog;
    TDateTime dateVakzin;
    TDateTime dr;
    const char* region;
};

// Packs a time stamp into bit fields: seconds in bits 0–5, minutes from bit 6, hours from bit 12,
// day − 1 from bit 17, month − 1 from bit 22 and the year from bit 26. For example, 2022-01-01
// 00:00:00 is 2022 << 26.
TTimeLog Packed(int y, int mo, int d, int h, int mi, int s)
{
    return (std::int64_t{y} << 26) | (std::int64_t{mo - 1} << 22) | (std::int64_t{d - 1} << 17) |
           (std::int64_t{h} << 12) | (std::int64_t{mi} << 6) | s;
}

class ConditionsOnServer : public ::testing::Test {
protected:
    // The server, model, client and the five cases are created once and shared by every test in
    // the suite.
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<trimelon::testing::DevServer>();
        s_model = CreateModel();
        s_client = std::make_unique<TSQLHttpClient>(s_server->host(), s_server->portText(), *s_model);
        ASSERT_TRUE(s_client->SetUser("Admin", "kvartel"));

        const TDateTime d = 0;
        const CaseRow rows[] = {
            // id 1..7 in this order
            {5, EncodeDate(2021, 12, 31), EncodeDate(2022, 1, 1), Packed(2021, 12, 31, 23, 59, 59), "Д", "Н",
             "Н", d, d, EncodeDate(2000, 6, 5), "Ачинский"},
            {5, EncodeDate(2022, 1, 1), EncodeDate(2022, 1, 31), Packed(2022, 1, 1, 0, 0, 0), "Н", "Д", "Н",
             EncodeDate(2022, 1, 2), d, EncodeDate(2000, 1, 2), "Ачинский"},
            {5, EncodeDateTime(2022, 1, 31, 23, 59, 59), EncodeDate(2022, 2, 1),
             Packed(2022, 1, 31, 23, 59, 59), "Н", "Н", "Д", d, EncodeDate(2022, 2, 3),
             EncodeDate(2000, 2, 1), "д'Артаньян"},
            {7, EncodeDate(2022, 2, 1), EncodeDate(2022, 2, 1), Packed(2022, 2, 1, 0, 0, 0), "Н", "Н", "Н", d,
             d, EncodeDate(1990, 2, 1), "Ачинский"},
            {7, EncodeDateTime(2022, 1, 15, 10, 30, 0), EncodeDate(2021, 12, 31), Packed(2021, 1, 1, 0, 0, 0),
             "Д", "Д", "Д", EncodeDate(2022, 1, 16), EncodeDate(2022, 1, 17), EncodeDate(2000, 2, 29),
             "Ачинский"},
        };
        for (const CaseRow& row : rows) {
            TSQLRecs rec;
            rec.Fam = "Тест";
            rec.MO = row.mo;
            rec.DateNapad = row.dateNapad;
            rec.DateObr = row.dateObr;
            rec.ZabolKVE = row.zabolKVE;
            rec.ZabolKBKlesh = row.zabolKBKlesh;
            rec.LabIFAHuman = row.labIFAHuman;
            rec.DateImmunog = row.dateImmunog;
            rec.DateVakzin = row.dateVakzin;
            rec.Dr = row.dr;
            rec.UkusRegion = row.region;
            const std::int64_t id = s_client->Add(rec);
            ASSERT_GT(id, 0);
            // Created is set after the add, with the values bound to the ? markers, so that the
            // Created bounds can be tested with chosen times.
            ASSERT_TRUE(
                s_client->Execute(FormatUTF8("update recs set Created = ? where id = ?", {row.created, id})));
        }
    }
    // The client is released before the model it was constructed with, and the server last.
    static void TearDownTestSuite()
    {
        s_client.reset();
        s_model.reset();
        s_server.reset();
    }

    // The IDs of the cases that the condition selects, in id order, as "1,3".
    static std::string Ids(const std::string& condition, const std::string& order = " ORDER BY r.id ASC")
    {
        // An empty condition lists every case. A refused query returns a marked text, so the
        // failed check shows the condition rather than an empty id list.
        auto table = s_client->ExecuteList("select r.id as id from recs r" + AddWhere(condition) + order);
        if (!table)
            return "refused: " + condition;
        std::string ids;
        for (int row = 1; row <= table->RowCount(); ++row)
            ids += (ids.empty() ? "" : ",") + std::string(table->Get(row, 0));
        return ids;
    }

    static std::unique_ptr<trimelon::testing::DevServer> s_server;
    static std::unique_ptr<TSQLModel> s_model;
    static std::unique_ptr<TSQLHttpClient> s_client;
};

std::unique_ptr<trimelon::testing::DevServer> ConditionsOnServer::s_server;
std::unique_ptr<TSQLModel> ConditionsOnServer::s_model;
std::unique_ptr<TSQLHttpClient> ConditionsOnServer::s_client;

TEST_F(ConditionsOnServer, PeriodSelectsWholeDaysOfEachBasis)
{
    const TDateTime jan1 = EncodeDate(2022, 1, 1);
    const TDateTime jan31 = EncodeDate(2022, 1, 31);
    struct Case {
        int basis;
        TDateTime first, last;
        const char* ids;
    };
    // The cases show which date each basis filters: 1 uses DateNapad, 2 uses DateObr, and 0 and -1
    // use Created. Case 3's attack at 23:59:59 on 31 January still falls inside a period that ends
    // on that day.
    const Case cases[] = {
        {1, jan1, jan31, "2,3,5"}, // a stored date equals its midnight bound
        {2, jan1, jan31, "1,2"},
        {0, jan1, jan31, "2,3"},
        {-1, jan1, jan31, "2,3"},
        {1, jan31, jan31, "3"}, // one day: 00:00:00 to 23:59:59
        {2, EncodeDate(2021, 12, 31), EncodeDate(2021, 12, 31), "5"},
        {0, EncodeDate(2021, 1, 1), EncodeDate(2021, 12, 31), "1,5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ids(GetPeriodFilter(c.basis, c.first, c.last)), c.ids) << "basis " << c.basis;
}

TEST_F(ConditionsOnServer, OrganisationAndYearConditions)
{
    // CurrentMO is saved and restored so later tests see its original value. GetMOFilter(0) falls
    // back to CurrentMO, and a CurrentMO of -1 selects nothing.
    const std::int32_t saved = CurrentMO;
    CurrentMO = 7;
    EXPECT_EQ(Ids(GetMOFilter(0)), "4,5");
    EXPECT_EQ(Ids(GetMOFilter(5)), "1,2,3");
    CurrentMO = -1;
    EXPECT_EQ(Ids(GetMOFilter(0)), "");
    CurrentMO = saved;

    // The year filters follow Created: cases 1 and 5 were created in 2021, even though case 5's
    // attack is in 2022. The all-years label adds no condition.
    EXPECT_EQ(Ids(AddYearFilter(GetBaseFilter(0), "2021")), "1,5");
    EXPECT_EQ(Ids(AddYearFilter(GetBaseFilter(0), "2022")), "2,3,4");
    EXPECT_EQ(Ids(AddYearFilter(GetMOFilter(7), "2022")), "4");
    EXPECT_EQ(Ids(AddYearFilter(GetBaseFilter(0), "Все года")), "1,2,3,4,5");
    EXPECT_EQ(Ids(JoinConditions(GetMOFilter(5), GetIdFilter(2))), "2");
}

TEST_F(ConditionsOnServer, ListFiltersSelectTheirCases)
{
    struct Case {
        int kind;
        const char* ids;
    };
    // As the data shows, kinds 1–3 select the cases flagged in ZabolKVE, ZabolKBKlesh and
    // LabIFAHuman. Kinds 4 and 5 select cases with an immunoglobulin or vaccine date, and kind 0
    // selects all.
    const Case cases[] = {{1, "1,5"}, {2, "2,5"}, {3, "3,5"}, {4, "2,5"}, {5, "3,5"}, {0, "1,2,3,4,5"}};
    for (const Case& c : cases) {
        std::string sql = "select r.id as id from recs r";
        AddRecsFilter(sql, c.kind);
        auto table = s_client->ExecuteList(sql + " ORDER BY r.id ASC");
        ASSERT_TRUE(table) << sql;
        std::string ids;
        for (int row = 1; row <= table->RowCount(); ++row)
            ids += (ids.empty() ? "" : ",") + std::string(table->Get(row, 0));
        EXPECT_EQ(ids, c.ids) << "kind " << c.kind;
    }
}

TEST_F(ConditionsOnServer, AgeInFullYearsOnTheAttackDate)
{
    auto table = s_client->ExecuteList("select r.id as id, " + GetAgeExpression("Dr", "DateNapad") +
                                       " as age from recs r ORDER BY r.id ASC");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->RowCount(), 5);
    // the day before the birthday, the birthday itself, a 29 February birth
    const std::int64_t ages[] = {21, 21, 21, 32, 21};
    // Case 2, born 2 January 2000 and attacked on 1 January 2022, is still 21. Case 4, attacked on
    // its 32nd birthday, is already 32.
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(table->GetAsInteger(row, 1), ages[row - 1]) << "row " << row;
}

TEST_F(ConditionsOnServer, SortToggleAndReplaceValue)
{
    // Toggling an ascending id order gives descending order, and toggling an empty order gives
    // ascending order by id.
    EXPECT_EQ(Ids("", ToggleSortOrder(" ORDER BY r.id ASC", OrderById)), "5,4,3,2,1");
    EXPECT_EQ(Ids("", ToggleSortOrder("", OrderById)), "1,2,3,4,5");

    // Both the old and the new value contain an apostrophe. The second replace restores the
    // original region so the shared data stays as inserted.
    ASSERT_TRUE(s_client->Execute(GetReplaceValueSQL("UkusRegion", "д'Артаньян", "Новый'район")));
    EXPECT_EQ(Ids(FormatUTF8("UkusRegion = ?", {"Новый'район"})), "3");
    EXPECT_EQ(Ids(FormatUTF8("UkusRegion = ?", {"д'Артаньян"})), "");
    ASSERT_TRUE(s_client->Execute(GetReplaceValueSQL("UkusRegion", "Новый'район", "д'Артаньян")));
    EXPECT_EQ(Ids(FormatUTF8("UkusRegion = ?", {"д'Артаньян"})), "3");
}

} // namespace
