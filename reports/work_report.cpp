/*
 * Builds the work report: opens the template, runs one UNION query of the period's daily marks and
 * entered cases, writes each answer row to one sheet row, draws borders and saves. Cancellation
 * and query failures stop it before the save.
 */
#include "reports/work_report.h"

#include <optional>

#include "reports/excel_module.h"
#include "reports/report_files.h"
#include "reports/report_queries.h"
#include "server_link/cancel_token.h"
#include "server_link/sql_table.h"
#include "sql/conditions.h"

namespace {

// The text between single quotes, every inner single quote doubled.
std::string Quoted(const std::string& text)
{
    // Example: O'Neil becomes 'O''Neil'.
    std::string result = "'";
    for (char c : text) {
        result += c;
        if (c == '\'')
            result += '\'';
    }
    return result + "'";
}

} // namespace

std::string MakeWorkReport(TDateTime DateFrom, TDateTime DateTo)
{
    return MakeWorkReport(ReportContext::Current(), DateFrom, DateTo);
}

std::string MakeWorkReport(const ReportContext& context, TDateTime DateFrom, TDateTime DateTo)
{
    // While this scope lives, the thread's server exchanges end once the token is cancelled; it is
    // undone on return or on throw.
    std::optional<CancelScope> cancelScope;
    if (context.cancel)
        cancelScope.emplace(*context.cancel);
    const std::string templateName = "отчет о работе";
    std::shared_ptr<TXLSWorkbook> workbook;
    OpenReportTemplate(workbook, context, templateName);
    IXLSWorksheet& sheet = *workbook->WorkSheets(1);

    // The first half gives each mark with its date and a text for mark 0, 1 or 2 (any other value
    // gives NULL); the second gives, per organisation and visit date, a count in the same Mark
    // column. UNION also drops duplicate rows.
    const std::string sql = "select mo.Name as MOName, Date(DateMark) as DateObr, (CASE WHEN mark = 0 THEN " +
                            Quoted("ВВЕДЕНЫ ПОСЛЕ ОТЧЕТНОГО ПЕРИОДА") + "WHEN mark = 1 THEN " +
                            Quoted("ВВЕДЕНЫ ПОСЛЕ ОТМЕТКИ ОБ ОТСУТСТВИИ") + "WHEN mark = 2 THEN " +
                            Quoted("УКУШЕННЫЕ ОТСУТСТВУЮТ") + " END) as Mark from work " +
                            "inner join mo on work.mo = mo.id " + " WHERE " +
                            GetPeriodFilter(BasisWorkCreated, DateFrom, DateTo) + " UNION " +
                            "select mo.Name as MOName, DateObr, count(DateObr) as Mark from recs r " +
                            "inner join mo on r.mo = mo.id " + " WHERE " +
                            GetPeriodFilter(BasisCreated, DateFrom, DateTo) + " GROUP BY " +
                            "r.mo, r.DateObr";

    context.Step("Запрос отметок и случаев за период");
    std::unique_ptr<TSQLTable> answer = ReportQuery(
        context, sql, StatReportSubject(10) + ": отметки и случаи за период не получены");
    // An answer too long for one sheet throws here, before any cell is written.
    CheckListFitsSheet(answer->RowCount());

    // A missing column gives -1, and text returns "" for it.
    const int nameCol = answer->FieldIndex("MOName");
    const int dateCol = answer->FieldIndex("DateObr");
    const int markCol = answer->FieldIndex("Mark");
    auto text = [&](int row, int col) {
        return col < 0 ? std::string() : std::string(answer->Get(row, col));
    };
    const int rows = answer->RowCount();
    for (int i = 1; i <= rows; ++i) {
        // Answer row i (from 1) goes to sheet row i + 1, leaving row 1 to the template's header.
        sheet.Cells(i + 1, 1).SetValue(LiteralText(text(i, nameCol)));
        // An empty or unreadable date is written as 0.
        const std::optional<TDateTime> date = IsoToDateTime(text(i, dateCol));
        sheet.Cells(i + 1, 2).SetValue(date.value_or(0.0));
        sheet.Cells(i + 1, 3).SetValue(LiteralText(text(i, markCol)));
    }
    // The answer is freed here; nothing after this reads it.
    answer.reset();

    const std::string path = ExportPath(context, templateName);
    // With no rows the range would run from row 2 back to row 1, so borders are skipped.
    if (rows > 0)
        SetAllBorders(sheet.RCRange(2, 1, rows + 1, sheet.UsedRange().ColumnsCount()));
    SaveReport(context, *workbook, path);
    return path;
}
