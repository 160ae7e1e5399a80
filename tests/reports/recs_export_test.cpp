// The case-list exports end to end against the development server and the
// fixture of tests/data/reports/fixture.sql, read back with python3-xlrd.

#include <algorithm>
#include <set>

#include "records/date_time.h"
#include "records/file_system.h"
#include "records/text_case.h"
#include "reports/recs_export.h"
#include "reports/stat_report.h"
#include "tests/reports/report_fixture.h"

using namespace reports_testing;

namespace {

// May 2022 is the period most of these exports cover.
const TDateTime May1 = EncodeDate(2022, 5, 1);
const TDateTime May31 = EncodeDate(2022, 5, 31);

// The sheet row of the case whose surname (column P + 2) is fam.
int FindRow(const XlsSheet& sheet, int p, const std::string& fam, const std::string& im)
{
    // Rows start at 2, below the header. The first row whose surname and name both match wins, and
    // 0 means no match, which callers assert against.
    for (int r = 2; r <= sheet.rows; ++r)
        if (sheet.Text(r, p + 2) == fam && sheet.Text(r, p + 3) == im)
            return r;
    return 0;
}

// A multiset keeps duplicates, so two cases under the same surname both count.
std::multiset<std::string> Surnames(const XlsSheet& sheet, int p)
{
    std::multiset<std::string> names;
    for (int r = 2; r <= sheet.rows; ++r)
        names.insert(sheet.Text(r, p + 2));
    return names;
}

// Running numbers 1..n down column 1.
void ExpectNumbered(const XlsSheet& sheet)
{
    // Row r must hold r - 1, so any gap, repeat or reordering in the numbering fails.
    for (int r = 2; r <= sheet.rows; ++r) {
        EXPECT_TRUE(CellIs(sheet, r, 1, static_cast<double>(r - 1)));
    }
}

} // namespace

