/*
 * Starts a report on the worker, reacts to how it ended, and opens the written workbook. Each seam
 * holds the builder that a button's action calls, and MakeStat or Export reads it when it makes
 * the action, so a test that swaps a seam must do so before the action is made. RunReport hands
 * that action to RunWork and turns the WorkOutcome into a session renewal, an error box, an opened
 * file or a notice.
 */
#include "windows/pages/report_launch.h"

#include <QApplication>
#include <stdexcept>

#include "server_link/server_failure.h"
#include "windows/dialogs/message_window.h"
#include "windows/dialogs/session_renewal.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/workbook_opener.h"

#include "reports/recs_export.h"
#include "reports/stat_report.h"

namespace ReportFunctions {
Seam<StatReport>& statSeam()
{
    // The cast picks the MakeStatReport overload that matches the StatReport signature; the seam
    // is built once, on first use.
    static Seam<StatReport> seam(
        static_cast<std::string (*)(const ReportContext&, bool, int, int, TDateTime, TDateTime)>(
            MakeStatReport));
    return seam;
}

Seam<ExportList>& exportSeam()
{
    static Seam<ExportList> seam(
        static_cast<std::string (*)(const ReportContext&, int, int, TDateTime, TDateTime)>(ExportRecsList));
    return seam;
}

TReportAction MakeStat(bool local, StatReportKind kind, DateBasis basis, TDateTime first, TDateTime last)
{
    // The enum choices become their int codes here, because the builder's signature takes ints.
    return [make = statSeam().current(), local, kind = ToCode(kind), basis = ToCode(basis), first,
            last](const ReportContext& context) { return make(context, local, kind, basis, first, last); };
}

TReportAction Export(ExportKind kind, DateBasis basis, TDateTime first, TDateTime last)
{
    return [make = exportSeam().current(), mode = ToCode(kind), basis = ToCode(basis), first,
            last](const ReportContext& context) { return make(context, mode, basis, first, last); };
}
} // namespace ReportFunctions

void RunReport(const QString& title, const TReportAction& action)
{
    const WorkOutcome outcome = RunWork(title, action, ReportContext::Current());
    if (outcome.cancelled)
        return;
    const std::string& path = outcome.path;
    try {
        // The stored exception is raised again only to sort it by type; one caught by neither
        // handler leaves RunReport.
        if (outcome.error)
            std::rethrow_exception(outcome.error);
    } catch (const ESessionEnded& ended) {
        // Nothing was written; after a new login the user asks again.
        RenewSession(QString::fromUtf8(ended.what()));
        return;
    } catch (const std::exception& error) {
        if (frmMessage != nullptr)
            frmMessage->ShowModalForm(msgtError, QStringLiteral("Ошибка!"), QString::fromUtf8(error.what()));
        else
            MessageBoxes::showError(QString::fromUtf8(error.what()));
        return;
    }
    // An empty path from a work that neither failed nor was cancelled gives the notice instead of
    // opening anything.
    if (!path.empty())
        ShellOpenFile(QString::fromStdString(path), QString(), QString());
    else
        MessageBoxes::showMessage(QStringLiteral("Данные отсутствуют"));
}

void ShellOpenFile(const QString& fileName, const QString& folder, const QString& parameters)
{
    ShellExecuteFile(nullptr, QString(), fileName, parameters, folder, SW_SHOWNORMAL);
}

void ShellExecuteFile(QWidget* /*owner*/, const QString& /*verb*/, const QString& fileName,
                      const QString& /*parameters*/, const QString& /*folder*/, int /*showCommand*/)
{
    if (fileName.isEmpty())
        throw std::invalid_argument("Assertion failure: ShellExecuteFile needs a file name");
    WorkbookOpener::open(fileName);
}
