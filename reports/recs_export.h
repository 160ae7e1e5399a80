#pragma once
// Case-list exports: every case of a period, one sheet row per case, infected
// cases coloured.

#include <string>

#include "records/date_time.h"
#include "reports/report_context.h"

// Mode 1: every case of the period; 2: cases with an infection of the person whose
// two laboratory tests of the person were both negative; 3: cases whose person key
// (trimmed names and birth date) occurs more than once in the period. Any other
// mode works as 1. Basis 0, 1 or 2 as for the statistics reports.
//
// Returns the full path of the saved workbook, or the empty text when the period
// holds no matching case. A failed query raises ESessionEnded or EServerError
// (server_link/server_failure.h; see MakeStatReport); a template that cannot be
// used, a workbook that cannot be saved, or more cases than one sheet holds
// (65,535 rows below the header) raise std::runtime_error; the conversion error of
// a stored date that cannot be read is passed on. Nothing is saved then.
// Steps: "Запрос случаев за период", "Строки списка" (by thousands of rows),
// "Запись книги"; a cancelled context stops it as MakeStatReport.
std::string ExportRecsList(const ReportContext& context, int Mode, int Basis, TDateTime DateFrom,
                           TDateTime DateTo);
std::string ExportRecsList(int Mode, int Basis, TDateTime DateFrom, TDateTime DateTo);
