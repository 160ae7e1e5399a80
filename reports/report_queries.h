#pragma once
// The reports' requests to the server. A failed request is never taken for an
// empty answer: it ends the report with an error that names the report, what it
// asked for and the server's reason, before any workbook is saved.
//
// Errors raised (server_link/server_failure.h):
//  - ESessionEnded: the server no longer knows the session; the user logs in
//    again and repeats the report;
//  - EServerError: any other failure (no answer, an error answer, an answer
//    that cannot be read, no connection at all).

#include <memory>
#include <string>

struct ReportContext;
struct ServerFailure;
class TSQLTable;

// The names the user knows the reports by (the captions of their buttons).
std::string StatReportTitle(int kind);
std::string ExportTitle(int mode);

// "Отчёт «<title>»" / "Список «<title>»": the start of every failure text.
std::string StatReportSubject(int kind);
std::string ExportSubject(int mode);

// The answer to `sql` through the context's client; `asked` names the request
// ("Отчёт «…»: данные организации «…» не получены"). An answer without rows is
// an answer: only a failure raises. A work cancelled meanwhile raises
// EReportCancelled (reports/report_context.h) instead.
std::unique_ptr<TSQLTable> ReportQuery(const ReportContext& context, const std::string& sql,
                                       const std::string& asked);

// Raises the failure of the client's last operation (or its absence) as above.
[[noreturn]] void RaiseLastFailure(const ReportContext& context, const std::string& asked);
// Raises `failure` as above; EReportCancelled instead when the work was cancelled.
[[noreturn]] void RaiseFailure(const ReportContext& context, const std::string& asked, ServerFailure failure);
