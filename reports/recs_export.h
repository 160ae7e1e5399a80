#pragma once
// Case-list exports: every case of a period, one sheet row per case, infected
// cases coloured.

#include <string>

#include "records/date_time.h"

// Mode 1: every case of the period; 2: cases with an infection of the person whose
// two laboratory tests of the person were both negative; 3: cases whose person key
// (trimmed names and birth date) occurs more than once in the period. Any other
// mode works as 1. Basis 0, 1 or 2 as for the statistics reports.
//
// Returns the full path of the saved workbook, or the empty text when nothing was
// saved: the query failed, it found no case, or the template could not be opened.
// Throws std::runtime_error naming the path when the workbook cannot be saved, or
// when the cases would not fit on one sheet (65,535 rows below the header), and
// passes on the conversion error of a stored date that cannot be read.
std::string ExportRecsList(int Mode, int Basis, TDateTime DateFrom, TDateTime DateTo);
