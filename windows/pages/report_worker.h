#pragma once
// Long work (a report, an export, an administrative command) on a thread of its
// own, while the window's thread goes on painting and taking events.
//
// The work gets its context as a value and touches no widget and no global; its
// steps and its end come back through queued signals. The caller waits in an
// event loop that holds back user input; when the work takes longer than
// ProgressDelay, the progress window (dialogs/progress_window.h) shows modally
// over the active window, so no other server call of the window can start
// meanwhile. "Отмена", Esc, closing any other window of the program, and the
// program quitting cancel the work; the wait ends only once the worker thread
// has.

#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <string>

#include "reports/report_context.h"

// The work: what it returns (a report's path) or what it raises.
using TReportAction = std::function<std::string(const ReportContext& context)>;

// How a work ended.
struct WorkOutcome {
    std::string path;         // what the work returned
    std::exception_ptr error; // what it raised, to be raised again on the window's thread
    bool cancelled = false;   // it was cancelled: neither its result nor its failure counts
};

inline constexpr std::chrono::milliseconds ProgressDelay{500};

// Runs `work` with `context` (its steps and its cancel filled in here) on the
// worker and waits as above. `title` names the work in the progress window.
WorkOutcome RunWork(const QString& title, const TReportAction& work, ReportContext context);

// The progress window of the work now running, or none (tests and the tour look at it).
class TfrmProgress;
TfrmProgress* RunningWorkProgress();
