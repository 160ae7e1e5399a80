// The spreadsheet helpers every report uses, on real templates, read back with xlrd.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "reports/excel_module.h"
#include "tests/support/xlrd_reader.h"

namespace fs = std::filesystem;
using nlohmann::json;
using trimelon::testing::readWithXlrd;
using trimelon::testing::templatePath;
using trimelon::testing::xlrdCell;

namespace {

// Each test gets its own temporary folder, collects messages through the message sink instead of
// showing them, and opens the appendix 4 template with sheet 1 ready. TearDown clears the sink
// before deleting the folder.
class ExcelModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A random number in the folder name keeps repeated or parallel runs from sharing files.
        m_dir = fs::temp_directory_path() / ("trimelon-excel-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);
        SetMessageSink([this](const std::string& text) { m_messages.push_back(text); });
        ASSERT_TRUE(OpenExcelFile(m_book, templatePath("приложение №4.xls")));
        m_sheet = m_book->WorkSheets(1);
        ASSERT_NE(m_sheet, nullptr);
    }
    void TearDown() override
    {
        SetMessageSink({});
        fs::remove_all(m_dir);
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    // Cells are checked after a save and an xlrd read, so what is tested is what lands in the
    // file.
    json saveAndRead()
    {
        m_book->SaveAs(path("out.xls"));
        return readWithXlrd(path("out.xls"));
    }

    fs::path m_dir;
    std::vector<std::string> m_messages;
    std::shared_ptr<TXLSWorkbook> m_book;
    IXLSWorksheet* m_sheet = nullptr;
};

// Columns are one-based, so 27 gives AA and 53 gives BA. The highest column accepted is 675 (YY);
// 676 and above, and anything below 1, give empty text.
TEST(ColumnLettersTest, NamesColumnsUpToYY)
{
    struct Case {
        int column;
        const char* letters;
    } cases[] = {
        {1, "A"},    {26, "Z"},   {27, "AA"}, {52, "AZ"}, {53, "BA"}, {256, "IV"},
        {650, "XZ"}, {675, "YY"}, {676, ""},  {1000, ""}, {0, ""},    {-3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnLetters(c.column), c.letters) << c.column;
}

// CellName puts the letters before the row. A column with no letters leaves just the row number,
// so 676 in row 7 gives "7".
TEST(CellNameTest, JoinsLettersAndRow)
{
    struct Case {
        int row, column;
        const char* name;
    } cases[] = {
        {1, 1, "A1"},
        {3, 2, "B3"},
        {65536, 256, "IV65536"},
        {7, 676, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellName(c.row, c.column), c.name);
}

// A missing file returns false, yet the pointer still receives a new workbook with no sheets, and
// exactly one message is sent, ending with the path.
TEST_F(ExcelModuleTest, OpenExcelFileShowsAMessageOnlyWhenTheFileCannotBeOpened)
{
    std::shared_ptr<TXLSWorkbook> book;
    std::string missing = path("нет такого.xls");
    EXPECT_FALSE(OpenExcelFile(book, missing));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->SheetCount(), 0);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Ошибка при работе с excel файлом, возможно он открыть.\r\n" + missing);

    // A text file named .xls opens "successfully" and silently, with no sheets.
    std::ofstream(path("text.xls")) << "просто текст\n";
    // Keeping the old pointer shows that a successful call also replaces it with a fresh workbook.
    // The message count staying at one shows that nothing is reported for a file that opens.
    auto previous = book;
    EXPECT_TRUE(OpenExcelFile(book, path("text.xls")));
    EXPECT_NE(book, previous); // always a new workbook
    EXPECT_EQ(book->SheetCount(), 0);
    EXPECT_EQ(m_messages.size(), 1u);
}

// An empty cell counts as 0, and digit text is converted before the addition. Text that is no
// number throws EConvertError and the cell keeps its text.
TEST_F(ExcelModuleTest, AddToCellAddsToWhatTheCellHolds)
{
    struct Case {
        const char* what;
        XLSValue start;
        std::int32_t add;
        double expected;
    } cases[] = {
        {"empty", XLSValue(), 5, 5},
        {"number", XLSValue(2.0), 5, 7},
        {"digit as text", XLSValue(std::string("2")), 5, 7},
        {"empty plus zero", XLSValue(), 0, 0},
        {"negative", XLSValue(1.5), -4, -2.5},
    };
    // Each case uses its own row in column 3, starting at row 3, so one case never adds into
    // another's cell.
    int row = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IXLSRange cell = m_sheet->Cells(row++, 3);
        if (!c.start.IsNull())
            cell.SetValue(c.start);
        AddToCell(cell, c.add);
        EXPECT_EQ(cell.Value(), XLSValue(c.expected));
    }
    IXLSRange text = m_sheet->Cells(row, 3);
    text.SetValue("Итого");
    EXPECT_THROW(AddToCell(text, 1), EConvertError);
    EXPECT_EQ(text.Value().Text(), "Итого");
}

// In flag mode only the exact upper-case Cyrillic letter adds one. Lower case, empty text and the
// Latin look-alike add nothing but still leave 0 in the cell. In text mode the texts are appended
// in order.
TEST_F(ExcelModuleTest, AddValueToCellCountsFlagsOrJoinsTexts)
{
    struct Case {
        const char* what;
        std::vector<std::string> texts;
        bool flagMode;
        XLSValue expected;
    } cases[] = {
        {"yes", {"Д"}, true, XLSValue(1.0)},
        {"no", {"Н"}, true, XLSValue(0.0)},
        {"lower-case yes", {"д"}, true, XLSValue(0.0)},
        {"empty text", {""}, true, XLSValue(0.0)},
        {"latin D", {"D"}, true, XLSValue(0.0)},
        {"several flags", {"Д", "Н", "Д", "Д"}, true, XLSValue(3.0)},
        {"two texts", {"a", "b"}, false, XLSValue(std::string("ab"))},
        {"lines", {"Лес - 2\n", "Поле - 1\n"}, false, XLSValue(std::string("Лес - 2\nПоле - 1\n"))},
    };
    int row = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IXLSRange cell = m_sheet->Cells(row++, 4);
        for (const std::string& t : c.texts)
            AddValueToCell(cell, t, c.flagMode);
        EXPECT_EQ(cell.Value(), c.expected);
    }
    // A number in the cell makes the text mode add numbers; a text that is no number fails.
    IXLSRange number = m_sheet->Cells(row, 4);
    // Once the cell holds a number, text mode adds numbers: 2 plus "3" gives 5, and text that is
    // no number throws.
    number.SetValue(2.0);
    AddValueToCell(number, "3", false);
    EXPECT_EQ(number.Value(), XLSValue(5.0));
    EXPECT_THROW(AddValueToCell(number, "x", false), EConvertError);
}

