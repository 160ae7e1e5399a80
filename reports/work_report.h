#pragma once
// The work report: the daily marks and the entered cases of a period, across all
// organisations.

#include <string>

#include "records/date_time.h"

// Lists every daily mark created in the period and, per organisation and visit
// date, the number of cases entered in the period (only the dates of the two
// arguments count). Returns the full path of the saved workbook, or the empty
// text when the query failed or the template could not be opened. An answer
// without rows still saves the template's header alone.
// Throws std::runtime_error naming the path when the workbook cannot be saved, or
// when the answer would not fit on one sheet (65,535 rows below the header).
std::string MakeWorkReport(TDateTime DateFrom, TDateTime DateTo);
