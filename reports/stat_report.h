#pragma once
// The statistics reports: one workbook per call, filled from a template of the data
// folder and saved into the export folder.

#include <string>

#include "records/date_time.h"
#include "reports/report_context.h"

// The one organisation that need not file stocks and treatments: when it filed
// nothing for the period, appendix 4 and the treatments report leave it out of the
// sheet instead of showing it as a defaulter. Compared with the organisation's Name
// exactly (case-sensitive, whole text).
inline constexpr const char* ExemptMOName = "Департамент здравоохранения Тарвенской области";

// Makes the statistics report of a kind for a period and saves it.
//
// Kind: 1 to 4 the appendices 1 to 4, 5 the treatments report, 10 the work report
// (handed to MakeWorkReport, the basis is not used), 12 the region report.
// Basis: the date basis of the period (0 entry time, 1 attack date, 2 visit date;
// any other value acts as 0). Kinds 4 and 5 always select by the entry time of
// the stocks and treatments records, which have no attack or visit date.
// DateFrom, DateTo: the first and the last day; the period runs from the first
// day 00:00:00 to the last day 23:59:59.
// Local is accepted for the callers' sake and not used.
//
// Returns the full path of the saved workbook ("<export>/<template> dd.mm.yyyy.xls"),
// or the empty text when the period truly holds nothing to show: no organisation
// was walked, or every organisation was skipped (an empty region report).
// The region report makes one pass, however many organisations carry the login
// "ДЗО": its queries name no organisation.
//
// Nothing is saved when the report stops on an error; an earlier file of the
// same name then stays as it was. Errors:
//  - ESessionEnded (server_link/server_failure.h): the server no longer knows
//    the session; the user logs in again and repeats the report;
//  - EServerError: a query of the report failed (the organisation list, an
//    organisation's query, a region's, a daily mark's); the text names the
//    report, the organisation or region, and the server's reason;
//  - std::runtime_error: the template cannot be used (the text names the file
//    and why), or the workbook cannot be saved (the path and the cause).
//
// Steps told to the context: "Список организаций", then "Организация 12 из 40:
// «<name>»" for each organisation (the region report: "Районы: 5 из 31"), then
// "Запись книги". A cancelled context stops the report between two steps or in
// the middle of an answer with EReportCancelled, before anything is saved.
std::string MakeStatReport(const ReportContext& context, bool Local, int Kind, int Basis, TDateTime DateFrom,
                           TDateTime DateTo);
// The same with the program's connection and folders (ReportContext::Current()).
std::string MakeStatReport(bool Local, int Kind, int Basis, TDateTime DateFrom, TDateTime DateTo);
