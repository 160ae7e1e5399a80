#pragma once
// Where the reports find their templates and put their workbooks, and the date
// texts of the case-list export. Kept apart so that report code needs neither the
// folder globals nor the value-text header.

#include <exception>
#include <memory>
#include <string>
#include <string_view>

struct ReportContext;
class TXLSWorkbook;

// A text of the register as a cell writes it literally: the workbook layer would
// take a leading "=" for a formula and drop a leading apostrophe, so such a text
// gets an apostrophe in front, which the layer takes off again.
std::string LiteralText(std::string_view text);

// Rows of a worksheet in the .xls format.
inline constexpr int MaxSheetRows = 65536;

// Throws std::runtime_error when a list of `rows` answer rows, written from
// sheet row 2 on, would not fit on one sheet: the report refuses rather than
// saving a list with its end cut off.
void CheckListFitsSheet(int rows);

// The data folder + name + ".xls".
std::string TemplatePath(const ReportContext& context, const std::string& templateName);
// The export folder + name + " " + today as "dd.mm.yyyy" + ".xls".
std::string ExportPath(const ReportContext& context, const std::string& templateName);

// Opens the template into `workbook`. A template that cannot be used (missing,
// unreadable, not a workbook, damaged, without a first sheet) throws
// std::runtime_error with one text that names the file and the reason:
// "Шаблон отчёта «<path>» не удалось открыть: файл не найден."
void OpenReportTemplate(std::shared_ptr<TXLSWorkbook>& workbook, const ReportContext& context,
                        const std::string& templateName);
// The reason, in Russian, why a template that Open answered with `openResult`
// cannot be used ("" for xlsOpenOk).
std::string TemplateProblem(const std::string& path, int openResult);

// Tells the step "Запись книги" (stopping a cancelled work first), then saves
// the workbook under path. A failed save throws std::runtime_error whose
// text names the path once and the cause in Russian ("Не удалось сохранить файл
// отчёта «<path>»: на диске не хватает места."), so a report never returns the
// path of a file it did not write; the layer saves through a temporary file, so
// an earlier workbook of the same name stays intact.
void SaveReport(const ReportContext& context, TXLSWorkbook& workbook, const std::string& path);
// The cause, in Russian, of a failed save of `path`: by the system's error code
// where the workbook layer gives one, else its own words.
std::string SaveProblem(const std::string& path, const std::exception& error);

// The cell text of a stored date: "" for "", "dd.mm.yyyy" or "dd.mm.yyyy hh:mm",
// "отсутствует" for the date 0. Passes on the conversion error of a text that
// is no date.
std::string StoredDateText(std::string_view text, bool showTime);
