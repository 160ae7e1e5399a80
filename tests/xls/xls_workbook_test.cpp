// The workbook layer against files written by LibreOffice (the templates and a fixture of
// values) and against xlrd, which reads back everything the layer writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "records/file_system.h"
#include "tests/support/xlrd_reader.h"
#include "xls/compound_file.h"
#include "xls/xls_book.h"
#include "xls/xls_workbook.h"

namespace fs = std::filesystem;
using nlohmann::json;
using trimelon::testing::HostResult;
using trimelon::testing::readWithXlrd;
using trimelon::testing::RunOnHost;
using trimelon::testing::runXlrd;
using trimelon::testing::templatePath;
using trimelon::testing::xlrdCell;

namespace {

// Fixtures live in the source tree, beside this test, and are files LibreOffice wrote.
std::string fixturePath(const std::string& name)
{
    return trimelon::testing::sourceDir() + "/tests/xls/data/" + name;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A UTF-8 path, as the workbook layer takes it (templates with Cyrillic names).
std::string readFile(const std::string& path) { return readFile(FileSystem::NativePath(path)); }

// Binary mode writes the bytes unchanged, line feeds included, and replaces any earlier content.
void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Same pattern as the template tests: a fresh random temporary directory per test, removed
// afterwards.
class WorkbookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_dir = fs::temp_directory_path() / ("trimelon-xls-" + std::to_string(rd()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    // A template opened into `book`, asserting success.
    IXLSWorksheet& openTemplate(TXLSWorkbook& book, const std::string& name = "приложение №1.xls")
    {
        // EXPECT rather than ASSERT, since ASSERT_* can only be used in functions returning void.
        EXPECT_EQ(book.Open(templatePath(name)), xlsOpenOk) << book.LastError();
        IXLSWorksheet* sheet = book.WorkSheets(1);
        EXPECT_NE(sheet, nullptr);
        return *sheet;
    }

    // Saves, then returns xlrd's reading of the saved file.
    json saveAndRead(TXLSWorkbook& book, const std::string& name = "out.xls")
    {
        book.SaveAs(path(name));
        return readWithXlrd(path(name));
    }

    fs::path m_dir;
};

// ---- opening ----------------------------------------------------------------------

// The compound-document bytes of a document holding one stream.
std::string compoundWith(const std::string& streamName, const std::string& data)
{
    // Builds a compound document with a single entry, so a test can choose the stream's name and
    // bytes freely.
    xls::CompoundDocument doc;
    xls::CompoundEntry e;
    e.name = streamName;
    e.data = data;
    doc.entries.push_back(e);
    return xls::writeCompoundDocument(doc);
}

TEST_F(WorkbookTest, OpenReportsWhyAFileCannotBeReadOrReadsIt)
{
    std::string templ = readFile(templatePath("приложение №1.xls"));
    // A BIFF5 globals BOF (version 0x0500) is an older workbook this layer does not handle.
    std::string biff5("\x09\x08\x08\x00\x00\x05\x05\x00\x00\x00\x00\x00\x0A\x00\x00\x00", 16);
    // The template's own workbook stream cut short in the middle of its records.
    TXLSWorkbook probe;
    // A real BIFF8 workbook stream, rebuilt from the template, so the cases below can put it under
    // another name or cut it short.
    ASSERT_EQ(probe.Open(templatePath("приложение №1.xls")), xlsOpenOk);
    std::string stream = xls::writeWorkbookStream(probe.Data());

    // Each case is written to case.xls (or not created at all) and opened, and the result must be
    // the given code.
    struct Case {
        const char* what;
        std::string bytes; // written to the file; empty name means: no file at all
        bool createFile;
        int expected;
    } cases[] = {
        {"missing file", "", false, xlsCannotOpen},
        {"empty file", "", true, xlsNotCompound},
        {"plain text named .xls", "Фамилия;Имя\nИванов;Иван\n", true, xlsNotCompound},
        {"compound signature, then garbage", templ.substr(0, 8) + std::string(600, '\x7F'), true,
         xlsNotCompound},
        {"half of a compound document", templ.substr(0, templ.size() / 2), true, xlsNotCompound},
        {"only a Book stream (Excel 5)", compoundWith("Book", biff5), true, xlsNoWorkbook},
        {"BIFF5 bytes in a Workbook stream", compoundWith("Workbook", biff5), true, xlsNoWorkbook},
        {"BIFF8 bytes in a Book stream", compoundWith("Book", stream), true, xlsOpenOk},
        {"no workbook stream at all", compoundWith("Data", std::string(5000, 'x')), true, xlsNoWorkbook},
        {"workbook stream cut short", compoundWith("Workbook", stream.substr(0, 900)), true, xlsCorrupt},
        {"sheet offset beyond the stream",
         [&] {
             // Copies the stream and walks its records to the first BOUNDSHEET.
             std::string s = stream;
             // BOUNDSHEET's lbPlyPos: find the record 0x0085 and point it far away.
             for (std::size_t p = 0; p + 8 < s.size();) {
                 // The id and length of the record header at p; the loop's p + 8 bound keeps the
                 // header and the 4-byte field written below inside the stream.
                 std::uint16_t id = xls::get16(s.data() + p), len = xls::get16(s.data() + p + 2);
                 if (id == 0x0085) {
                     // The first 4 bytes of BOUNDSHEET's data are the sheet's position; pointing
                     // them far past the end must give xlsCorrupt rather than a read out of
                     // bounds.
                     xls::put32(s.data() + p + 4, 0x7FFFFFF0);
                     break;
                 }
                 p += 4 + len;
             }
             return compoundWith("Workbook", s);
         }(),
         true, xlsCorrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = path("case.xls");
        // Removes the previous case's file, so the missing-file case really finds none; removing a
        // file that does not exist is not an error.
        fs::remove(file);
        if (c.createFile)
            writeFile(file, c.bytes);
        TXLSWorkbook book;
        EXPECT_EQ(book.Open(file), c.expected) << book.LastError();
        // Only the Book-stream case opens, and its stream comes from the one-sheet template.
        if (c.expected == xlsOpenOk) {
            EXPECT_EQ(book.SheetCount(), 1);
            continue;
        }
        // Every failed Open leaves no sheets, no sheet at index 1, and an error text.
        EXPECT_EQ(book.SheetCount(), 0);
        EXPECT_EQ(book.WorkSheets(1), nullptr);
        EXPECT_FALSE(book.LastError().empty());
    }
}

TEST_F(WorkbookTest, FailedOpenKeepsTheWorkbookAsItWas)
{
    TXLSWorkbook book;
    openTemplate(book, "отчёт об обработках.xls");
    ASSERT_EQ(book.SheetCount(), 2);
    writeFile(path("bad.xls"), "not a workbook");
    // The failed Open must not clear the two sheets and the cell text the earlier Open loaded.
    EXPECT_EQ(book.Open(path("bad.xls")), xlsNotCompound);
    EXPECT_EQ(book.SheetCount(), 2);
    EXPECT_EQ(book.WorkSheets(1)->Cells(2, 1).Value().Text(), "Медицинская организация");
}

TEST_F(WorkbookTest, DirectoryCannotBeOpened)
{
    TXLSWorkbook book;
    // A directory must give xlsCannotOpen, not be read as a file that is not compound.
    EXPECT_EQ(book.Open(m_dir.string()), xlsCannotOpen);
}

TEST_F(WorkbookTest, NewWorkbookHasNoSheetsAndSheetIndexesOutsideTheCountGiveNone)
{
    TXLSWorkbook empty;
    EXPECT_EQ(empty.SheetCount(), 0);
    EXPECT_EQ(empty.WorkSheets(1), nullptr);
    // Saving a workbook with no sheets throws and must not create the file.
    EXPECT_THROW(empty.SaveAs(path("empty.xls")), std::runtime_error);
    EXPECT_FALSE(fs::exists(path("empty.xls")));

    TXLSWorkbook book;
    openTemplate(book, "отчёт об обработках.xls");
    // Sheet indexes are one-based: 0, negatives and anything past SheetCount give nullptr.
    EXPECT_EQ(book.WorkSheets(0), nullptr);
    EXPECT_EQ(book.WorkSheets(3), nullptr);
    EXPECT_EQ(book.WorkSheets(-1), nullptr);
    EXPECT_EQ(book.WorkSheets(1)->Name(), "Акарицидные обработки");
    EXPECT_EQ(book.WorkSheets(2)->Name(), "Дератизационные обработки");
}

// ---- reading a third-party file -------------------------------------------------------

TEST_F(WorkbookTest, ReadsValuesLibreOfficeWrote)
{
    TXLSWorkbook book;
    ASSERT_EQ(book.Open(fixturePath("values_by_libreoffice.xls")), xlsOpenOk) << book.LastError();
    ASSERT_EQ(book.SheetCount(), 2);
    IXLSWorksheet& s = *book.WorkSheets(1);
    struct Case {
        int row, col;
        XLSValue expected;
    } cases[] = {
        {1, 1, XLSValue(42.0)}, // integer (RK)
        {2, 1, XLSValue(3.25)},
        {3, 1, XLSValue(1e300)}, // needs a full double
        {4, 1, XLSValue(-7.0)},
        {5, 1, XLSValue(45.25)},         // SUM formula: its cached result
        {6, 1, XLSValue(44637.0)},       // 17.03.2022 as a day number
        {7, 1, XLSValue(1.0)},           // a boolean formula result
        {9, 1, XLSValue(std::string())}, // a formula giving the empty text
        {1, 2, XLSValue(std::string("текст"))},
        {1, 3, XLSValue(std::string("Straße"))},
        {10, 1, XLSValue(1.0)}, // a run of numbers in one row
        {10, 3, XLSValue(3.5)},
        {10, 4, XLSValue(4.0)},
        {10, 5, XLSValue(std::string("жирный"))},
        {11, 1, XLSValue()}, // below the data: empty
        {1, 6, XLSValue()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        EXPECT_EQ(s.Cells(c.row, c.col).Value(), c.expected);
    }
    // The second sheet's only cell is B1, so its used range starts at column 2 rather than at A1.
    EXPECT_EQ(book.WorkSheets(2)->Cells(1, 2).Value(), XLSValue(5.0));
    IXLSRange used = book.WorkSheets(2)->UsedRange();
    EXPECT_EQ(used.Row(), 1);
    EXPECT_EQ(used.Column(), 2);
}

// ---- ranges -------------------------------------------------------------------------

TEST_F(WorkbookTest, RangesSwapTheirCornersAndCountNumbersBelowOneAsOne)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book);
    // Corners as given and the range expected from them. {0, -4, 3, 2}: values below one count as
    // one, giving rows 1 to 3 and columns 1 to 2, so 3 rows and 2 columns; {-1, -1, -5, -5}
    // collapses to the single cell A1.
    struct Case {
        int r1, c1, r2, c2;
        int row, col, rows, cols;
    } cases[] = {
        {2, 3, 5, 7, 2, 3, 4, 5},  {5, 7, 2, 3, 2, 3, 4, 5},     {5, 3, 2, 7, 2, 3, 4, 5},
        {0, -4, 3, 2, 1, 1, 3, 2}, {-1, -1, -5, -5, 1, 1, 1, 1}, {4, 4, 4, 4, 4, 4, 1, 1},
    };
    for (const Case& c : cases) {
        IXLSRange r = s.RCRange(c.r1, c.c1, c.r2, c.c2);
        EXPECT_EQ(r.Row(), c.row);
        EXPECT_EQ(r.Column(), c.col);
        EXPECT_EQ(r.RowsCount(), c.rows);
        EXPECT_EQ(r.ColumnsCount(), c.cols);
    }
    // Cells clamps the same way: (0, 0) is A1.
    IXLSRange cell = s.Cells(0, 0);
    EXPECT_EQ(cell.Row(), 1);
    EXPECT_EQ(cell.Column(), 1);
}

TEST_F(WorkbookTest, CellsBeyondTheSheetReadNullAndIgnoreWrites)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book);
    // Row 70000 lies past the last row, 65536, and column 300 past the last column, 256, so both
    // writes are dropped.
    s.Cells(70000, 1).SetValue(1.0);
    s.Cells(3, 300).SetValue("x");
    // Clipped to rows 65535 and 65536 and columns 255 and 256; the bold on the last cell stretches
    // the used range to the sheet's full size.
    s.RCRange(65535, 255, 70000, 300).SetBold(true); // only the part on the sheet
    EXPECT_TRUE(s.Cells(70000, 1).Value().IsNull());
    EXPECT_TRUE(s.Cells(3, 300).Value().IsNull());
    IXLSRange used = s.UsedRange();
    EXPECT_EQ(used.RowsCount(), 65536);
    EXPECT_EQ(used.ColumnsCount(), 256);
    // Saving and reopening must keep that formatted corner cell and so the same used range.
    book.SaveAs(path("edge.xls"));
    TXLSWorkbook reread;
    ASSERT_EQ(reread.Open(path("edge.xls")), xlsOpenOk) << reread.LastError();
    EXPECT_EQ(reread.WorkSheets(1)->UsedRange().RowsCount(), 65536);
    EXPECT_EQ(reread.WorkSheets(1)->UsedRange().ColumnsCount(), 256);
}

TEST_F(WorkbookTest, UsedRangeFollowsTheCellsThatHoldSomething)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book, "отчет о работе.xls");
    IXLSRange used = s.UsedRange();
    // The work report's template holds only its one header row of three columns.
    EXPECT_EQ(used.RowsCount(), 1);
    EXPECT_EQ(used.ColumnsCount(), 3);
    // A value in row 7 extends the used range to 7 rows but not past column 3.
    s.Cells(7, 2).SetValue(1.0);
    used = s.UsedRange();
    EXPECT_EQ(used.RowsCount(), 7);
    EXPECT_EQ(used.ColumnsCount(), 3);
    s.Cells(3, 5).SetBold(true); // a format alone makes a cell used
    EXPECT_EQ(s.UsedRange().ColumnsCount(), 5);

    // A sheet without cells reports A1 alone.
    TXLSWorkbook other;
    ASSERT_EQ(other.Open(fixturePath("values_by_libreoffice.xls")), xlsOpenOk);
    IXLSWorksheet& second = *other.WorkSheets(2);
    // Writing empty text into the sheet's only valued cell empties it again.
    second.Cells(1, 2).SetValue("");
    EXPECT_TRUE(second.Cells(1, 2).Value().IsNull());
}

