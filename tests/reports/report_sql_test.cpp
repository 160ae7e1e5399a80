// The exact SQL texts the reports send, recorded on the wire: the server binds
// the inline markers, so these texts are the whole contract with it. Written out
// in full here rather than rebuilt from the builders.

#include <memory>
#include <string>
#include <vector>

#include "records/date_time.h"
#include "reports/recs_export.h"
#include "reports/stat_report.h"
#include "server_link/http_client.h"
#include "server_link/session_auth.h"
#include "tests/reports/report_fixture.h"
#include "tests/support/recording_transport.h"

using namespace reports_testing;
using trimelon::testing::RecordingTransport;

namespace {

// The report period for most cases; on the attack-date basis the end becomes 23:59:59 of 31 May,
// as in MayByAttack below.
const TDateTime May1 = EncodeDate(2022, 5, 1);
const TDateTime May31 = EncodeDate(2022, 5, 31);

// Full years from birth date Dr to attack date DateNapad: the year difference, minus 1 when the
// attack's month-day sorts before the birthday's. For example, born 2005-06-10 and bitten
// 2022-05-20 gives 17 - ("05-20" < "06-10" is 1) = 16.
const std::string Age = "(strftime(\"%Y\", DateNapad) - strftime(\"%Y\", Dr)) - "
                        "(strftime(\"%m-%d\", DateNapad) < strftime(\"%m-%d\", Dr))";
// On the attack-date basis the bounds travel as ISO texts inside the :( ): markers, which the
// server binds.
const std::string MayByAttack =
    "DateNapad BETWEEN :('2022-05-01T00:00:00.000Z'): AND :('2022-05-31T23:59:59.000Z'):";
// 1 May 2022 00:00:00 and 31 May 2022 23:59:59 as packed date-times.
const std::string MayByEntry = "r.Created BETWEEN :(135710900224): AND :(135714930427):";

// Each test gets a fresh ReportServer and a client whose transport appends every SQL text it sends
// to m_queries, in sending order.
class ReportSqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server is started first because the client's transport needs its port.
        m_env = std::make_unique<ReportServer>();
        // RecordingTransport wraps the real CurlTransport, so queries still reach the server and
        // get real answers while their texts are recorded. Client is replaced here for every test.
        Client = std::make_unique<TSQLHttpClient>(
            std::make_unique<RecordingTransport>(
                std::make_unique<CurlTransport>("127.0.0.1", m_env->Server().portText()), m_queries),
            *Model, std::make_shared<SystemClock>(), std::make_unique<ThreadScheduler>());
        // A failed login ends SetUp here, and the test body is then skipped.
        ASSERT_TRUE(Client->SetUser("ДЗО", "DZO1"));
        // The login's own traffic is dropped, so index 0 is the report's first query.
        m_queries.clear();
    }

    // The queries after the organisation list, one per organisation in the walk's
    // order (ids 1, 4, 2, 3): base, " WHERE ", organisation and period.
    void ExpectOrganisationQueries(const std::string& base, const std::string& period)
    {
        // Five queries in all: the organisation list at index 0, then one for each of the four
        // organisations.
        ASSERT_EQ(m_queries.size(), 5u);
        // Ids in walk order by name: Городская 1, Департамент 4, Детская 2, Районная 3.
        const int ids[] = {1, 4, 2, 3};
        // Index i + 1 skips the organisation list at index 0.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m_queries[static_cast<std::size_t>(i) + 1],
                      base + " WHERE r.mo = :(" + std::to_string(ids[i]) + "): AND " + period);
    }

    std::unique_ptr<ReportServer> m_env;
    std::vector<std::string> m_queries;
};

} // namespace

