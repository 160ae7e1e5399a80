#pragma once
// The work report: the daily marks and the entered cases of a period, across all
// organisations.

#include <string>

#include "records/date_time.h"
#include "reports/report_context.h"

// Lists every daily mark created in the period and, per organisation and visit
// date, the number of cases entered in the period (only the dates of the two
// arguments count). Returns the full path of the saved workbook; an answer
// without rows still saves the template's header alone. A failed query raises
// ESessionEnded or EServerError (see MakeStatReport); a template that cannot be
// used, a workbook that cannot be saved, or an answer that would not fit on one
// sheet (65,535 rows below the header) raise std::runtime_error.
// Steps: "Запрос отметок и случаев за период", "Запись книги".
std::string MakeWorkReport(const ReportContext& context, TDateTime DateFrom, TDateTime DateTo);
std::string MakeWorkReport(TDateTime DateFrom, TDateTime DateTo);