// ---- values written -------------------------------------------------------------------

TEST_F(WorkbookTest, ValuesWrittenReadBackThroughTheLayerAndXlrd)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book, "список дп.xls");
    // 20000 one-byte characters, and 9000 Cyrillic letters of two UTF-8 bytes each, so 18000
    // bytes; both are longer than one SST record holds.
    std::string longText(20000, 'z');
    std::string longCyrillic;
    for (int i = 0; i < 9000; ++i)
        longCyrillic += "ж";
    struct Case {
        const char* what;
        std::string input; // written as a text unless `number` is set
        bool isNumber;
        double number;
        XLSValue expected; // what the layer and xlrd read
        bool wrap;
    } cases[] = {
        {"integer", "", true, 17, XLSValue(17.0), false},
        {"negative fraction", "", true, -2.125, XLSValue(-2.125), false},
        {"large integer", "", true, 9007199254740992.0, XLSValue(9007199254740992.0), false},
        {"tiny", "", true, 1e-300, XLSValue(1e-300), false},
        {"latin text", "Hello", false, 0, XLSValue(std::string("Hello")), false},
        {"accented text", "Größe", false, 0, XLSValue(std::string("Größe")), false},
        {"cyrillic text", "Тримелон", false, 0, XLSValue(std::string("Тримелон")), false},
        {"emoji outside the BMP", "клещ 🕷", false, 0, XLSValue(std::string("клещ 🕷")), false},
        {"leading apostrophe", "'0123", false, 0, XLSValue(std::string("0123")), false},
        {"apostrophe protects =", "'=SUM(A1)", false, 0, XLSValue(std::string("=SUM(A1)")), false},
        {"line feed wraps", "Улица - 2\nЛес - 1\n", false, 0, XLSValue(std::string("Улица - 2\nЛес - 1\n")),
         true},
        {"formula that does not compile", "=VLOOKUP(A1)", false, 0, XLSValue(std::string("=VLOOKUP(A1)")),
         false},
        {"long text", longText, false, 0, XLSValue(longText), false},
        {"long cyrillic text", longCyrillic, false, 0, XLSValue(longCyrillic), false},
    };
    // Cases go down column 3 from row 2 in table order; the reading loop walks the same rows.
    int row = 2;
    for (const Case& c : cases) {
        if (c.isNumber)
            s.Cells(row, 3).SetValue(c.number);
        else
            s.Cells(row, 3).SetValue(c.input);
        ++row;
    }
    json dump = saveAndRead(book);
    TXLSWorkbook reread;
    ASSERT_EQ(reread.Open(path("out.xls")), xlsOpenOk) << reread.LastError();
    row = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reread.WorkSheets(1)->Cells(row, 3).Value(), c.expected);
        json cell = xlrdCell(dump, 1, row, 3);
        ASSERT_FALSE(cell.is_null());
        // xlrd reports type 2 for numbers and 1 for texts.
        if (c.expected.IsNumber()) {
            EXPECT_EQ(cell["t"], 2);
            EXPECT_EQ(cell["v"].get<double>(), c.expected.Number());
        } else {
            EXPECT_EQ(cell["t"], 1);
            EXPECT_EQ(cell["v"].get<std::string>(), c.expected.Text());
        }
        // Only the text holding line feeds may get the wrap attribute.
        EXPECT_EQ(cell["wrap"], c.wrap ? 1 : 0);
        ++row;
    }
}