// Mode 1 with basis 0 exports the cases entered in the period. The test checks the file's folder
// and name prefix, the full list of surnames and numbering, one row cell by cell, and the derived
// children flag, bite place and fill of several rows.
TEST(RecsExportTest, EveryCaseOfThePeriodWithAllItsFields)
{
    ReportServer env;
    const std::string path = ExportRecsList(1, 0, May1, May31);
    ASSERT_FALSE(path.empty());
    // The parent folder, converted to UTF-8 with a slash added, must equal ExportDir exactly.
    EXPECT_EQ(FileSystem::Utf8Path(FileSystem::NativePath(path).parent_path()) + "/", ExportDir);
    EXPECT_EQ(FileSystem::Utf8Path(FileSystem::NativePath(path).filename()).rfind("список дп ", 0), 0u)
        << path;
    const XlsSheet sheet = ReadWorkbook(path).sheets.at(0);

    // Entered in May, across all organisations (the inactive one's case 24 too);
    // cases 18 and 19 have bite places the dictionary lacks and are left out.
    const std::multiset<std::string> expected = {"Иванов",   "Иванов ",  "Петрова",  "Сидоров", "Сидорова",
                                                 "Кузнецов", "Смирнов",  "Волков",   "Зайцева", "Лебедев",
                                                 "Козлов",   "Новикова", "Орлов",    "Павлов",  "Романова",
                                                 "Соколов",  "Фомина",   "Широкова", "Яковлев", "Абрамов"};
    EXPECT_EQ(Surnames(sheet, 1), expected);
    ExpectNumbered(sheet);

    // Name and surname together pick the row, since one surname also appears with a trailing space
    // on a second case.
    const int row = FindRow(sheet, 1, "Иванов", "Иван");
    ASSERT_NE(row, 0);
    const std::vector<std::string> first = {"Городская больница №1",
                                            "Иванов",
                                            "Иван",
                                            "Иванович",
                                            "15.03.1990",
                                            "М",
                                            "Н",
                                            "03.05.2022 14:25",
                                            "04.05.2022",
                                            "04.05.2022 09:10",
                                            "04.05.2022",
                                            "",
                                            "Д",
                                            "Н",
                                            "Н",
                                            "Д",
                                            "Н",
                                            "Н",
                                            "Д",
                                            "Н",
                                            "Н",
                                            "Д",
                                            "Н",
                                            "Н",
                                            "Лес",
                                            "Заречный район",
                                            "Сосновка",
                                            "Лесная",
                                            "5",
                                            "12",
                                            "ГОЛОВА",
                                            "первичный"};
    // Column 2 + i holds first[i], so the checked row runs from column 2 to column 33. An empty
    // expected string means the cell must be empty, not hold empty text.
    for (std::size_t i = 0; i < first.size(); ++i) {
        const int col = 2 + static_cast<int>(i);
        if (first[i].empty()) {
            EXPECT_TRUE(CellIs(sheet, row, col, Expected{}));
        } else {
            EXPECT_TRUE(CellIs(sheet, row, col, first[i]));
        }
    }

    // Children is worked out from the birth and attack dates, not the stored flag.
    const struct {
        const char* fam;
        const char* im;
        const char* children;
        const char* place;
        std::optional<Rgb> fill;
    } cases[] = {
        {"Иванов", "Иван", "Н", "Лес", PersonRed},         // tick and person: the person wins
        {"Иванов ", "Иван", "Н", "Дача", std::nullopt},    // stored "Д", aged 32
        {"Сидоров", "Пётр", "Д", "Двор", PersonRed},       // 17 on the attack day
        {"Сидорова", "Мария", "Н", "Кладбище", PersonRed}, // 18 on the attack day
        {"Яковлев", "Борис", "Н", "Лес", TickPink},        // tick infection only
        {"Смирнов", "Артём", "Д", "Поле", PersonRed},      // place name from the dictionary
        {"Лебедев", "Игорь", "Д", "Город", std::nullopt},
    };
    // Column 8 is the children flag and column 26 the bite place. Columns 1, 17 and 33 must all
    // carry the case's fill, or no fill where none is given.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fam);
        const int r = FindRow(sheet, 1, c.fam, c.im);
        ASSERT_NE(r, 0);
        EXPECT_TRUE(CellIs(sheet, r, 8, std::string(c.children)));
        EXPECT_TRUE(CellIs(sheet, r, 26, std::string(c.place)));
        for (int col : {1, 17, 33}) {
            EXPECT_EQ(FillText(sheet.At(r, col).fill), FillText(c.fill)) << "column " << col;
        }
    }
}

// Mode 2 keeps only cases whose two person tests are both present and negative. A positive result
// or an empty one leaves the case out.
TEST(RecsExportTest, UnconfirmedInfectionsListOnlyCasesWithBothPersonTestsNegative)
{
    ReportServer env;
    const std::string path = ExportRecsList(2, 0, May1, May31);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(FileSystem::Utf8Path(FileSystem::NativePath(path).filename()).rfind("список дп ", 0), 0u)
        << path;
    const XlsSheet sheet = ReadWorkbook(path).sheets.at(0);
    // Case 10 (borreliosis, ELISA "Н", PCR empty) and case 9 (ELISA "Д") are not
    // listed.
    EXPECT_EQ(Surnames(sheet, 1), (std::multiset<std::string>{"Петрова", "Смирнов", "Абрамов"}));
    ExpectNumbered(sheet);
}

