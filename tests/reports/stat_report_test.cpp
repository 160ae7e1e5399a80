// The statistics reports end to end: the development server holds the fixture of
// tests/data/reports/fixture.sql, the client logs in as a supervisor, the report
// saves its workbook, and python3-xlrd reads it back. Expected cells are worked
// out by hand from the fixture's cases (see the comments per table).

#include <algorithm>

#include <fmt/format.h>

#include "records/date_time.h"
#include "reports/stat_report.h"
#include "reports/stat_report_state.h"
#include "server_link/sql_table.h"
#include "tests/reports/report_fixture.h"

using namespace reports_testing;

namespace {

const TDateTime May1 = EncodeDate(2022, 5, 1);
const TDateTime May31 = EncodeDate(2022, 5, 31);

constexpr double E = -1; // marks a cell that must stay empty in the tables below

std::string TodayText()
{
    const DateTimeParts p = DecodeDateTime(Today());
    return fmt::format("{:02}.{:02}.{:04}", p.day, p.month, p.year);
}

void ExpectRow(const XlsSheet& sheet, int row, int firstColumn, const std::vector<double>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int col = firstColumn + static_cast<int>(i);
        if (values[i] == E) {
            EXPECT_TRUE(CellIs(sheet, row, col, Expected{}));
        } else {
            EXPECT_TRUE(CellIs(sheet, row, col, values[i]));
        }
    }
}

void ExpectFill(const XlsSheet& sheet, int row, int col, const std::optional<Rgb>& fill)
{
    EXPECT_EQ(FillText(sheet.At(row, col).fill), FillText(fill)) << "fill of (" << row << ", " << col << ")";
}

// The totals row: "Итого", bold and yellow from column 1 to lastColumn, hidden
// SUM formulas whose cached results are the sums.
void ExpectTotals(const XlsSheet& sheet, int row, const std::vector<double>& sums, int lastColumn)
{
    EXPECT_TRUE(CellIs(sheet, row, 1, std::string("Итого")));
    for (int col = 1; col <= lastColumn; ++col) {
        EXPECT_TRUE(sheet.At(row, col).bold) << "totals cell " << col;
        ExpectFill(sheet, row, col, TotalsYellow);
    }
    for (std::size_t i = 0; i < sums.size(); ++i) {
        const int col = 2 + static_cast<int>(i);
        EXPECT_TRUE(CellIs(sheet, row, col, sums[i]));
        EXPECT_TRUE(sheet.At(row, col).hidden) << "formula of totals cell " << col;
    }
}

std::vector<fs::path> ExportedFiles(const ReportServer& env)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(env.Folder() / "export"))
        files.push_back(entry.path());
    return files;
}

} // namespace