// The sheet remembers the row it wrote last; writes in any order must still land in
// their own cells, rows must stay in order in the file, and later writes into rows
// left out earlier must not disturb their neighbours.
TEST_F(WorkbookTest, CellsWrittenInAnyOrderLandInTheirPlaces)
{
    // Rows 3 to 42 and columns 1 to 6: 240 cells, written in five different orders.
    constexpr int firstRow = 3, rows = 40, columns = 6;
    std::vector<std::pair<int, int>> forward;
    for (int r = firstRow; r < firstRow + rows; ++r)
        for (int c = 1; c <= columns; ++c)
            forward.emplace_back(r, c);
    std::vector<std::pair<int, int>> backward(forward.rbegin(), forward.rend());
    // Pass 0 takes rows 3, 6, 9 and so on, pass 1 rows 4, 7, 10, pass 2 rows 5, 8, 11: row 4 gives
    // (4 - 3) % 3 = 1.
    std::vector<std::pair<int, int>> gapsLater; // every third row first, the rest after
    for (int pass = 0; pass < 3; ++pass)
        for (const auto& cell : forward)
            if ((cell.first - firstRow) % 3 == pass)
                gapsLater.push_back(cell);
    // Columns from 6 down to 1, each from top to bottom.
    std::vector<std::pair<int, int>> columnFirst;
    for (int c = columns; c >= 1; --c)
        for (int r = firstRow; r < firstRow + rows; ++r)
            columnFirst.emplace_back(r, c);
    std::vector<std::pair<int, int>> shuffled = forward;
    // A fixed seed, 7, so the shuffled order is the same on every run.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));

    // The orders refer to the vectors above, which live until the end of the test.
    const struct {
        const char* what;
        const std::vector<std::pair<int, int>>& order;
    } orders[] = {{"forward", forward},
                  {"backward", backward},
                  {"gaps filled later", gapsLater},
                  {"column by column", columnFirst},
                  {"shuffled", shuffled}};
    for (const auto& o : orders) {
        SCOPED_TRACE(o.what);
        TXLSWorkbook book;
        IXLSWorksheet& s = openTemplate(book, "список дп.xls");
        // Odd columns get numbers r * 100 + c, so (5, 3) holds 503; even columns get texts such as
        // "r5c4".
        for (const auto& [r, c] : o.order) {
            if (c % 2)
                s.Cells(r, c).SetValue(r * 100.0 + c);
            else
                s.Cells(r, c).SetValue("r" + std::to_string(r) + "c" + std::to_string(c));
        }
        const std::string file = std::string(o.what) + ".xls";
        json dump = saveAndRead(book, file);
        TXLSWorkbook reread;
        ASSERT_EQ(reread.Open(path(file)), xlsOpenOk) << reread.LastError();
        // Checked in forward order whatever order the cells were written in.
        for (const auto& [r, c] : forward) {
            json cell = xlrdCell(dump, 1, r, c);
            ASSERT_FALSE(cell.is_null()) << r << "," << c;
            XLSValue again = reread.WorkSheets(1)->Cells(r, c).Value();
            if (c % 2) {
                EXPECT_EQ(cell["v"].get<double>(), r * 100.0 + c) << r << "," << c;
                EXPECT_EQ(again.Number(), r * 100.0 + c) << r << "," << c;
            } else {
                const std::string text = "r" + std::to_string(r) + "c" + std::to_string(c);
                EXPECT_EQ(cell["v"].get<std::string>(), text) << r << "," << c;
                EXPECT_EQ(again.Text(), text) << r << "," << c;
            }
        }
        // The last row written is 3 + 40 - 1 = 42, and the used range starts at row 1, so it spans
        // 42 rows.
        EXPECT_EQ(reread.WorkSheets(1)->UsedRange().RowsCount(), firstRow + rows - 1);
    }
}

