/*
 * Builds a report's context from the program's connection and folders as they stand, and gives
 * reports the cancel check and the step telling they call as they go.
 */
#include "reports/report_context.h"

#include "server_link/cancel_token.h"
#include "server_link/connection.h"
#include "server_link/program_folders.h"

ReportContext ReportContext::Current()
{
    ReportContext context;
    context.client = Client.get();
    context.serverAddress = ServerAddress + ":" + ServerPort;
    context.dataDir = DataDir;
    context.exportDir = ExportDir;
    return context;
}

// Without a cancel token nothing can cancel the work.
bool ReportContext::Cancelled() const { return cancel && cancel->Cancelled(); }

void ReportContext::StopIfCancelled() const
{
    if (Cancelled())
        throw EReportCancelled();
}

void ReportContext::Step(std::string text, int done, int total) const
{
    StopIfCancelled();
    if (onStep)
        onStep(ReportStep{std::move(text), done, total});
}
