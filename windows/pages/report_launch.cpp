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
    static Seam<StatReport> seam(MakeStatReport);
    return seam;
}

Seam<ExportList>& exportSeam()
{
    static Seam<ExportList> seam(ExportRecsList);
    return seam;
}

std::string MakeStat(bool local, StatReportKind kind, DateBasis basis, TDateTime first, TDateTime last)
{
    return statSeam()(local, ToCode(kind), ToCode(basis), first, last);
}

std::string Export(ExportKind kind, DateBasis basis, TDateTime first, TDateTime last)
{
    return exportSeam()(ToCode(kind), ToCode(basis), first, last);
}
} // namespace ReportFunctions

void RunReport(const TReportAction& action)
{
    std::string path;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        path = action();
    } catch (const ESessionEnded& ended) {
        // Nothing was written; after a new login the user asks again.
        QApplication::restoreOverrideCursor();
        RenewSession(QString::fromUtf8(ended.what()));
        return;
    } catch (const std::exception& error) {
        QApplication::restoreOverrideCursor();
        if (frmMessage != nullptr)
            frmMessage->ShowModalForm(msgtError, QStringLiteral("Ошибка!"), QString::fromUtf8(error.what()));
        else
            MessageBoxes::showError(QString::fromUtf8(error.what()));
        return;
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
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