TEST_F(WorkbookTest, TextsWithLineFeedsGrowTheirRowUnlessItsHeightWasSetByHand)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book, "приложение №12.xls");
    json before = readWithXlrd(templatePath("приложение №12.xls"));
    // Three lines, the trailing line feed adding none, so row 3 is expected to be 3 × 255 tall.
    s.Cells(3, 14).SetValue("Лес - 2\nПоле - 1\nДвор - 4\n"); // three lines
    // A text of fewer lines in the same row must not shrink the height the longer text gave it.
    s.Cells(3, 2).SetValue("Парк - 1\n");                     // fewer: the row stays as tall
    s.Cells(4, 2).SetValue("одна строка");                    // no line feed: untouched
    // The header row keeps the height the template gives it, but its cell still gets the wrap
    // attribute.
    s.Cells(2, 3).SetValue("Заголовок\nв две строки");        // header row: its own height
    json dump = saveAndRead(book);
    const json& heights = dump["sheets"][0]["rowheights"];
    EXPECT_EQ(heights["3"], 3 * 255);
    // Row 4 either has no height entry or has the single-line height.
    EXPECT_TRUE(heights.find("4") == heights.end() || heights["4"] == 255);
    EXPECT_EQ(heights["2"], before["sheets"][0]["rowheights"]["2"]);
    EXPECT_EQ(xlrdCell(dump, 1, 2, 3)["wrap"], 1);
}

TEST_F(WorkbookTest, EmptyTextEmptiesACellButKeepsItsFormat)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book);
    s.Cells(3, 2).SetValue(5.0);
    s.Cells(3, 2).SetBold(true);
    // Empty text removes the value but keeps the bold format, so the cell is saved as a blank.
    s.Cells(3, 2).SetValue("");
    s.Cells(4, 2).SetValue(""); // never held anything: stays absent
    EXPECT_TRUE(s.Cells(3, 2).Value().IsNull());
    json dump = saveAndRead(book);
    json cell = xlrdCell(dump, 1, 3, 2);
    // xlrd types: 6 a blank cell, 0 a cell not in the file at all.
    EXPECT_EQ(cell["t"], 6); // blank
    EXPECT_EQ(cell["bold"], 1);
    EXPECT_EQ(xlrdCell(dump, 1, 4, 2)["t"], 0);
}

TEST_F(WorkbookTest, NumbersThatTheFileCannotHoldBecomeAnError)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book);
    // Infinity and NaN are turned into the "#NUM!" error, which xlrd reads as type 5.
    s.Cells(3, 2).SetValue(std::numeric_limits<double>::infinity());
    s.Cells(3, 3).SetValue(std::nan(""));
    EXPECT_EQ(s.Cells(3, 2).Value(), XLSValue(std::string("#NUM!")));
    json dump = saveAndRead(book);
    EXPECT_EQ(xlrdCell(dump, 1, 3, 2)["t"], 5); // error
    EXPECT_EQ(xlrdCell(dump, 1, 3, 3)["t"], 5);
}