// With true the span runs along the row, so row 7, column 2, columns 3 to 4 gives C7:D7 = 3. With
// false it runs down the column, so E3:E9 sums 3..9 = 42. Reversed bounds give a range holding
// nothing, hence 0. All four checked cells read back bold and hidden.
TEST_F(ExcelModuleTest, TotalsAreBoldHiddenSumsOverTheGivenSpan)
{
    m_sheet->Cells(7, 3).SetValue(1.0);
    m_sheet->Cells(7, 4).SetValue(2.0);
    for (int r = 3; r <= 9; ++r)
        m_sheet->Cells(r, 5).SetValue(static_cast<double>(r));
    SetTotalFormula(*m_sheet, "SUM", 7, 2, 3, 4, true);   // =SUM(C7:D7)
    SetTotalFormula(*m_sheet, "SUM", 8, 2, 4, 3, true);   // =SUM(D8:C8): nothing there
    SetTotalFormula(*m_sheet, "SUM", 10, 5, 3, 9, false); // =SUM(E3:E9)
    SetFormulaCell(m_sheet->Cells(11, 5), "Итого");       // not a formula: stays text
    json dump = saveAndRead();
    struct Case {
        int row, col;
        json value;
    } cases[] = {{7, 2, 3.0}, {8, 2, 0.0}, {10, 5, 42.0}, {11, 5, "Итого"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        json cell = xlrdCell(dump, 1, c.row, c.col);
        EXPECT_EQ(cell["v"], c.value);
        EXPECT_EQ(cell["bold"], 1);
        EXPECT_EQ(cell["hidden"], 1);
    }
}

// Borders cover every cell of a range as well as a single cell. The second colour replaces the
// first, and bold can be cleared from one cell inside a bold range. Row 5 keeps the borders of the
// first range while its bold changes.
TEST_F(ExcelModuleTest, BordersColoursAndBoldCoverTheWholeRange)
{
    SetAllBorders(m_sheet->RCRange(3, 1, 5, 10));
    SetAllBorders(m_sheet->Cells(8, 2));
    SetRangeColor(m_sheet->RCRange(4, 1, 4, 10), 0x00232386); // RGB (134, 35, 35)
    SetRangeColor(m_sheet->RCRange(4, 1, 4, 10), 0x00E1FFFF); // then (255, 255, 225)
    SetRangeBold(m_sheet->RCRange(5, 1, 5, 10), true);
    SetRangeBold(m_sheet->RCRange(5, 10, 5, 10), false);
    json dump = saveAndRead();
    for (int c = 1; c <= 10; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(xlrdCell(dump, 1, 3, c)["borders"], json({1, 1, 1, 1}));
        EXPECT_EQ(xlrdCell(dump, 1, 4, c)["fill"], "FFFFE1");
        EXPECT_EQ(xlrdCell(dump, 1, 5, c)["bold"], c < 10 ? 1 : 0);
        EXPECT_EQ(xlrdCell(dump, 1, 5, c)["borders"], json({1, 1, 1, 1}));
    }
    EXPECT_EQ(xlrdCell(dump, 1, 8, 2)["borders"], json({1, 1, 1, 1}));
    // A cell xlrd does not report comes back null, which counts as having no borders.
    for (auto [r, c] : {std::pair{7, 2}, {9, 2}, {8, 1}, {8, 3}}) {
        json cell = xlrdCell(dump, 1, r, c);
        EXPECT_TRUE(cell.is_null() || cell["borders"] == json({0, 0, 0, 0})) << r << "," << c;
    }
}

} // namespace
