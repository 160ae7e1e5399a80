/*
 * Runs a report action under a wait cursor, then opens the file it returns with the desktop's
 * program. The report functions are statics set through set(). When none is set, the built-in
 * report code is used if it was compiled in; otherwise a runtime_error is thrown. A std::exception
 * from the action becomes an error dialog.
 */
#include "windows/report_launch.h"

#include <QApplication>
#include <stdexcept>

#include "windows/message_window.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/workbook_opener.h"

#ifdef TRIMELON_HAVE_REPORTS
#include "reports/recs_export.h"
#include "reports/stat_report.h"
#endif

namespace ReportFunctions {
namespace {
// An empty std::function until set() stores one. It is built on first use.
StatReport& statReport()
{
    static StatReport function;
    return function;
}
ExportList& exportList()
{
    static ExportList function;
    return function;
}
}  // namespace

void set(StatReport stat, ExportList list)
{
    statReport() = std::move(stat);
    exportList() = std::move(list);
}

std::string MakeStat(bool local, int kind, int basis, TDateTime first, TDateTime last)
{
    // An installed function takes priority over the built-in report.
    if (statReport())
        return statReport()(local, kind, basis, first, last);
#ifdef TRIMELON_HAVE_REPORTS
    return MakeStatReport(local, kind, basis, first, last);
#else
    throw std::runtime_error("Отчёты не собраны в этой версии программы.");
#endif
}

std::string Export(int mode, int basis, TDateTime first, TDateTime last)
{
    if (exportList())
        return exportList()(mode, basis, first, last);
#ifdef TRIMELON_HAVE_REPORTS
    return ExportRecsList(mode, basis, first, last);
#else
    throw std::runtime_error("Отчёты не собраны в этой версии программы.");
#endif
}
}  // namespace ReportFunctions

void RunReport(const TReportAction& action)
{
    std::string path;
    // The override cursor is restored on every path: before the error dialog, before rethrowing
    // other exceptions, and after success.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        path = action();
    } catch (const std::exception& error) {
        QApplication::restoreOverrideCursor();
        // frmMessage may not exist yet. In that case the plain message box shows the error.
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
    // Opening happens outside the try. A runtime_error from WorkbookOpener::open, such as a
    // missing file, leaves RunReport to its caller.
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
    // An empty name throws std::invalid_argument before the opener is reached. Only fileName is
    // used; the other parameters are unnamed.
    if (fileName.isEmpty())
        throw std::invalid_argument("Assertion failure: ShellExecuteFile needs a file name");
    WorkbookOpener::open(fileName);
}