// Mode 3 lists persons entered more than once in the period, with basis 0 selecting by entry date
// and basis 1 by attack date, as the case titles say. A key column is inserted at column 3, which
// shifts the surname to column 4, hence Surnames(sheet, 2).
TEST(RecsExportTest, CheckListsPersonsEnteredTwiceInThePeriod)
{
    ReportServer env;
    const struct {
        const char* title;
        int basis;
        TDateTime from, to;
        std::multiset<std::string> surnames;
    } cases[] = {
        // Names are trimmed for the key: "Иванов " and " Иванович" match.
        {"entered in May", 0, May1, May31, {"Иванов", "Иванов "}},
        {"attacked in May", 1, May1, May31, {"Иванов", "Иванов "}},
        // Сидоров was bitten again in June: with June in the period both count.
        {"attacked in May or June",
         1,
         May1,
         EncodeDate(2022, 6, 30),
         {"Иванов", "Иванов ", "Сидоров", "Сидоров"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The check export has its own file name prefix, distinct from the plain list's.
        const std::string path = ExportRecsList(3, c.basis, c.from, c.to);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(
            FileSystem::Utf8Path(FileSystem::NativePath(path).filename()).rfind("список дп_проверка ", 0), 0u)
            << path;
        const XlsSheet sheet = ReadWorkbook(path).sheets.at(0);
        EXPECT_EQ(Surnames(sheet, 2), c.surnames);
        ExpectNumbered(sheet);
        const int row = FindRow(sheet, 2, "Иванов", "Иван");
        ASSERT_NE(row, 0);
        // The key joins surname, name, patronymic and ISO birth date with no separator, after
        // trimming, so spacing differences between two entries still match.
        EXPECT_TRUE(CellIs(sheet, row, 3, std::string("ИвановИванИванович1990-03-15")));
        // Column 34 holds the same last text that column 33 holds in the plain list, one place
        // further right because of the key column.
        EXPECT_TRUE(CellIs(sheet, row, 34, std::string("первичный")));
    }
}

// A failed query raises instead (report_failures_test.cpp).
TEST(RecsExportTest, NoFileWithoutCases)
{
    // Modes 1, 2, 3 and 7 over May 2021, a period with no cases, must each return an empty path
    // and leave the server's export folder empty.
    ReportServer env;
    for (int mode : {1, 2, 3, 7}) {
        EXPECT_EQ(ExportRecsList(mode, 0, EncodeDate(2021, 5, 1), EncodeDate(2021, 5, 31)), "")
            << "mode " << mode;
    }
    EXPECT_TRUE(fs::is_empty(env.Folder() / "export"));
}

TEST(RecsExportTest, UpperCaseOfBitePlaceTexts)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"голова", "ГОЛОВА"},
        {"ёлка и Ёж", "ЁЛКА И ЁЖ"},
        {"left arm, ä", "LEFT ARM, Ä"},
        {"әйбер, өй, җир, үзән", "ӘЙБЕР, ӨЙ, ҖИР, ҮЗӘН"}, // Tatar letters
        {"łokieć, şişli, ıi", "ŁOKIEĆ, ŞIŞLI, II"},
        {"σώμας", "ΣΏΜΑΣ"},
        {"ГОЛЕНЬ 2", "ГОЛЕНЬ 2"},
        {"", ""},
        {"\xff\xfe", "\xff\xfe"}, // not UTF-8: left alone
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8UpperCase(c.in), c.out) << c.in;
    }
}