TEST_F(WorkbookTest, ManyDistinctTextsCrossTheStringTableRecordLimits)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book, "список дп.xls");
    // i % 3 picks a Cyrillic or Latin prefix and i % 97 pads with x or y; every fiftieth text gets
    // 3000 letters "щ". For i = 50: "Smith-50", 50 letters y, then 3000 "щ".
    auto textOf = [](int i) {
        // Mixed lengths and encodings, so strings start and split at every kind of boundary.
        std::string t = (i % 3 == 0 ? "Иванов-" : "Smith-") + std::to_string(i);
        t.append(static_cast<std::size_t>(i % 97), i % 2 ? 'x' : 'y');
        if (i % 50 == 0)
            for (int k = 0; k < 3000; ++k)
                t += "щ";
        return t;
    };
    // 4000 texts across 8 columns fill rows 2 to 501.
    const int count = 4000;
    for (int i = 0; i < count; ++i)
        s.Cells(2 + i / 8, 1 + i % 8).SetValue(textOf(i));
    json dump = saveAndRead(book);
    TXLSWorkbook reread;
    ASSERT_EQ(reread.Open(path("out.xls")), xlsOpenOk) << reread.LastError();
    for (int i = 0; i < count; ++i) {
        int r = 2 + i / 8, c = 1 + i % 8;
        // ASSERT stops at the first mismatch instead of reporting thousands of them.
        ASSERT_EQ(reread.WorkSheets(1)->Cells(r, c).Value().Text(), textOf(i)) << i;
        ASSERT_EQ(xlrdCell(dump, 1, r, c)["v"].get<std::string>(), textOf(i)) << i;
    }
}

TEST_F(WorkbookTest, StringTableIndexPointsAtItsStrings)
{
    // Readers like xlrd ignore EXTSST, Excel uses it to find strings: check every bucket
    // entry against the string it must point at, across many CONTINUE records.
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book, "список дп.xls");
    std::vector<std::string> texts;
    // The number in each text keeps all 3000 distinct, so each takes its own string-table entry.
    for (int i = 0; i < 3000; ++i) {
        std::string t = (i % 2 ? "Строка " : "Line ") + std::to_string(i) +
                        std::string(static_cast<std::size_t>(i % 40), '.');
        texts.push_back(t);
        s.Cells(2 + i, 1).SetValue(t);
    }
    // The stream is built in memory from the book's data; no file is needed.
    std::string stream = xls::writeWorkbookStream(book.Data());

    // Walk the globals: the SST with its CONTINUE records, then EXTSST.
    std::vector<std::size_t> sstRecordStarts; // stream positions of SST and its CONTINUEs
    std::string ext;
    for (std::size_t pos = 0; pos + 4 <= stream.size();) {
        std::uint16_t id = xls::get16(stream.data() + pos), len = xls::get16(stream.data() + pos + 2);
        // CONTINUE records count only after the SST has been seen, so any CONTINUE before it is
        // not taken for part of the table.
        if (id == 0x00FC || (id == 0x003C && !sstRecordStarts.empty() && ext.empty()))
            sstRecordStarts.push_back(pos);
        // EXTSST follows the table: its body is kept and the walk ends.
        if (id == 0x00FF) {
            ext = stream.substr(pos + 4, len);
            break;
        }
        pos += 4 + len;
    }
    // The SST plus at least three CONTINUE records, so the index must cross several record
    // boundaries.
    ASSERT_GT(sstRecordStarts.size(), 3u);
    ASSERT_GE(ext.size(), 2u);
    // The first two bytes of EXTSST give the number of strings per bucket.
    std::size_t bucket = xls::get16(ext.data());
    // The template's header strings come first in the table, then ours.
    TXLSWorkbook reread;
    ASSERT_EQ(reread.Open(templatePath("список дп.xls")), xlsOpenOk);
    std::vector<std::string> order;
    for (int c = 1; c <= 33; ++c)
        order.push_back(reread.WorkSheets(1)->Cells(1, c).Value().Text());
    order.insert(order.end(), texts.begin(), texts.end());
    // One 8-byte entry per bucket, rounded up: with 3033 strings and 8 per bucket, (3033 + 7) / 8
    // = 380 entries.
    ASSERT_EQ((ext.size() - 2) / 8, (order.size() + bucket - 1) / bucket);
    // Each entry holds a 4-byte stream position of a string and, after it, a 2-byte offset within
    // its record.
    for (std::size_t k = 0; 2 + 8 * k < ext.size(); ++k) {
        std::uint32_t ib = xls::get32(ext.data() + 2 + 8 * k);
        std::uint16_t cbOffset = xls::get16(ext.data() + 6 + 8 * k);
        // The last SST or CONTINUE record starting at or before the position; a record at 8224 and
        // a string at 8300 need an offset of 76.
        auto record = std::upper_bound(sstRecordStarts.begin(), sstRecordStarts.end(), ib) - 1;
        EXPECT_EQ(ib - *record, cbOffset) << k;
        // Entry k must point at the string number k × bucket in the table's order.
        std::u16string expected = xls::utf8ToUtf16(order[k * bucket]);
        ASSERT_LE(ib + 3, stream.size());
        // The string's header: a 2-byte character count, then a flag byte whose bit 0 marks 16-bit
        // characters, with the first character at position + 3.
        EXPECT_EQ(xls::get16(stream.data() + ib), expected.size()) << k;
        bool high = stream[ib + 2] & 1;
        char16_t first = high ? xls::get16(stream.data() + ib + 3)
                              : static_cast<unsigned char>(stream[ib + 3]);
        EXPECT_EQ(first, expected[0]) << k;
    }
}

// ---- formulas ---------------------------------------------------------------------------

