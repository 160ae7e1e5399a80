#pragma once
// Running a report with the hour-glass cursor and opening what it wrote.

#include <QString>
#include <functional>
#include <string>

#include "records/date_time.h"
#include "windows/pages/report_kinds.h"
#include "windows/platform/seam.h"

class QWidget;

// Builds one workbook; returns its full path, or the empty text when it wrote none.
using TReportAction = std::function<std::string()>;

// 1. hour-glass cursor; 2. runs the action; 3. the default cursor again, also when
// the action raised; 4. a path: opens the workbook (ShellOpenFile); 5. no path:
// the plain box "Данные отсутствуют".
// An action that raised opens nothing: its error text (a failed query, a template
// that cannot be used, a workbook that could not be saved) is shown whole in the
// message window under "Ошибка!"; a session that the server no longer knows is
// renewed instead (RenewSession), after which the user repeats the report.
// A workbook that nothing can open raises from here (std::runtime_error).
void RunReport(const TReportAction& action);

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
using StatReport = std::string(bool local, int kind, int basis, TDateTime first, TDateTime last);
using ExportList = std::string(int mode, int basis, TDateTime first, TDateTime last);
Seam<StatReport>& statSeam();
Seam<ExportList>& exportSeam();
std::string MakeStat(bool local, StatReportKind kind, DateBasis basis, TDateTime first, TDateTime last);
std::string Export(ExportKind kind, DateBasis basis, TDateTime first, TDateTime last);
} // namespace ReportFunctions

// Makes the reports show the failure to open a template in a plain message box.
void InstallExcelMessageBox();