TEST(RecsExportTest, MoreCasesThanASheetHoldsAreRefusedNotCut)
{
    // 70,000 demo cases in the period: one sheet holds 65,535 below its header.
    SeedFile nothing("");
    // An empty seed file is passed along with demo seeding of two organisations and 70,000 cases.
    ReportServer env({"--seed", "demo", "--orgs", "2", "--cases", "70000"}, nothing.Path());
    // The export must throw an error whose text contains the row limit and must write no file.
    // ADD_FAILURE marks a run where it returns normally.
    try {
        ExportRecsList(1, 0, EncodeDate(2000, 1, 1), EncodeDate(2100, 12, 31));
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("65535"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(env.Folder() / "export"));
}

// Created is a time log packed as in the date tests: month field 4 and day field 9 mean 10 May,
// and 10 in the hour field at bit 12 means 10:00. Every seeded case therefore counts as entered on
// 10 May 2022 at 10:00. A doubled apostrophe in the SQL stores a single apostrophe.
TEST(RecsExportTest, TextsThatLookLikeFormulasStayTexts)
{
    // Names and free texts are written as they stand: no formula, no apostrophe lost.
    SeedFile seed("INSERT INTO MO(ID, Name, Login, Actual) VALUES (1, '=SUM(B1:B2)', 'ФЛ', 1);"
                  "INSERT INTO MO(ID, Name, Login, Actual) VALUES (2, 'Департамент', 'ДЗО', 0);"
                  "INSERT INTO MestoUkusa(ID, Name) VALUES (1, 'Лес');"
                  "INSERT INTO Recs(MO, Fam, Im, Ot, Dr, DateNapad, DateObr, MestoUkusa, OblUkusa, Comment, "
                  "UkusRegion, UkusLocality, UkusStreet, Created) VALUES (1, '''Дьяков', 'Ян', 'Ильич', "
                  "'1980-01-01', '2022-05-10T10:00:00', '2022-05-10', 1, '=нога', '=SUM(A1:A3)', "
                  "'=SUM(A1:A2)', 'Ключи', '''Угол', " +
                  std::to_string((2022LL << 26) + (4LL << 22) + (9LL << 17) + (10LL << 12)) + ");" +
                  // Cases of the inactive organisation, for the region report only: a second
                  // group after the apostrophe one in column 2, two groups in column 3.
                  "INSERT INTO Recs(MO, Fam, DateNapad, MestoUkusa, UkusRegion, UkusLocality, UkusStreet, "
                  "Created) VALUES "
                  "(2, 'Б', '2022-05-10T10:00:00', 1, '=SUM(A1:A2)', 'Явь', 'Ров', " +
                  std::to_string((2022LL << 26) + (4LL << 22) + (9LL << 17) + (10LL << 12)) +
                  "), "
                  "(2, 'В', '2022-05-10T10:00:00', 3, '=SUM(A1:A2)', 'Ключи', '=1+2', " +
                  std::to_string((2022LL << 26) + (4LL << 22) + (9LL << 17) + (10LL << 12)) +
                  "), "
                  "(2, 'Г', '2022-05-10T10:00:00', 3, '=SUM(A1:A2)', 'Явь', '''=2', " +
                  std::to_string((2022LL << 26) + (4LL << 22) + (9LL << 17) + (10LL << 12)) + ");");
    ReportServer env({}, seed.Path());
    // Row 2 is checked against the first seeded case. A name starting with "=" and a surname
    // starting with an apostrophe must read back unchanged, and the bite area is upper-cased but
    // stays text.
    const XlsSheet list = ReadWorkbook(ExportRecsList(1, 0, May1, May31)).sheets.at(0);
    const struct {
        int col;
        const char* text;
    } cells[] = {{2, "=SUM(B1:B2)"}, {3, "'Дьяков"}, {32, "=НОГА"}, {33, "=SUM(A1:A3)"}};
    for (const auto& c : cells) {
        EXPECT_TRUE(CellIs(list, 2, c.col, std::string(c.text)));
    }
    // Report 2 puts the organisation name, as text, in column 1 of row 3 and a count of 1 beside
    // it.
    const XlsSheet appendix = ReadWorkbook(MakeStatReport(false, 2, 0, May1, May31)).sheets.at(0);
    EXPECT_TRUE(CellIs(appendix, 3, 1, std::string("=SUM(B1:B2)")));
    EXPECT_TRUE(CellIs(appendix, 3, 2, 1.0));
    // Both region cells are "text - count" lines of street texts. Streets of the bite place 1
    // cases are in column 2 and those of the place 3 cases in column 3, each keeping a leading
    // apostrophe or "=".
    const XlsSheet regions = ReadWorkbook(MakeStatReport(false, 12, 0, May1, May31)).sheets.at(0);
    EXPECT_TRUE(CellIs(regions, 3, 1, std::string("=SUM(A1:A2)")));
    EXPECT_TRUE(CellIs(regions, 3, 2, std::string("'Угол - 1\nРов - 1\n")));
    EXPECT_TRUE(CellIs(regions, 3, 3, std::string("=1+2 - 1\n'=2 - 1\n")));
}