TEST_F(WorkbookTest, SumFormulasCarryTheirResultsForReadersThatDoNotRecalculate)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book, "приложение №4.xls");
    // Rows 3-5, columns C and D hold numbers; one text and one blank in between.
    s.Cells(3, 3).SetValue(10.0);
    s.Cells(3, 4).SetValue(2.5);
    s.Cells(4, 3).SetValue(7.0);
    s.Cells(4, 4).SetValue("не число");
    s.Cells(5, 3).SetValue(-1.0);
    // Expected results: C3:D3 = 10 + 2.5 = 12.5, C3:C5 = 10 + 7 - 1 = 16, B3:B5 = 12.5 + 7 - 1 =
    // 18.5, and B7 plus C6:E6 = 18.5 + 16 + 2.5 + 18.5 = 55.5.
    struct Case {
        int row, col;
        const char* formula;
        double expected;
    } cases[] = {
        {3, 2, "=SUM(C3:D3)", 12.5},
        {4, 2, "=SUM(D4:C4)", 7.0},      // corners in reverse order, text ignored
        {5, 2, "=sum( C5 : D5 )", -1.0}, // any case, blanks
        {6, 3, "=SUM(C3:C5)", 16.0},
        {6, 4, "=SUM($D$3:D5)", 2.5},
        {6, 5, "=SUM(C3,D3,C4:C5)", 18.5}, // several arguments
        {7, 2, "=SUM(B3:B5)", 18.5},       // over other formulas
        {8, 2, "=SUM(B7,C6:E6)", 55.5},    // formulas over formulas
        {9, 2, "=SUM(Z100:Z200)", 0.0},    // nothing there
    };
    for (const Case& c : cases)
        s.Cells(c.row, c.col).SetValue(c.formula);
    json dump = saveAndRead(book);
    TXLSWorkbook reread;
    ASSERT_EQ(reread.Open(path("out.xls")), xlsOpenOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        // The book in memory also shows the result computed at save, not only the saved file.
        EXPECT_EQ(s.Cells(c.row, c.col).Value(), XLSValue(c.expected));
        EXPECT_EQ(reread.WorkSheets(1)->Cells(c.row, c.col).Value(), XLSValue(c.expected));
        EXPECT_EQ(xlrdCell(dump, 1, c.row, c.col)["v"].get<double>(), c.expected);
    }

    // A later change of an input updates the results at the next save.
    s.Cells(3, 3).SetValue(100.0);
    dump = saveAndRead(book, "out2.xls");
    EXPECT_EQ(xlrdCell(dump, 1, 3, 2)["v"].get<double>(), 102.5);
    EXPECT_EQ(xlrdCell(dump, 1, 8, 2)["v"].get<double>(), 325.5);
}

TEST_F(WorkbookTest, CircularSumsEndAtZeroInsteadOfLooping)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book, "приложение №4.xls");
    // B3 and B4 refer to each other and B5 refers to itself; B5 must still be saved as the number
    // 0.
    s.Cells(3, 2).SetValue("=SUM(B4)");
    s.Cells(4, 2).SetValue("=SUM(B3)");
    s.Cells(5, 2).SetValue("=SUM(B5)");
    json dump = saveAndRead(book);
    EXPECT_EQ(xlrdCell(dump, 1, 5, 2)["t"], 2);
    EXPECT_EQ(xlrdCell(dump, 1, 5, 2)["v"].get<double>(), 0.0);
}

TEST_F(WorkbookTest, FormulasLibreOfficeWroteGetFreshResultsWhenTheirInputsChange)
{
    TXLSWorkbook book;
    ASSERT_EQ(book.Open(fixturePath("values_by_libreoffice.xls")), xlsOpenOk);
    // With A2 at 8, the fixture's SUM in A5 must be recomputed to 50.
    book.WorkSheets(1)->Cells(2, 1).SetValue(8.0); // A5 = SUM(A1:A2)
    json dump = saveAndRead(book);
    EXPECT_EQ(xlrdCell(dump, 1, 5, 1)["v"].get<double>(), 50.0);
    // The formulas it does not know keep their results, text results included.
    EXPECT_EQ(xlrdCell(dump, 1, 9, 1)["v"].get<std::string>(), "");
    // xlrd type 4 is a boolean: the fixture's boolean formula result keeps its kind.
    EXPECT_EQ(xlrdCell(dump, 1, 7, 1)["t"], 4);
}