TEST_F(ReportSqlTest, StatisticsReportsPerOrganisation)
{
    // kind picks the report and basis the date field asked for. The expected SQL shows basis 0 and
    // kinds 4 and 5 filtering on r.Created, while kinds 1 and 2 with basis 1 filter on DateNapad.
    const struct {
        int kind;
        int basis;
        std::string base;
        std::string period;
    } cases[] = {
        {1, 1,
         "select ZabolKVE, ZabolKB, ZabolME, ZabolGA, (CASE WHEN " + Age +
             " < 18 THEN 1 ELSE 0 END)  as Children, (CASE WHEN Date(DateImmunog) is Null THEN 0 "
             "ELSE 1 END) as Immunog, (CASE WHEN Date(DateVakzin) is Null THEN 0 ELSE 1 END) as "
             "Vakzin, (CASE WHEN LabIFAKlesh = \"Д\" or LabPCRKlesh = \"Д\" THEN 1 ELSE 0 END) as "
             "LabKlesh, (CASE WHEN LabIFAHuman = \"Д\" or LabPCRHuman = \"Д\" THEN 1 ELSE 0 END) as "
             "LabHuman from Recs r ",
         MayByAttack},
        {2, 1,
         "select Name AS MOName, MestoUkusa, (CASE WHEN " + Age +
             " < 18 THEN 1 ELSE 0 END) as Children from Recs r inner join MO on r.MO = MO.ID ",
         MayByAttack},
        {3, 0,
         "select Name AS MOName, LabIFAKlesh, LabPCRKlesh, LabIFAHuman, LabPCRHuman, "
         "ZabolKVEKlesh, ZabolKBKlesh, ZabolMEKlesh, ZabolGAKlesh, ZabolKVE, ZabolKB, ZabolME, "
         "ZabolGA from Recs r inner join MO on r.MO = MO.ID ",
         MayByEntry},
        // Stocks and treatments go by entry time whatever the basis asked for.
        {4, 1,
         "select mo.Name AS MOName, IGMO, IGAO, YOMO, YOAO, ANMO, ANAO from Remaining r inner "
         "join MO on r.MO = mo.ID ",
         MayByEntry},
        {5, 2,
         "select mo.Name AS MOName, ObrabAkarPlan, ObrabAkarObrab, ObrabAkarNeOb, ObrabAkarKolOb, "
         "ObrabAkarSumma, ObrabAkarKem, ObrabDeraPlan, ObrabDeraObrab, ObrabDeraNeOb, "
         "ObrabDeraKolOb, ObrabDeraSumma, ObrabDeraKem from Obrab r inner join MO on r.MO = mo.ID ",
         MayByEntry},
    };
    // Each case runs the whole report again against the same server.
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        // Clearing here keeps each case's queries at indices 0 to 4.
        m_queries.clear();
        // A non-empty result is the saved workbook's path; an empty one means nothing was saved.
        EXPECT_NE(MakeStatReport(false, c.kind, c.basis, May1, May31), "");
        ExpectOrganisationQueries(c.base, c.period);
    }
}

// The region report asks for the organisation list, then the distinct regions, then one grouped
// query per region.
TEST_F(ReportSqlTest, RegionReportBindsTheRegion)
{
    EXPECT_NE(MakeStatReport(false, 12, 1, May1, May31), "");
    ASSERT_GE(m_queries.size(), 3u);
    EXPECT_EQ(m_queries[1],
              "select DISTINCT UkusRegion from Recs r  WHERE " + MayByAttack + " ORDER BY UkusRegion");
    const std::string group =
        "select mo,  MestoUkusa, trim(MestoName) as TrimMestoName, trim(UkusLocality) as "
        "TrimUkusLocality, trim(UkusStreet) as TrimUkusStreet, count(trim(UkusLocality)) as cnt "
        "from Recs r  WHERE " +
        MayByAttack + " AND  UkusRegion = :(";
    // The regions in the ORDER BY order of the region query. The empty region sorts first and is
    // bound as ''. The name holding double quotes is sent inside single quotes as it stands.
    const std::vector<std::string> regions = {"''", "'Заречный район'", "'Район \"Озёрный\"'",
                                              "'Северный район'", "'Южный район'"};
    // 2 + 5 = 7: the two lists plus one query per region.
    ASSERT_EQ(m_queries.size(), 2 + regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i)
        EXPECT_EQ(m_queries[2 + i], group + regions[i] + "): GROUP BY MestoUkusa, TrimUkusLocality");
}