TEST(StatReportTest, Appendix1CountsEveryActiveOrganisationIntoOneTable)
{
    ReportServer env;
    const std::string path = MakeStatReport(false, 1, 0, May1, May31);
    EXPECT_EQ(path, ExportDir + "приложение №1 " + TodayText() + ".xls");
    const XlsSheet sheet = ReadWorkbook(path).sheets.at(0);

    // Cases entered in May by the four active organisations: 21, six of them
    // children (cases 3, 4, 8, 11, 14, 21); the inactive organisation's case 24
    // and case 7 (entered in June) are not counted. Columns 2 to 11: cases,
    // children, vaccinated, children, immunoglobulin, children, tick tested,
    // children, person tested, children.
    const struct {
        int row;
        std::vector<double> values;
    } rows[] = {
        {3, {21, 6, 2, 2, 3, 2, 4, 2, 5, 1}},
        {4, {2, 2, 1, 1, 1, 1, 1, 1, 0, 0}}, // encephalitis: cases 3 and 8
        {5, {E, E, E, E, E, E, E, E, E, E}}, // ... confirmed: none
        {6, {4, 1, 0, 0, 2, 1, 1, 0, 2, 0}}, // borreliosis: cases 1, 8, 9, 10
        {7, {2, E, 0, E, 1, E, 1, E, 2, E}}, // ... confirmed: adults 1 and 9
        {8, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, // ehrlichiosis: case 4, aged 17
        {9, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {10, {1, E, 0, E, 0, E, 0, E, 1, E}}, // anaplasmosis: case 5, aged 18
        {11, {1, E, 0, E, 0, E, 0, E, 1, E}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("row " + std::to_string(r.row));
        ExpectRow(sheet, r.row, 2, r.values);
        for (int col = 2; col <= 11; ++col) {
            const bool counted = r.values[static_cast<std::size_t>(col - 2)] != E;
            const bool red = r.row > 3 && col <= 3 && counted;
            ExpectFill(sheet, r.row, col, red ? std::optional<Rgb>(PersonRed) : std::nullopt);
        }
    }
    EXPECT_TRUE(CellIs(sheet, 11, 1, std::string("в т.ч. подтверждён лабораторно")));
    EXPECT_TRUE(FramedRange(sheet, 3, 1, 11, 11));
    EXPECT_EQ(sheet.rows, 11);
}

TEST(StatReportTest, Appendix1OfAnEmptyPeriodIsTheFramedTemplate)
{
    ReportServer env;
    const std::string path = MakeStatReport(false, 1, 0, EncodeDate(2021, 5, 1), EncodeDate(2021, 5, 31));
    ASSERT_FALSE(path.empty());
    const XlsSheet sheet = ReadWorkbook(path).sheets.at(0);
    for (int row = 3; row <= 11; ++row)
        ExpectRow(sheet, row, 2, std::vector<double>(10, E));
    EXPECT_TRUE(FramedRange(sheet, 3, 1, 11, 11));
}

TEST(StatReportTest, Appendix2CountsCasesChildrenAndBitePlacesPerOrganisation)
{
    ReportServer env;
    const std::string path = MakeStatReport(false, 2, 0, May1, May31);
    EXPECT_EQ(path, ExportDir + "приложение №2 " + TodayText() + ".xls");
    const XlsSheet sheet = ReadWorkbook(path).sheets.at(0);

    // Walk order by name: Городская, Департамент, Детская, Районная. Column =
    // bite place + 3; case 18's place 17 reaches column 20; case 19 has no bite
    // place and counts in the total only (not in the children's column 3).
    const struct {
        int row;
        const char* name;
        std::vector<double> values; // columns 2 to 20
    } rows[] = {
        {3, "Городская больница №1", {6, 2, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, E}},
        {4,
         "Департамент здравоохранения Тарвенской области",
         {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, E}},
        {5, "Детская поликлиника", {14, 4, 0, 1, 1, 0, 0, 0, 1, 1, 2, 1, 1, 1, 0, 1, 1, 1, 1}},
        // No case in May: zeros across the used columns, no colour on a long period.
        {6, "Районная больница Заречья", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(CellIs(sheet, r.row, 1, std::string(r.name)));
        ExpectRow(sheet, r.row, 2, r.values);
        ExpectFill(sheet, r.row, 1, std::nullopt);
    }
    ExpectTotals(sheet, 7, {21, 6, 2, 2, 2, 1, 1, 1, 1, 1, 2, 1, 1, 1, 0, 1, 1, 1, 1}, 20);
    EXPECT_TRUE(FramedRange(sheet, 3, 1, 7, 20));
    EXPECT_EQ(sheet.rows, 7);
}

TEST(StatReportTest, Appendix3CountsTestsAndInfectionsOfTicksAndPersons)
{
    ReportServer env;
    const std::string path = MakeStatReport(false, 3, 0, May1, May31);
    const XlsSheet sheet = ReadWorkbook(path).sheets.at(0);

    // Row 4: cases 1 (tick ELISA, borreliosis; person ELISA, borreliosis), 3 (tick
    // PCR, encephalitis), 4 (tick both, ehrlichiosis and anaplasmosis; person PCR,
    // ehrlichiosis), 5 (person both, anaplasmosis). Row 5: case 23 (tick PCR,
    // anaplasmosis; person both, nothing found). Row 6: case 9 (person ELISA,
    // borreliosis); case 10's person has ELISA "Н" and an empty PCR: not tested.
    const struct {
        int row;
        const char* name;
        std::vector<double> values;    // columns 2 to 31
        std::vector<int> tickFilled;   // columns that got a "Д" of the tick
        std::vector<int> personFilled; // ... of the person
    } rows[] = {
        {4,
         "Городская больница №1",
         {3, 2, 2, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 3, 2, 2, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 1},
         {5, 6, 7, 8, 10, 11, 12, 13, 15, 16},
         {21, 22, 23, 25, 27, 30, 31}},
        {5,
         "Департамент здравоохранения Тарвенской области",
         {1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {8, 16},
         {}},
        {6,
         "Детская поликлиника",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
         {},
         {21, 25}},
        {7, "Районная больница Заречья", std::vector<double>(30, 0), {}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(CellIs(sheet, r.row, 1, std::string(r.name)));
        ExpectRow(sheet, r.row, 2, r.values);
        for (int col = 1; col <= 31; ++col) {
            std::optional<Rgb> fill;
            if (std::find(r.tickFilled.begin(), r.tickFilled.end(), col) != r.tickFilled.end())
                fill = TickPink;
            if (std::find(r.personFilled.begin(), r.personFilled.end(), col) != r.personFilled.end())
                fill = PersonRed;
            ExpectFill(sheet, r.row, col, fill);
        }
    }
    // Sums start at row 3, the header's last row, which holds only texts.
    ExpectTotals(sheet, 8,
                 {4, 2, 3, 1, 1, 1, 2, 0, 1, 1, 1, 1, 0, 1, 2, 5, 4, 3, 0, 2, 1, 1, 0, 2, 0, 1, 0, 0, 1, 1},
                 31);
    EXPECT_TRUE(FramedRange(sheet, 3, 1, 8, 31));
}

// A one-day period colours the rows of organisations without cases by their
// daily mark: grey for "no bitten persons" (mark 2) on that day, dark red for no
// such mark on a past day, nothing on today's date.
TEST(StatReportTest, OneDayPeriodColoursRowsWithoutCasesByTheDailyMark)
{
    ReportServer env;
    const TDateTime may25 = EncodeDate(2022, 5, 25);
    const struct {
        int kind;
        TDateTime day;
        int firstRow;
        std::vector<std::optional<Rgb>> fills; // Городская, Департамент, Детская, Районная
    } cases[] = {
        // On 25 May (attack date) only the department has a case; Городская filed
        // mark 2, Районная only mark 0, Детская nothing.
        {2, may25, 3, {Grey, std::nullopt, DarkRed, DarkRed}},
        {3, may25, 4, {Grey, std::nullopt, DarkRed, DarkRed}},
        {2, Today(), 3, {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " day " + std::to_string(c.day));
        const XlsSheet sheet = ReadWorkbook(MakeStatReport(false, c.kind, 1, c.day, c.day)).sheets.at(0);
        const int lastColumn = c.kind == 2 ? 19 : 31;
        for (std::size_t i = 0; i < c.fills.size(); ++i) {
            const int row = c.firstRow + static_cast<int>(i);
            ExpectFill(sheet, row, 1, c.fills[i]);
            ExpectFill(sheet, row, lastColumn, c.fills[i]);
        }
        if (c.day == may25) {
            EXPECT_TRUE(CellIs(sheet, c.firstRow + 1, 2, 1.0)); // the department's case
        }
    }
}

TEST(StatReportTest, StocksShowTheFirstFilingAndLeaveOutTheExemptOrganisation)
{
    ReportServer env;
    const struct {
        const char* title;
        int basis;
        TDateTime from, to;
        std::vector<std::pair<const char*, std::vector<double>>> rows; // from row 3
        std::vector<double> sums;
    } cases[] = {
        // May: Городская's first filing (the second one of 20 May is ignored, an
        // empty IGAO is 0), Детская's May filing (its April one is outside); the
        // department filed nothing and is skipped; Районная filed nothing.
        {"May by entry time",
         0,
         May1,
         May31,
         {{"Городская больница №1", {10, 10, 0, 70, 30, 40, 110, 50, 60}},
          {"Детская поликлиника", {20, 5, 15, 60, 25, 35, 100, 45, 55}},
          {"Районная больница Заречья", {0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         {30, 15, 15, 130, 55, 75, 210, 95, 115}},
        // The attack-date basis selects stocks by entry time as well.
        {"May by attack date",
         1,
         May1,
         May31,
         {{"Городская больница №1", {10, 10, 0, 70, 30, 40, 110, 50, 60}},
          {"Детская поликлиника", {20, 5, 15, 60, 25, 35, 100, 45, 55}},
          {"Районная больница Заречья", {0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         {30, 15, 15, 130, 55, 75, 210, 95, 115}},
        // June: only the department filed; it is written like any other.
        {"June",
         2,
         EncodeDate(2022, 6, 1),
         EncodeDate(2022, 6, 30),
         {{"Городская больница №1", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
          {"Департамент здравоохранения Тарвенской области", {300, 100, 200, 700, 300, 400, 1100, 500, 600}},
          {"Детская поликлиника", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
          {"Районная больница Заречья", {0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         {300, 100, 200, 700, 300, 400, 1100, 500, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string path = MakeStatReport(false, 4, c.basis, c.from, c.to);
        EXPECT_EQ(path, ExportDir + "приложение №4 " + TodayText() + ".xls");
        const XlsSheet sheet = ReadWorkbook(path).sheets.at(0);
        int row = 3;
        for (const auto& [name, values] : c.rows) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(CellIs(sheet, row, 1, std::string(name)));
            ExpectRow(sheet, row, 2, values);
            const bool filed = values[1] != 0 || values[2] != 0;
            for (int col = 1; col <= 10; ++col)
                ExpectFill(sheet, row, col, filed ? std::nullopt : std::optional<Rgb>(DarkRed));
            if (filed)
                for (int col : {2, 5, 8}) {
                    EXPECT_TRUE(sheet.At(row, col).hidden && sheet.At(row, col).bold);
                }
            ++row;
        }
        ExpectTotals(sheet, row, c.sums, 10);
        EXPECT_TRUE(FramedRange(sheet, 3, 1, row, 10));
        EXPECT_EQ(sheet.rows, row);
    }
}

TEST(StatReportTest, TreatmentsFillBothSheetsWithTheirOwnFields)
{
    ReportServer env;
    // By visit date: treatments still go by their entry time.
    for (int basis : {0, 2}) {
        SCOPED_TRACE("basis " + std::to_string(basis));
        const std::string path = MakeStatReport(false, 5, basis, May1, May31);
        EXPECT_EQ(path, ExportDir + "отчёт об обработках " + TodayText() + ".xls");
        const XlsBook book = ReadWorkbook(path);
        ASSERT_EQ(book.sheets.size(), 2u);
        const struct {
            std::vector<double> first, second; // columns 2 to 6
            const char* firstKem;
            const char* secondKem;
        } sheets[] = {
            // Городская; Детская's planned area is stored as a word and reads as 0.
            {{10.5, 8.25, 2.25, 3, 15000.5}, {0, 3.5, 0, 1, 100}, "Д", "Н"},
            {{5, 4, 1, 2, 7000}, {1, 1, 0, 1, 50}, "Н", "Д"},
        };
        const std::vector<double> sums[] = {{10.5, 11.75, 2.25, 4, 15100.5}, {6, 5, 1, 3, 7050}};
        for (std::size_t s = 0; s < 2; ++s) {
            const XlsSheet& sheet = book.sheets[s];
            SCOPED_TRACE(sheet.name);
            EXPECT_TRUE(CellIs(sheet, 3, 1, std::string("Городская больница №1")));
            ExpectRow(sheet, 3, 2, sheets[s].first);
            EXPECT_TRUE(CellIs(sheet, 3, 7, std::string(sheets[s].firstKem)));
            EXPECT_TRUE(CellIs(sheet, 4, 1, std::string("Детская поликлиника")));
            ExpectRow(sheet, 4, 2, sheets[s].second);
            EXPECT_TRUE(CellIs(sheet, 4, 7, std::string(sheets[s].secondKem)));
            // Районная filed nothing: zeros in 2 to 6, column 7 empty, all 7 dark red.
            EXPECT_TRUE(CellIs(sheet, 5, 1, std::string("Районная больница Заречья")));
            ExpectRow(sheet, 5, 2, {0, 0, 0, 0, 0, E});
            for (int col = 1; col <= 7; ++col)
                ExpectFill(sheet, 5, col, DarkRed);
            ExpectTotals(sheet, 6, sums[s], 7);
            EXPECT_TRUE(CellIs(sheet, 6, 7, Expected{})); // the text column has no sum
            EXPECT_TRUE(FramedRange(sheet, 3, 1, 6, 7));
        }
    }
}

TEST(StatReportTest, RegionReportListsPlacesPerRegion)
{
    ReportServer env;
    const std::string path = MakeStatReport(false, 12, 0, May1, May31);
    EXPECT_EQ(path, ExportDir + "приложение №12 " + TodayText() + ".xls");
    const XlsSheet sheet = ReadWorkbook(path).sheets.at(0);

    // Regions in ascending order; every case entered in May, whatever its
    // organisation (the inactive one's case 24 included).
    const struct {
        int row;
        int col;
        const char* text;
    } cells[] = {
        {3, 1, ""}, // cases with no region form a region of their own
        {3, 3, "Парк - 1\n"},
        {4, 1, "Заречный район"},
        {4, 2, "Лесная - 2\nДача - 2\n"}, // places 1 and 2 share column 2
        {4, 3, "Парковая - 1\n"},
        {4, 8, "Сосновка - 1\n"}, // no street, no place name: the locality
        // A region whose name holds double quotes finds its cases.
        {5, 1, "Район \"Озёрный\""},
        {5, 2, "Береговая - 1\n"},
        {6, 1, "Северный район"},
        {6, 4, "Двор - 1\n"},
        {6, 5, "Кладбище - 1\n"},
        {6, 6, "Берег водоёма - 1\n"},
        {7, 1, "Южный район"},
        {7, 9, "Садовая - 1\n"},
        {7, 10, "Пригород - 1\n"},
        {7, 13, "Город - 1\n"},
        // Localities are grouped after trimming: " Боровое " joins "Боровое".
        {7, 14, "Турбаза «Боровое» - 2\nДубки - 1\n"},
        // The case without a bite place joins the other places in column 15.
        {7, 15, "Ключи - 1\nДорога - 1\nРабота - 1\nПрочее - 1\n"},
        {7, 18, "Ключи - 1\n"},
    };
    for (const auto& c : cells) {
        if (*c.text) {
            EXPECT_TRUE(CellIs(sheet, c.row, c.col, std::string(c.text)));
        } else {
            EXPECT_TRUE(CellIs(sheet, c.row, c.col, Expected{}));
        }
        if (std::string(c.text).find('\n') != std::string::npos) {
            EXPECT_TRUE(sheet.At(c.row, c.col).wrap) << c.row << ", " << c.col;
        }
    }
    for (int col : {11, 12, 16, 17})
        for (int row = 3; row <= 7; ++row) {
            EXPECT_TRUE(CellIs(sheet, row, col, Expected{}));
        }
    EXPECT_EQ(sheet.rows, 7);
    EXPECT_EQ(sheet.cols, 18);
    EXPECT_TRUE(FramedRange(sheet, 2, 1, 7, 18));
}

// Figures of an answer as the writers read them: a value that is no number as a
// whole reads as 0, never as its leading digits.
TEST(StatReportTest, AnswerValuesReadAsNumbers)
{
    const struct {
        const char* json; // the value as the server sends it
        std::int64_t integer;
        double number;
    } cases[] = {
        {"7", 7, 7},       {"-3", -3, -3}, {"2.5", 2, 2.5},     {"\"4\"", 4, 4},    {"\"1e3\"", 1000, 1000},
        {"null", 0, 0},    {"\"\"", 0, 0}, {"\"много\"", 0, 0}, {"\"10,5\"", 0, 0}, {"\"12 мл\"", 0, 0},
        {"\"inf\"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const std::unique_ptr<TSQLTable> table = TSQLTable::Parse(
            std::string("{\"fieldCount\":1,\"values\":[\"V\",") + c.json + "],\"rowCount\":1}");
        ASSERT_NE(table, nullptr);
        TStatReportState state;
        state.Answer = table.get();
        state.AnswerRow = 1;
        EXPECT_EQ(state.FieldInteger("V"), c.integer);
        EXPECT_EQ(state.FieldFloat("V"), c.number);
        EXPECT_EQ(state.FieldInteger("Missing"), 0);
    }
}

TEST(StatReportTest, RegionReportColumnOfEveryBitePlace)
{
    const struct {
        std::int64_t place;
        int column;
    } cases[] = {
        {1, 2},
        {2, 2},
        {3, 3},
        {6, 4},
        {4, 5},
        {5, 6},
        {13, 7},
        {7, 8},
        {8, 9},
        {12, 10},
        {11, 13},
        {9, 14},
        {10, 14},
        {14, 15},
        {15, 15},
        {16, 15},
        {17, 18},
        {40, 41},
        // no bite place: with the other places, never behind the region's name
        {0, 15},
        {-2, 15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegionReportColumn(c.place), c.column) << "place " << c.place;
    }
}

TEST(StatReportTest, RegionReportIsWrittenOnceWhenSeveralOrganisationsCarryTheSupervisorsLogin)
{
    // A second organisation row with the login "ДЗО", as in the demo data: the
    // queries name no organisation, so one pass writes every text once.
    SeedFile second("UPDATE MO SET Login = 'ДЗО' WHERE ID = 1;");
    ReportServer env({"--seed-sql", second.Path()});
    const XlsSheet sheet = ReadWorkbook(MakeStatReport(false, 12, 0, May1, May31)).sheets.at(0);
    EXPECT_TRUE(CellIs(sheet, 4, 1, std::string("Заречный район")));
    EXPECT_TRUE(CellIs(sheet, 4, 3, std::string("Парковая - 1\n")));
    EXPECT_TRUE(CellIs(sheet, 7, 14, std::string("Турбаза «Боровое» - 2\nДубки - 1\n")));
    EXPECT_EQ(sheet.rows, 7);
    EXPECT_TRUE(FramedRange(sheet, 2, 1, 7, 18));
}

// The failure paths of the organisation walk, each on a small seed of its own.
TEST(StatReportTest, NoWorkbookWhenNoOrganisationIsWrittenOrNoneWalked)
{
    const struct {
        const char* title;
        const char* seed;
        std::vector<int> kinds;
    } cases[] = {
        {"no active organisation",
         "INSERT INTO MO(ID, Name, Login, Actual) VALUES (1, 'Закрытая амбулатория', 'ЗА', 0);",
         {1, 2, 3, 4, 5, 12}},
        // Only the exempt organisation is active and it filed nothing: skipped.
        {"every organisation skipped",
         "INSERT INTO MO(ID, Name, Login, Actual) VALUES (1, "
         "'Департамент здравоохранения Тарвенской области', 'ДЗО', 1);",
         {4, 5, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SeedFile seed(c.seed);
        ReportServer env({}, seed.Path());
        for (int kind : c.kinds) {
            EXPECT_EQ(MakeStatReport(false, kind, 0, May1, May31), "") << "kind " << kind;
        }
        EXPECT_TRUE(ExportedFiles(env).empty());
    }
}

TEST(StatReportTest, RegionReportOfAnEmptyPeriodSavesNothing)
{
    ReportServer env;
    EXPECT_EQ(MakeStatReport(false, 12, 0, EncodeDate(2021, 5, 1), EncodeDate(2021, 5, 31)), "");
    EXPECT_TRUE(ExportedFiles(env).empty());
}
