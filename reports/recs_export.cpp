/*
 * Exports the cases of a period into a copy of an xls template, one sheet row per case. ExportSql
 * builds the select for the chosen mode and ReportQuery runs it. The Columns table gives the order
 * and conversion of the fields, written after the row number, the organisation name and, in mode
 * 3, the FIOD key. Rows with a tick or person infection marked "Д" are coloured across the used
 * columns. The workbook is saved under ExportPath, and that path is returned.
 */
#include "reports/recs_export.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "records/text_case.h"
#include "reports/excel_module.h"
#include "reports/report_files.h"
#include "reports/report_queries.h"
#include "reports/stat_report_state.h"
#include "server_link/cancel_token.h"
#include "server_link/sql_table.h"
#include "sql/conditions.h"

namespace {

// Concatenates the trimmed Fam, Im and Ot with Dr into FIOD, the key that mode 3 selects and
// groups by.
const char* const PersonKey = " (TRIM(Fam) || TRIM(Im) || TRIM(Ot) || Dr) as FIOD, ";

// Mode 2 keeps cases with any person infection "Д" whose LabIFAHuman and LabPCRHuman are both "Н".
// Mode 3 keeps cases whose FIOD occurs more than once in the period. Any other mode takes every
// case matching GetPeriodFilter.
std::string ExportSql(int mode, int basis, TDateTime from, TDateTime to)
{
    std::string sql = "select Fam, Im, Ot, Dr, Sex, MO.Name as MOName, ";
    if (mode == 3)
        sql += PersonKey;
    sql += "(CASE WHEN " + GetAgeExpression("Dr", "DateNapad") +
           " < 18 THEN \"Д\" ELSE \"Н\" END)  as Children, "
           "DateNapad, DateObr, DateIzvl, DateImmunog, DateVakzin, "
           "LabIFAKlesh, LabPCRKlesh, LabIFAHuman, LabPCRHuman, "
           "ZabolKVEKlesh, ZabolKBKlesh, ZabolMEKlesh, ZabolGAKlesh, "
           "ZabolKVE, ZabolKB, ZabolME, ZabolGA, "
           "m.Name as NameMestoUkusa, "
           "UkusRegion, UkusLocality, UkusStreet, UkusHouse, UkusFlat, OblUkusa, Comment "
           "from Recs r "
           "inner join MestoUkusa m on r.MestoUkusa = m.ID "
           "inner join MO on r.MO = MO.ID "
           " WHERE " +
           GetPeriodFilter(basis, from, to);
    if (mode == 2)
        sql += " AND "
               " ((ZabolKVE = \"Д\" or ZabolKB = \"Д\" or ZabolME = \"Д\" or ZabolGA = \"Д\") "
               "AND LabIFAHuman = \"Н\" AND LabPCRHuman = \"Н\") ";
    if (mode == 3)
        sql += std::string(" AND ") + " FIOD IN (" +
               " SELECT (TRIM(Fam) || TRIM(Im) || TRIM(Ot) || Dr) as FIOD from Recs " + "r " + " WHERE " +
               GetPeriodFilter(basis, from, to) + " GROUP BY (FIOD) " + " HAVING COUNT(FIOD) > 1 " + " )";
    return sql;
}

// What a column of the sheet holds: a field as text, as a date text with or
// without time, or upper-cased.
enum class Cell { Text, Date, DateTime, Upper };

// One entry of Columns: the answer field to read and how its text is converted for the cell.
struct ColumnLayout {
    const char* field;
    Cell kind;
};

// Columns P + 2 onwards, in sheet order; the colour tests follow the tick
// infections (index 16) and the person infections (index 22).
constexpr ColumnLayout Columns[] = {
    {"Fam", Cell::Text},
    {"Im", Cell::Text},
    {"Ot", Cell::Text},
    {"Dr", Cell::Date},
    {"Sex", Cell::Text},
    {"Children", Cell::Text},
    {"DateNapad", Cell::DateTime},
    {"DateObr", Cell::Date},
    {"DateIzvl", Cell::DateTime},
    {"DateImmunog", Cell::Date},
    {"DateVakzin", Cell::Date},
    {"LabIFAKlesh", Cell::Text},
    {"LabPCRKlesh", Cell::Text},
    {"ZabolKVEKlesh", Cell::Text},
    {"ZabolKBKlesh", Cell::Text},
    {"ZabolMEKlesh", Cell::Text},
    {"ZabolGAKlesh", Cell::Text},
    {"LabIFAHuman", Cell::Text},
    {"LabPCRHuman", Cell::Text},
    {"ZabolKVE", Cell::Text},
    {"ZabolKB", Cell::Text},
    {"ZabolME", Cell::Text},
    {"ZabolGA", Cell::Text},
    {"NameMestoUkusa", Cell::Text},
    {"UkusRegion", Cell::Text},
    {"UkusLocality", Cell::Text},
    {"UkusStreet", Cell::Text},
    {"UkusHouse", Cell::Text},
    {"UkusFlat", Cell::Text},
    {"OblUkusa", Cell::Upper},
    {"Comment", Cell::Text},
};
// These are indices into Columns, not sheet columns: after index 16 is written, the tick flags
// 13–16 are checked, and after 22, the person flags 19–22.
constexpr int LastTickColumn = 16;   // ZabolGAKlesh
constexpr int LastPersonColumn = 22; // ZabolGA

} // namespace