TEST_F(ReportSqlTest, WorkReportAndCheckExport)
{
    EXPECT_NE(MakeStatReport(false, 10, 1, May1, May31), "");
    // The work report sends a single UNION query and asks for no organisation list.
    ASSERT_EQ(m_queries.size(), 1u);
    EXPECT_EQ(m_queries[0],
              "select mo.Name as MOName, Date(DateMark) as DateObr, (CASE WHEN mark = 0 THEN "
              "'ВВЕДЕНЫ ПОСЛЕ ОТЧЕТНОГО ПЕРИОДА'WHEN mark = 1 THEN 'ВВЕДЕНЫ ПОСЛЕ ОТМЕТКИ ОБ "
              "ОТСУТСТВИИ'WHEN mark = 2 THEN 'УКУШЕННЫЕ ОТСУТСТВУЮТ' END) as Mark from work inner "
              "join mo on work.mo = mo.id  WHERE work.Created BETWEEN :(135710900224): AND "
              ":(135714930427): UNION select mo.Name as MOName, DateObr, count(DateObr) as Mark "
              "from recs r inner join mo on r.mo = mo.id  WHERE " +
                  MayByEntry + " GROUP BY r.mo, r.DateObr");

    m_queries.clear();
    // The expected text keeps only people whose trimmed name plus birth date (FIOD) occurs more
    // than once in the period.
    EXPECT_NE(ExportRecsList(3, 1, May1, May31), "");
    ASSERT_EQ(m_queries.size(), 1u);
    EXPECT_EQ(m_queries[0],
              "select Fam, Im, Ot, Dr, Sex, MO.Name as MOName,  (TRIM(Fam) || TRIM(Im) || "
              "TRIM(Ot) || Dr) as FIOD, (CASE WHEN " +
                  Age +
                  " < 18 THEN \"Д\" ELSE \"Н\" END)  as Children, DateNapad, DateObr, DateIzvl, "
                  "DateImmunog, DateVakzin, LabIFAKlesh, LabPCRKlesh, LabIFAHuman, LabPCRHuman, "
                  "ZabolKVEKlesh, ZabolKBKlesh, ZabolMEKlesh, ZabolGAKlesh, ZabolKVE, ZabolKB, "
                  "ZabolME, ZabolGA, m.Name as NameMestoUkusa, UkusRegion, UkusLocality, "
                  "UkusStreet, UkusHouse, UkusFlat, OblUkusa, Comment from Recs r inner join "
                  "MestoUkusa m on r.MestoUkusa = m.ID inner join MO on r.MO = MO.ID  WHERE " +
                  MayByAttack +
                  " AND  FIOD IN ( SELECT (TRIM(Fam) || TRIM(Im) || TRIM(Ot) || Dr) as FIOD from "
                  "Recs r  WHERE " +
                  MayByAttack + " GROUP BY (FIOD)  HAVING COUNT(FIOD) > 1  )");

    m_queries.clear();
    // On basis 0 the case list filters on r.Created. Only the filter tail and the select's head
    // are compared, not the whole text.
    EXPECT_NE(ExportRecsList(2, 0, May1, May31), "");
    ASSERT_EQ(m_queries.size(), 1u);
    const std::string tail = " WHERE " + MayByEntry +
                             " AND  ((ZabolKVE = \"Д\" or ZabolKB = \"Д\" or ZabolME = \"Д\" or "
                             "ZabolGA = \"Д\") AND LabIFAHuman = \"Н\" AND LabPCRHuman = \"Н\") ";
    // This guard keeps substr from throwing when the query is shorter than the tail.
    ASSERT_GE(m_queries[0].size(), tail.size());
    EXPECT_EQ(m_queries[0].substr(m_queries[0].size() - tail.size()), tail);
    // rfind with position 0 returns 0 only when the text starts with the given head.
    EXPECT_EQ(m_queries[0].rfind("select Fam, Im, Ot, Dr, Sex, MO.Name as MOName, (CASE WHEN ", 0), 0u);
}

TEST_F(ReportSqlTest, OneDayPeriodLooksUpTheDailyMarkOfOrganisationsWithoutCases)
{
    // A period of one day, from and to equal, makes the report look up daily marks.
    const TDateTime may25 = EncodeDate(2022, 5, 25);
    EXPECT_NE(MakeStatReport(false, 2, 1, may25, may25), "");
    // List, the organisations' queries, then for each that had no case on that
    // day the lookup of its mark 2, in the walk's order: Городская, (Департамент
    // has a case), Детская, Районная.
    ASSERT_EQ(m_queries.size(), 8u);
    // Index 0 is the list and 1 to 4 are the organisation queries, so the lookups sit at 5 to 7.
    // Id 4 has a case that day and gets no lookup.
    const struct {
        std::size_t index;
        int id;
    } lookups[] = {{5, 1}, {6, 2}, {7, 3}};
    for (const auto& l : lookups) {
        const std::string condition = "FROM Work WHERE mo = :(" + std::to_string(l.id) +
                                      "): and datemark = :('2022-05-25T00:00:00.000Z'): and "
                                      "mark = :(2):";
        EXPECT_NE(m_queries[l.index].find(condition), std::string::npos) << m_queries[l.index];
    }
    // Index 2 is the second organisation of the walk, the department, id 4.
    EXPECT_NE(m_queries[2].find("r.mo = :(4):"), std::string::npos) << m_queries[2];
}
