#pragma once
// Running a report on the worker (report_worker.h) and opening what it wrote.

#include <QString>
#include <functional>
#include <string>

#include "records/date_time.h"
#include "reports/report_kinds.h"
#include "windows/pages/report_worker.h"
#include "windows/platform/seam.h"

class QWidget;

// 1. runs the action on the worker with the program's connection and folders
// as they stand (RunWork: the hour-glass cursor for a short one, the progress
// window named `title` for a longer one); 2. a path: opens the workbook
// (ShellOpenFile); 3. no path: the plain box "Данные отсутствуют"; a cancelled
// action shows nothing at all.
// An action that raised opens nothing: its error text (a failed query, a template
// that cannot be used, a workbook that could not be saved) is shown whole in the
// message window under "Ошибка!"; a session that the server no longer knows is
// renewed instead (RenewSession), after which the user repeats the report.
// A workbook that nothing can open raises from here (std::runtime_error).
void RunReport(const QString& title, const TReportAction& action);

// Opens a file with its default application, shown normally.
void ShellOpenFile(const QString& fileName, const QString& folder, const QString& parameters);

// The call ShellOpenFile makes. An empty file name is refused with
// std::invalid_argument before anything else happens. Only the default verb
// (empty) is supported; owner, parameters, folder and show command are kept for
// the callers' sake.
void ShellExecuteFile(QWidget* owner, const QString& verb, const QString& fileName, const QString& parameters,
                      const QString& folder, int showCommand);

inline constexpr int SW_SHOWNORMAL = 1;

// The report builders the buttons call: MakeStatReport and ExportRecsList,
// which tests replace with recorders.
namespace ReportFunctions {
using StatReport = std::string(const ReportContext& context, bool local, int kind, int basis, TDateTime first,
                               TDateTime last);
using ExportList = std::string(const ReportContext& context, int mode, int basis, TDateTime first,
                               TDateTime last);
Seam<StatReport>& statSeam();
Seam<ExportList>& exportSeam();
// What a button asks for as a value for the worker: the builder the seam holds
// now and the page's choices, taken when the button is pressed.
TReportAction MakeStat(bool local, StatReportKind kind, DateBasis basis, TDateTime first, TDateTime last);
TReportAction Export(ExportKind kind, DateBasis basis, TDateTime first, TDateTime last);
} // namespace ReportFunctions
