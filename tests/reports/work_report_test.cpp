// The work report end to end against the development server and the fixture of
// tests/data/reports/fixture.sql, read back with python3-xlrd.

#include <algorithm>
#include <set>
#include <tuple>

#include "records/date_time.h"
#include "records/file_system.h"
#include "reports/stat_report.h"
#include "reports/work_report.h"
#include "tests/reports/report_fixture.h"

using namespace reports_testing;

namespace {

const TDateTime May1 = EncodeDate(2022, 5, 1);
const TDateTime May31 = EncodeDate(2022, 5, 31);

using Row = std::tuple<std::string, double, std::string>;

std::multiset<Row> SheetRows(const XlsSheet& sheet)
{
    std::multiset<Row> rows;
    for (int r = 2; r <= sheet.rows; ++r) {
        const XlsCell date = sheet.At(r, 2);
        rows.insert(
            {sheet.Text(r, 1), date.type == "number" ? date.value.get<double>() : -1, sheet.Text(r, 3)});
    }
    return rows;
}

} // namespace

TEST(WorkReportTest, ListsMarksAndCasesEnteredInThePeriod)
{
    ReportServer env;
    // Kind 10 of the statistics page hands over to the work report; the page's
    // basis does not matter.
    const std::string path = MakeStatReport(false, 10, 2, May1, May31);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(FileSystem::Utf8Path(FileSystem::NativePath(path).filename()).rfind("отчет о работе ", 0), 0u)
        << path;
    const XlsSheet sheet = ReadWorkbook(path).sheets.at(0);

    const auto d = [](int month, int day) { return EncodeDate(2022, month, day); };
    // Marks created in May: mark 2 of Городская, mark 0 of Районная (created 26
    // May for the 25th), mark 1 of Детская created in May for a day in April, the
    // inactive organisation's mark 2, and Детская's mark of an unknown kind (no
    // wording). The mark created on 1 June for 31 May is not listed. Cases entered
    // in May, counted per organisation and stored visit date; case 6 was visited
    // in April but entered in May.
    const std::multiset<Row> expected = {
        {"Городская больница №1", d(5, 25), "УКУШЕННЫЕ ОТСУТСТВУЮТ"},
        {"Районная больница Заречья", d(5, 25), "ВВЕДЕНЫ ПОСЛЕ ОТЧЕТНОГО ПЕРИОДА"},
        {"Детская поликлиника", d(4, 28), "ВВЕДЕНЫ ПОСЛЕ ОТМЕТКИ ОБ ОТСУТСТВИИ"},
        {"Амбулатория посёлка Озёрный", d(5, 7), "УКУШЕННЫЕ ОТСУТСТВУЮТ"},
        {"Детская поликлиника", d(5, 8), ""},
        {"Городская больница №1", d(5, 4), "1"},
        {"Городская больница №1", d(5, 20), "1"},
        {"Городская больница №1", d(5, 10), "1"},
        {"Городская больница №1", d(5, 11), "1"},
        {"Городская больница №1", d(5, 12), "1"},
        {"Городская больница №1", d(4, 21), "1"},
        {"Детская поликлиника", d(5, 5), "1"},
        {"Детская поликлиника", d(5, 16), "13"},
        {"Департамент здравоохранения Тарвенской области", d(5, 25), "1"},
        {"Амбулатория посёлка Озёрный", d(5, 6), "1"},
    };
    EXPECT_EQ(SheetRows(sheet), expected);
    EXPECT_EQ(sheet.rows, 16);
    // Counts are written as texts.
    EXPECT_EQ(sheet.At(2, 3).type, "text");
    EXPECT_TRUE(CellIs(sheet, 1, 1, std::string("Медицинская организация")));
    EXPECT_TRUE(FramedRange(sheet, 2, 1, 16, 3));
}

// A failed query raises instead (report_failures_test.cpp).
TEST(WorkReportTest, EmptyAnswerSavesTheHeaderAlone)
{
    ReportServer env;
    const std::string path = MakeWorkReport(EncodeDate(2021, 5, 1), EncodeDate(2021, 5, 31));
    ASSERT_FALSE(path.empty());
    const XlsSheet sheet = ReadWorkbook(path).sheets.at(0);
    EXPECT_EQ(sheet.rows, 1);
    EXPECT_EQ(sheet.At(2, 1).border, (std::array<int, 4>{0, 0, 0, 0}));
}
