// Every report template: its layout (the cells the reports write), an unchanged save that
// reads the same, and a round trip with cells of each kind, checked by the layer itself,
// by xlrd and, where it is installed, by LibreOffice.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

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
using trimelon::testing::templatePath;
using trimelon::testing::xlrdCell;

namespace {

// Describes one template for the parameterised tests: sheets is checked against SheetCount,
// columns against the used range's width and the header loop, and headerRows is both the row whose
// cells must all carry text and, plus one, the first row the round-trip tests write into.
struct TemplateLayout {
    const char* file;
    int sheets;
    int columns;    // the table's columns, which the header spans
    int headerRows; // rows above the first data row
};

// The layouts the reports rely on.
const TemplateLayout kTemplates[] = {
    {"приложение №1.xls", 1, 11, 2}, {"приложение №2.xls", 1, 19, 2},  {"приложение №3.xls", 1, 31, 3},
    {"приложение №4.xls", 1, 10, 2}, {"приложение №12.xls", 1, 15, 2}, {"отчёт об обработках.xls", 2, 7, 2},
    {"отчет о работе.xls", 1, 3, 1}, {"список дп.xls", 1, 33, 1},      {"список дп_проверка.xls", 1, 34, 1},
};

// Each of the nine instantiations gets its own temporary directory, named with a random_device
// number so that runs side by side do not share files.
class TemplateTest : public ::testing::TestWithParam<TemplateLayout> {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_dir = fs::temp_directory_path() / ("trimelon-templates-" + std::to_string(rd()));
        fs::create_directories(m_dir);
    }
    // TearDown still runs after a failed ASSERT, so the directory and whatever a test saved into
    // it are removed either way.
    void TearDown() override { fs::remove_all(m_dir); }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

TEST_P(TemplateTest, LayoutOffersTheCellsTheReportsWrite)
{
    const TemplateLayout& t = GetParam();
    TXLSWorkbook book;
    ASSERT_EQ(book.Open(templatePath(t.file)), xlsOpenOk) << book.LastError();
    ASSERT_EQ(book.SheetCount(), t.sheets);
    for (int i = 1; i <= t.sheets; ++i) {
        IXLSWorksheet& s = *book.WorkSheets(i);
        IXLSRange used = s.UsedRange();
        EXPECT_EQ(used.Row(), 1);
        EXPECT_EQ(used.Column(), 1);
        EXPECT_EQ(used.ColumnsCount(), t.columns);
        // Appendix 1 has its fixed row labels in rows 3 to 11; every other template ends
        // with its header rows.
        bool appendix1 = std::string(t.file) == "приложение №1.xls";
        // Appendix 1 reaches row 11 because of its label rows; every other template must end
        // exactly at its header, so nothing stray lies where the reports start writing.
        EXPECT_EQ(used.RowsCount(), appendix1 ? 11 : t.headerRows);
        EXPECT_TRUE(s.Cells(1, 1).Value().IsText());
        // The last header row names every column.
        for (int c = 1; c <= t.columns; ++c) {
            // In appendix 3 the first cell of row 3 is covered by a merge starting in row 2, so
            // its own cell holds no text.
            bool covered = std::string(t.file) == "приложение №3.xls" && c == 1; // merged from row 2
            if (!covered) {
                EXPECT_FALSE(s.Cells(t.headerRows, c).Value().Text().empty()) << "column " << c;
            }
        }
        // Appendix 1's label rows have text in column 1 and nothing in the other columns, which
        // the reports fill.
        if (appendix1)
            for (int r = 3; r <= 11; ++r) {
                EXPECT_FALSE(s.Cells(r, 1).Value().Text().empty()) << "row " << r;
                for (int c = 2; c <= t.columns; ++c)
                    EXPECT_TRUE(s.Cells(r, c).Value().IsNull());
            }
    }
}

TEST_P(TemplateTest, SavedUnchangedReadsTheSame)
{
    const TemplateLayout& t = GetParam();
    TXLSWorkbook book;
    ASSERT_EQ(book.Open(templatePath(t.file)), xlsOpenOk);
    book.SaveAs(path("same.xls"));
    // xlrd's reading is a JSON object whose "sheets" array holds one object per sheet, including
    // its "name".
    json before = readWithXlrd(templatePath(t.file));
    json after = readWithXlrd(path("same.xls"));
    ASSERT_EQ(before["sheets"].size(), after["sheets"].size());
    for (std::size_t i = 0; i < before["sheets"].size(); ++i) {
        SCOPED_TRACE(before["sheets"][i]["name"].get<std::string>());
        EXPECT_EQ(after["sheets"][i], before["sheets"][i]);
    }
    // Saving what was saved gives the same bytes again.
    TXLSWorkbook again;
    ASSERT_EQ(again.Open(path("same.xls")), xlsOpenOk);
    EXPECT_EQ(again.SaveToMemory(), book.SaveToMemory());
}

// The records of a workbook stream that the layer keeps as they are, in order: all but
// the cell table, the string table and the records rebuilt from them.
std::vector<std::string> keptRecords(const std::string& file)
{
    // NativePath turns the UTF-8 name into the platform's path, which the Cyrillic template names
    // need.
    std::ifstream in(FileSystem::NativePath(file), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    xls::CompoundDocument doc;
    std::string error;
    // The helper returns a value, so a failure to parse is thrown; gtest then reports the test as
    // failed with the error text.
    if (!xls::readCompoundDocument(bytes.data(), bytes.size(), doc, error))
        throw std::runtime_error(error);
    std::string stream;
    // If no entry is named Workbook the stream stays empty and the caller's size check fails.
    for (const auto& e : doc.entries)
        if (e.name == "Workbook")
            stream = e.data;
    // Trailing zero padding is no record.
    std::size_t end = 0;
    // Walks record headers: each record is a 4-byte header, with its length at offset 2, plus that
    // many bytes; a record of length 0x12 at position 0 puts the next one at 22. The walk stops
    // once only zero bytes remain from the current position.
    while (end + 4 <= stream.size() && stream.find_first_not_of('\0', end) != std::string::npos)
        end += 4 + xls::get16(stream.data() + end + 2);
    // The last length read may point past the end, so the cut never goes beyond the stream's size.
    stream.resize(std::min(end, stream.size()));
    // Record ids the layer regenerates from its cell table and string table; their bytes may
    // change with any edit, so they are left out of the comparison.
    const std::set<std::uint16_t> rebuilt = {
        0x00FC, 0x00FF, 0x0200, 0x0208, 0x0201, 0x00BE, 0x0203, 0x027E,
        0x00BD, 0x00FD, 0x0204, 0x0205, 0x0006, 0x0207, 0x020B, 0x00D7,
    };
    std::vector<std::string> kept;
    for (const xls::Record& r : xls::splitRecords(stream, 0, stream.size())) {
        if (rebuilt.count(r.id))
            continue;
        // Joining the CONTINUE data makes a record compare equal even if its content is split
        // across CONTINUE records at other places.
        std::string data = r.data + r.continues;
        if (r.id == 0x0085) // BOUNDSHEET: the sheet's position moves, the rest stays
            data = data.substr(4);
        // The id is part of each entry, so two different records with the same body do not compare
        // equal.
        kept.push_back(std::to_string(r.id) + ":" + data);
    }
    return kept;
}

TEST_P(TemplateTest, RecordsTheLayerDoesNotInterpretStayByteForByte)
{
    const TemplateLayout& t = GetParam();
    TXLSWorkbook book;
    ASSERT_EQ(book.Open(templatePath(t.file)), xlsOpenOk);
    // Writing one cell below the header forces the cell and string records to be rebuilt, while
    // everything else must stay as the template had it.
    book.WorkSheets(1)->Cells(t.headerRows + 1, 1).SetValue("Добавлено");
    book.SaveAs(path("kept.xls"));
    std::vector<std::string> before = keptRecords(templatePath(t.file));
    std::vector<std::string> after = keptRecords(path("kept.xls"));
    // Guards against two empty lists passing the comparison below.
    ASSERT_GT(before.size(), 50u); // fonts, formats, styles, column widths, page setup, views
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << "record " << i;
}

TEST_P(TemplateTest, RoundTripWithCellsOfEachKind)
{
    const TemplateLayout& t = GetParam();
    TXLSWorkbook book;
    ASSERT_EQ(book.Open(templatePath(t.file)), xlsOpenOk);
    // The first row below the header; with two header rows the data goes into rows 3 to 5.
    const int r = t.headerRows + 1;
    for (int i = 1; i <= t.sheets; ++i) {
        IXLSWorksheet& s = *book.WorkSheets(i);
        s.Cells(r, 1).SetValue("Городская больница №" + std::to_string(i));
        s.Cells(r, 2).SetValue(2.0);
        s.Cells(r + 1, 2).SetValue(3.5);
        // With r = 3 this writes "=SUM(B3:B4)", whose result at save is 2.0 + 3.5 = 5.5.
        s.Cells(r + 2, 2).SetValue("=SUM(B" + std::to_string(r) + ":B" + std::to_string(r + 1) + ")");
        s.Cells(r + 2, 2).SetBold(true);
        s.Cells(r + 2, 2).SetFormulaHidden(true);
        s.Cells(r + 1, 3).SetValue("Лес - 2\nПоле - 1\n");
        // Inside lines first, then the outer edges: together every cell of the block gets all four
        // borders, which the checks on the first and last columns rely on.
        s.RCRange(r, 1, r + 2, t.columns).SetBorderLineStyle(xlBordersInside, xlContinuous);
        s.RCRange(r, 1, r + 2, t.columns).SetBorderLineStyle(xlBordersOuter, xlContinuous);
        // The same colour reads back as "FA96FA" below; its first and last bytes are equal, so the
        // byte order of the value does not change that text.
        s.RCRange(r + 1, 1, r + 1, t.columns).SetInteriorColor(0x00FA96FA);
    }
    book.SaveAs(path("filled.xls"));

    TXLSWorkbook reread;
    ASSERT_EQ(reread.Open(path("filled.xls")), xlsOpenOk) << reread.LastError();
    json dump = readWithXlrd(path("filled.xls"));
    for (int i = 1; i <= t.sheets; ++i) {
        SCOPED_TRACE("sheet " + std::to_string(i));
        IXLSWorksheet& s = *reread.WorkSheets(i);
        EXPECT_EQ(s.Cells(r, 1).Value().Text(), "Городская больница №" + std::to_string(i));
        // The formula cell reads back as the result the layer stored at save.
        EXPECT_EQ(s.Cells(r + 2, 2).Value(), XLSValue(5.5));
        // Writing only inside the template's columns must not widen the used range.
        EXPECT_EQ(s.UsedRange().ColumnsCount(), t.columns);
        EXPECT_EQ(xlrdCell(dump, i, r + 2, 2)["v"], 5.5);
        EXPECT_EQ(xlrdCell(dump, i, r + 2, 2)["bold"], 1);
        EXPECT_EQ(xlrdCell(dump, i, r + 2, 2)["hidden"], 1);
        EXPECT_EQ(xlrdCell(dump, i, r + 1, 3)["wrap"], 1);
        EXPECT_EQ(xlrdCell(dump, i, r + 1, t.columns)["fill"], "FA96FA");
        EXPECT_EQ(xlrdCell(dump, i, r + 1, t.columns)["borders"], json({1, 1, 1, 1}));
        EXPECT_EQ(xlrdCell(dump, i, r, 1)["borders"], json({1, 1, 1, 1}));
        // The header above stays as the template has it.
        json before = readWithXlrd(templatePath(t.file));
        // The whole xlrd cell of the header row's first column, formatting included, must match
        // the template's.
        EXPECT_EQ(xlrdCell(dump, i, t.headerRows, 1), xlrdCell(before, i, t.headerRows, 1));
    }

    // LibreOffice, when installed, reads the same values (it recalculates on load).
    if (RunOnHost({"sh", "-c", "command -v soffice"}).exitCode != 0)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: its reading is not checked";
    // "$1" is the test directory, passed as a positional argument with "sh" as $0; giving soffice
    // a profile inside it keeps the conversion away from the user's own profile, and TearDown
    // removes it.
    const HostResult converted = RunOnHost(
        {"sh", "-c",
         "soffice -env:UserInstallation=file://\"$1\"/profile --headless"
         " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir \"$1\" \"$1\"/filled.xls",
         "sh", m_dir.string()});
    ASSERT_EQ(converted.exitCode, 0) << converted.output;
    // The converter writes the CSV under the input's name with the csv extension into the output
    // directory.
    std::ifstream csv(path("filled.csv"));
    std::string line, all;
    while (std::getline(csv, line))
        all += line + "\n";
    EXPECT_NE(all.find("Городская больница №1"), std::string::npos) << all;
    // (The work report's column 2 shows its numbers as dates.)
    if (std::string(t.file) != "отчет о работе.xls") {
        // The leading comma means 5.5 appears as a field after the first column.
        EXPECT_NE(all.find(",5.5"), std::string::npos) << all;
    }
}

// gtest test names may only hold letters, digits and underscores, so instances are named by index
// rather than by their Cyrillic file names.
INSTANTIATE_TEST_SUITE_P(AllTemplates, TemplateTest, ::testing::ValuesIn(kTemplates),
                         [](const ::testing::TestParamInfo<TemplateLayout>& info) {
                             return "Template" + std::to_string(info.index);
                         });

TEST(WorkReportTemplate, DateColumnShowsDates)
{
    TXLSWorkbook book;
    ASSERT_EQ(book.Open(templatePath("отчет о работе.xls")), xlsOpenOk);
    // A day number; the column's own format should make xlrd see it as a date.
    book.WorkSheets(1)->Cells(2, 2).SetValue(44637.0); // 17.03.2022
    book.WorkSheets(1)->Cells(2, 1).SetValue("Поликлиника");
    fs::path file = fs::temp_directory_path() /
                    ("trimelon-work-" + std::to_string(std::random_device{}()) + ".xls");
    book.SaveAs(file.string());
    json dump = readWithXlrd(file.string());
    // The file is removed right after reading, since the dump holds everything the checks need.
    fs::remove(file);
    // xlrd's cell types: 3 is a date, 1 a text.
    EXPECT_EQ(xlrdCell(dump, 1, 2, 2)["t"], 3); // xlrd: a date
    // The format string as xlrd reports it, with the dots escaped.
    EXPECT_EQ(xlrdCell(dump, 1, 2, 2)["fmt"], "dd\\.mm\\.yyyy");
    EXPECT_EQ(xlrdCell(dump, 1, 2, 1)["t"], 1);
}

} // namespace