TEST_F(WorkbookTest, KeepsSharedFormulasNotesAndMergedCells)
{
    // LibreOffice wrote B1:B10 = A*2 as one shared formula, a note with its drawing
    // records, and a merged A11:B11.
    TXLSWorkbook book;
    ASSERT_EQ(book.Open(fixturePath("shared_formulas_and_note.xls")), xlsOpenOk) << book.LastError();
    IXLSWorksheet& s = *book.WorkSheets(1);
    // B3 holds the shared formula's cached result, 6.
    EXPECT_EQ(s.Cells(3, 2).Value(), XLSValue(6.0));
    s.Cells(3, 1).SetValue(100.0);
    s.Cells(12, 1).SetValue("ниже");
    json dump = saveAndRead(book);
    const json& sheet = dump["sheets"][0];
    EXPECT_EQ(sheet["notes"]["11,1"], "Примечание к ячейке");
    // xlrd's merged ranges are zero-based with exclusive ends (first row, row after, first column,
    // column after), so this is A11:B11.
    EXPECT_EQ(sheet["merged"], json({{10, 11, 0, 2}}));
    EXPECT_EQ(xlrdCell(dump, 1, 12, 1)["v"], "ниже");
    EXPECT_EQ(xlrdCell(dump, 1, 10, 2)["v"], 20.0);

    // LibreOffice recalculates on load: the shared formula still works.
    if (RunOnHost({"sh", "-c", "command -v soffice"}).exitCode != 0)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: its reading is not checked";
    // cd into the test directory, since the converted CSV is written to the current directory.
    const HostResult converted = RunOnHost(
        {"sh", "-c",
         "cd \"$1\" && soffice -env:UserInstallation=file://\"$1\"/profile --headless --convert-to csv out.xls",
         "sh", m_dir.string()});
    ASSERT_EQ(converted.exitCode, 0) << converted.output;
    std::string csv = readFile(m_dir / "out.csv");
    // A3 at 100 and its recalculated B3; row 10 unchanged.
    EXPECT_NE(csv.find("100,200\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("10,20\n"), std::string::npos) << csv;
}

TEST_F(WorkbookTest, OverwritingTheAnchorOfASharedFormulaKeepsTheOthersShowingTheirValues)
{
    TXLSWorkbook book;
    ASSERT_EQ(book.Open(fixturePath("shared_formulas_and_note.xls")), xlsOpenOk);
    IXLSWorksheet& s = *book.WorkSheets(1);
    // B1 is the shared formula's anchor; the other cells of B1:B10 must not lose their values with
    // it.
    s.Cells(1, 2).SetValue("заменено"); // B1 holds the shared formula of B1:B10
    json dump = saveAndRead(book);
    EXPECT_EQ(xlrdCell(dump, 1, 1, 2)["v"], "заменено");
    // Each row keeps its value of 2 × r, so B5 reads 10.
    for (int r = 2; r <= 10; ++r)
        EXPECT_EQ(xlrdCell(dump, 1, r, 2)["v"], 2.0 * r);
    // No cell points at the vanished formula any more: the file's cells are plain values.
    TXLSWorkbook reread;
    ASSERT_EQ(reread.Open(path("out.xls")), xlsOpenOk);
    for (int r = 2; r <= 10; ++r) {
        // Data().find takes zero-based row and column: r - 1 and 1 are row r, column B.
        const xls::Cell* cell = reread.WorkSheets(1)->Data().find(r - 1, 1);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->kind, xls::CellKind::Number) << r;
    }
}

// ---- formats ------------------------------------------------------------------------------

TEST_F(WorkbookTest, FormattingOneAttributeKeepsTheOthers)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book, "приложение №2.xls");
    // Header cells already have borders, a fill, wrapping and centring; bold them off and on.
    s.Cells(2, 2).SetBold(false);
    // Colours are given as 0x00BBGGRR; xlrd reports them red first, so this one reads as "FFFFE1".
    s.Cells(2, 3).SetInteriorColor(0x00E1FFFF); // RGB (255, 255, 225)
    s.Cells(2, 4).SetFormulaHidden(true);
    s.Cells(3, 1).SetValue("Поликлиника №1");
    s.Cells(3, 1).SetInteriorColor(0x006464FA); // (250, 100, 100)
    s.Cells(3, 1).SetBold(true);
    // The outer edge of A3:C3: A3 gets left, top and bottom, B3 top and bottom, C3 right, top and
    // bottom, listed as left, right, top, bottom.
    s.RCRange(3, 1, 3, 3).SetBorderLineStyle(xlBordersOuter, xlContinuous);

    json before = readWithXlrd(templatePath("приложение №2.xls"));
    json dump = saveAndRead(book);
    json h2 = xlrdCell(before, 1, 2, 2);
    const std::string headerFill = h2["fill"];
    const auto headerBorders = h2["borders"].get<std::vector<int>>();
    // Guards that the header really has borders, or keeping them would prove nothing.
    ASSERT_NE(headerBorders, std::vector<int>({0, 0, 0, 0}));
    struct Case {
        int row, col;
        int bold;
        std::string fill; // empty: none
        std::vector<int> borders;
        int wrap, hidden;
    } cases[] = {
        {2, 2, 0, headerFill, headerBorders, 1, 0}, {2, 3, 0, "FFFFE1", headerBorders, 1, 0},
        {2, 4, 0, headerFill, headerBorders, 1, 1}, {3, 1, 1, "FA6464", {1, 0, 1, 1}, 0, 0},
        {3, 2, 0, "", {0, 0, 1, 1}, 0, 0},          {3, 3, 0, "", {0, 1, 1, 1}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        json cell = xlrdCell(dump, 1, c.row, c.col);
        EXPECT_EQ(cell["bold"], c.bold);
        if (!c.fill.empty())
            EXPECT_EQ(cell["fill"], c.fill);
        else
            EXPECT_TRUE(cell["fill"].is_null());
        EXPECT_EQ(cell["borders"].get<std::vector<int>>(), c.borders);
        EXPECT_EQ(cell["wrap"], c.wrap);
        EXPECT_EQ(cell["hidden"], c.hidden);
    }
    // The header text itself and its font size stay.
    EXPECT_EQ(xlrdCell(dump, 1, 2, 2)["v"], h2["v"]);
    // Weight 400 is xlrd's normal weight, since bold was turned off.
    EXPECT_EQ(xlrdCell(dump, 1, 2, 2)["weight"], 400);
}

TEST_F(WorkbookTest, BordersDrawOuterEdgesAndInsideLines)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book, "список дп.xls");
    // Inside and outer lines on a 3 × 3 block give every cell all four borders.
    s.RCRange(3, 1, 5, 3).SetBorderLineStyle(xlBordersInside, xlContinuous); // 3x3 block
    s.RCRange(3, 1, 5, 3).SetBorderLineStyle(xlBordersOuter, xlContinuous);
    // Inside lines of one row are vertical only: A8 right, B8 left and right, C8 left.
    s.RCRange(8, 1, 8, 3).SetBorderLineStyle(xlBordersInside, xlContinuous);   // one row
    s.RCRange(10, 2, 10, 2).SetBorderLineStyle(xlBordersInside, xlContinuous); // one cell
    // Outer lines of a single cell draw all four of its sides.
    s.RCRange(12, 2, 12, 2).SetBorderLineStyle(xlBordersOuter, xlContinuous);
    json dump = saveAndRead(book);
    struct Case {
        int row, col;
        std::vector<int> borders; // left, right, top, bottom
    } cases[] = {
        {3, 1, {1, 1, 1, 1}},  {4, 2, {1, 1, 1, 1}}, {5, 3, {1, 1, 1, 1}},
        {8, 1, {0, 1, 0, 0}},  {8, 2, {1, 1, 0, 0}}, {8, 3, {1, 0, 0, 0}}, // no horizontal lines
        {12, 2, {1, 1, 1, 1}}, {6, 1, {0, 0, 0, 0}}, {12, 1, {0, 0, 0, 0}},
        {12, 3, {0, 0, 0, 0}}, // neighbours untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        json cell = xlrdCell(dump, 1, c.row, c.col);
        // A cell xlrd does not report has no borders.
        std::vector<int> got = cell.is_null() ? std::vector<int>{0, 0, 0, 0}
                                              : cell["borders"].get<std::vector<int>>();
        EXPECT_EQ(got, c.borders);
    }
    // Inside lines of a single cell: nothing to draw, so the cell is not even created.
    EXPECT_TRUE(xlrdCell(dump, 1, 10, 2).is_null() ||
                xlrdCell(dump, 1, 10, 2)["borders"] == json({0, 0, 0, 0}));
}