std::string ExportRecsList(int Mode, int Basis, TDateTime DateFrom, TDateTime DateTo)
{
    return ExportRecsList(ReportContext::Current(), Mode, Basis, DateFrom, DateTo);
}

std::string ExportRecsList(const ReportContext& context, int Mode, int Basis, TDateTime DateFrom,
                           TDateTime DateTo)
{
    std::optional<CancelScope> cancelScope;
    if (context.cancel)
        cancelScope.emplace(*context.cancel);
    // Any mode other than 2 or 3 is treated as 1, both for the template and for the SQL.
    if (Mode != 2 && Mode != 3)
        Mode = 1;
    const std::string templateName = Mode == 3 ? "список дп_проверка" : "список дп";
    std::shared_ptr<TXLSWorkbook> workbook;
    OpenReportTemplate(workbook, context, templateName);
    IXLSWorksheet& sheet = *workbook->WorkSheets(1);

    context.Step("Запрос случаев за период");
    std::unique_ptr<TSQLTable> answer = ReportQuery(context, ExportSql(Mode, Basis, DateFrom, DateTo),
                                                    ExportSubject(Mode) + ": случаи за период не получены");
    // With no cases, the empty path is returned and nothing is saved.
    if (answer->RowCount() == 0)
        return {};
    CheckListFitsSheet(answer->RowCount());

    // Mode 3 uses column 3 for FIOD, so the Columns block starts at column 3 in mode 1 and at
    // column 4 in mode 3.
    const int p = Mode == 3 ? 2 : 1;
    int fieldCols[std::size(Columns)];
    for (std::size_t i = 0; i < std::size(Columns); ++i)
        fieldCols[i] = answer->FieldIndex(Columns[i].field);
    const int moNameCol = answer->FieldIndex("MOName");
    const int keyCol = answer->FieldIndex("FIOD");
    // A negative field index reads as empty text, so a field the answer lacks writes empty cells.
    auto text = [&](int row, int col) { return col < 0 ? std::string_view() : answer->Get(row, col); };
    auto anyYes = [&](int row, int first, int last) {
        for (int i = first; i <= last; ++i)
            if (text(row, fieldCols[i]) == "Д")
                return true;
        return false;
    };

    // The used range's column count, taken again only when a write went past
    // it: the columns only grow, and walking the sheet for every coloured row
    // would cost more than the rest of the export.
    int usedColumns = sheet.UsedRange().ColumnsCount();
    int lastWrittenColumn = 0;
    // Colours from column 1 to the last used column. With a template using 10 columns, writing
    // index 16 in mode 1 reaches column 19, which triggers one new count.
    auto colourRow = [&](int row, std::uint32_t colour) {
        if (lastWrittenColumn > usedColumns)
            usedColumns = sheet.UsedRange().ColumnsCount();
        SetRangeColor(sheet.RCRange(row, 1, row, usedColumns), colour);
    };

    const int rows = answer->RowCount();
    constexpr int RowsPerStep = 1000;
    for (int n = 1; n <= rows; ++n) {
        // A step is reported at rows 1, 1001, 2001 and so on, with the count of rows already
        // written.
        if (n % RowsPerStep == 1)
            context.Step("Строки списка: " + std::to_string(n - 1) + " из " + std::to_string(rows), n - 1,
                         rows);
        // Answer rows count from 1 and sheet rows start at 2, so case n lands on row n + 1.
        const int sheetRow = n + 1;
        sheet.Cells(sheetRow, 1).SetValue(n);
        sheet.Cells(sheetRow, 2).SetValue(LiteralText(text(n, moNameCol)));
        if (Mode == 3)
            sheet.Cells(sheetRow, 3).SetValue(LiteralText(text(n, keyCol)));
        for (int i = 0; i < static_cast<int>(std::size(Columns)); ++i) {
            const std::string_view value = text(n, fieldCols[i]);
            std::string cell;
            switch (Columns[i].kind) {
            case Cell::Text: cell = LiteralText(value); break;
            case Cell::Date: cell = StoredDateText(value, false); break;
            case Cell::DateTime: cell = StoredDateText(value, true); break;
            case Cell::Upper: cell = LiteralText(Utf8UpperCase(value)); break;
            }
            sheet.Cells(sheetRow, p + 2 + i).SetValue(cell);
            lastWrittenColumn = std::max(lastWrittenColumn, p + 2 + i);
            // A row with both kinds gets the tick colour and then the person colour over it.
            if (i == LastTickColumn && anyYes(n, 13, 16))
                colourRow(sheetRow, TickInfectionColor);
            if (i == LastPersonColumn && anyYes(n, 19, 22))
                colourRow(sheetRow, PersonInfectionColor);
        }
    }
    answer.reset();

    const std::string path = ExportPath(context, templateName);
    SaveReport(context, *workbook, path);
    return path;
}
