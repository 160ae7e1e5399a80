#pragma once
// What one report or export works with, fixed when the user asks for it: the
// server client, the folders, where it tells its steps and whether it is to
// stop. A report reads nothing else of the program's state and writes none of
// it, so it can run on a thread of its own while the window goes on.

#include <functional>
#include <stdexcept>
#include <string>

class CancelToken;
class TSQLHttpClient;

// One step of the work in the user's words ("Организация 12 из 40: «…»");
// `total` 0 when the number of steps is not known.
struct ReportStep {
    std::string text;
    int done = 0;
    int total = 0;
};

// The work stopped because it was cancelled; nothing was saved.
class EReportCancelled : public std::runtime_error {
public:
    EReportCancelled() : std::runtime_error("Работа отменена.") { }
};

struct ReportContext {
    TSQLHttpClient* client = nullptr;              // the session's client; none without a connection
    std::string serverAddress;                     // "host:port", for the failure without a connection
    std::string dataDir;                           // the templates' folder, with its trailing "/"
    std::string exportDir;                         // where workbooks are saved, with its trailing "/"
    std::function<void(const ReportStep&)> onStep; // may be empty; called on the report's thread
    const CancelToken* cancel = nullptr;           // none: the work cannot be cancelled

    // The program's connection and folders as they stand now.
    static ReportContext Current();

    // Stops a cancelled work (EReportCancelled), else tells the step.
    void Step(std::string text, int done = 0, int total = 0) const;
    // EReportCancelled once the work is cancelled.
    void StopIfCancelled() const;
    bool Cancelled() const;
};