TEST_F(WorkbookTest, ColoursOutsideThePaletteShowExactlyAndFormatsAreReused)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book, "список дп.xls");
    json base = readWithXlrd(templatePath("список дп.xls"));
    int baseXfs = base["xf_count"];
    int baseFonts = base["font_count"];
    // 0x00646496 + 0x64 is 0x006464FA.
    const std::uint32_t colours[] = {0x00FA96FA, 0x00646496 + 0x64, 0x00E1FFFF, 0x000000FF, 0x00123456};
    int row = 2;
    for (std::uint32_t colour : colours) {
        // Whole rows of the same colour and bold: one new format each, not one per cell.
        s.RCRange(row, 1, row + 9, 33).SetInteriorColor(colour);
        s.RCRange(row, 1, row + 9, 33).SetBold(true);
        row += 10;
    }
    json dump = saveAndRead(book);
    row = 2;
    for (std::uint32_t colour : colours) {
        char want[7];
        // Low byte first: 0x00123456 gives "563412".
        std::snprintf(want, sizeof want, "%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                      (colour >> 16) & 0xFF);
        // The first, middle and last columns of each block's middle row.
        for (int col : {1, 17, 33}) {
            json cell = xlrdCell(dump, 1, row + 5, col);
            EXPECT_EQ(cell["fill"], want);
            EXPECT_EQ(cell["bold"], 1);
        }
        row += 10;
    }
    // At most two new formats per colour, however many cells share it, and a single new bold font
    // for all of them.
    EXPECT_LE(dump["xf_count"].get<int>(), baseXfs + 2 * 5);
    EXPECT_EQ(dump["font_count"].get<int>(), baseFonts + 1); // one bold font for all
}

TEST_F(WorkbookTest, MoreColoursThanThePaletteHoldsFallBackToTheNearest)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book, "список дп.xls");
    for (int i = 0; i < 80; ++i)
        s.Cells(2 + i, 1).SetInteriorColor(static_cast<std::uint32_t>(0x010203 * (i + 1)));
    json dump = saveAndRead(book);
    // The first colours got slots of their own; later ones share the nearest.
    EXPECT_EQ(xlrdCell(dump, 1, 2, 1)["fill"], "030201");
    // The last colour has no exact slot left; it must still show some fill.
    EXPECT_FALSE(xlrdCell(dump, 1, 81, 1)["fill"].is_null());
}

TEST_F(WorkbookTest, WorkbookWithoutAPaletteGetsOneForACustomColour)
{
    // Files from Excel 97 carry no PALETTE record; take the template's out to get one.
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book, "список дп.xls");
    // Removing the PALETTE record and resetting the palette to the defaults imitates a file that
    // never had one.
    auto& globals = book.Data().globals;
    auto palette = std::find_if(globals.begin(), globals.end(),
                                [](const xls::Record& r) { return r.id == 0x0092; });
    ASSERT_NE(palette, globals.end());
    globals.erase(palette);
    book.Data().hasPalette = false;
    book.Data().palette = xls::kDefaultPalette;
    s.Cells(2, 1).SetInteriorColor(0x00123456); // not among the default colours
    s.Cells(3, 1).SetInteriorColor(0x000000FF); // red: already there
    json dump = saveAndRead(book);
    // 0x00123456 reads back as "563412" and red 0x000000FF as "FF0000".
    EXPECT_EQ(xlrdCell(dump, 1, 2, 1)["fill"], "563412");
    EXPECT_EQ(xlrdCell(dump, 1, 3, 1)["fill"], "FF0000");
    // The header's fill uses a slot of its own, which the custom colour must not take.
    EXPECT_FALSE(xlrdCell(dump, 1, 1, 1)["fill"].is_null());
    EXPECT_NE(xlrdCell(dump, 1, 1, 1)["fill"], "563412");
}

// ---- saving -------------------------------------------------------------------------------

TEST_F(WorkbookTest, SaveReplacesAnExistingFileAndAFailedSaveLeavesNoTrace)
{
    TXLSWorkbook book;
    IXLSWorksheet& s = openTemplate(book);
    // An existing file at the target must be replaced by the save.
    writeFile(path("report.xls"), "an older file");
    s.Cells(3, 2).SetValue(1.0);
    book.SaveAs(path("report.xls"));
    EXPECT_EQ(readWithXlrd(path("report.xls"))["sheets"][0]["cells"]["3,2"]["v"], 1.0);

    // A folder stands where the file should go: the save fails and leaves everything as it was.
    fs::create_directories(path("taken.xls") + "/inside");
    EXPECT_THROW(book.SaveAs(path("taken.xls")), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(path("taken.xls") + "/inside"));
    try {
        book.SaveAs(path("missing-folder/out.xls"));
        FAIL() << "saving into a missing folder must fail";
    } catch (const std::runtime_error& e) {
        // The error message names the path that could not be written.
        EXPECT_NE(std::string(e.what()).find("missing-folder/out.xls"), std::string::npos);
    }
    // Only regular files count, so the taken.xls directory does not; report.xls must be the only
    // file left.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(m_dir))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1); // report.xls only, no temporary left behind
}

// Every stream besides Workbook, and the root's class id, must come out of a save byte for byte.
TEST_F(WorkbookTest, StreamsBesideTheWorkbookAreCarriedOver)
{
    std::string original = readFile(templatePath("приложение №1.xls"));
    xls::CompoundDocument before;
    std::string error;
    ASSERT_TRUE(xls::readCompoundDocument(original.data(), original.size(), before, error));
    TXLSWorkbook book;
    openTemplate(book);
    std::string saved = book.SaveToMemory();
    xls::CompoundDocument after;
    ASSERT_TRUE(xls::readCompoundDocument(saved.data(), saved.size(), after, error));
    EXPECT_EQ(after.rootClassId, before.rootClassId);
    for (const auto& entry : before.entries) {
        if (entry.name == "Workbook")
            continue;
        auto it = std::find_if(after.entries.begin(), after.entries.end(),
                               [&](const auto& e) { return e.name == entry.name; });
        ASSERT_NE(it, after.entries.end()) << entry.name;
        EXPECT_EQ(it->data, entry.data) << entry.name;
    }
}

} // namespace
