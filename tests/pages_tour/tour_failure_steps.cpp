// What a report that fails shows: its whole reason in the message window.
#include <QToolButton>

#include "server_link/program_folders.h"
#include "tour.h"
#include "windows/dialogs/message_window.h"
#include "windows/main/main_window.h"
#include "windows/pages/statistics_page.h"
#include "windows/widgets/day_edit.h"
#include "windows/widgets/message_text.h"
#include "windows/widgets/period_frame.h"

// Runs the operative information report over 2000 to today against an export folder that does not
// exist. It then checks the message window's text and that the text fits in the window whole.
TOUR_STEP(90, "a report that cannot be saved says why, whole")
{
    TfrmMain* window = tour.window();
    window->setActivePage(Page::Statistics);
    StatisticsPage* page = window->statisticsPage();
    page->frStatOP()->dedtBegin->setDate(QDate(2000, 1, 1));
    page->frStatOP()->dedtEnd->setDate(QDate::currentDate());

    // An export folder that is not there: the save fails with a long path.
    const std::string exportDir = ExportDir;
    // The old folder was kept above and is put back after the click, so later steps export to it
    // again.
    ExportDir = "/home/пользователь/Документы/Отчёты для Департамента здравоохранения/";
    QString shown;
    bool whole = false;
    QString shotFailure;
    tour.expectMessage([&](TfrmMessage* message) {
        shown = message->lblError->text();
        // A missingHeight of 0 means the label shows all of its text.
        whole = message->lblError->missingHeight() == 0;
        // A failed picture is caught here and reported after the window closes. Throwing inside
        // the handler would skip btnCloseClick.
        try {
            tour.shot("report-failure-message", message);
        } catch (const TourFailure& failure) {
            shotFailure = QString::fromUtf8(failure.what());
        }
        message->btnCloseClick();
    });
    page->reportButton(StatReportKind::OperativeInfo)->click();
    ExportDir = exportDir;

    tour.require(!shown.isEmpty(), "no message window came");
    // The failure is reported with the picture's own text as its reason.
    tour.require(shotFailure.isEmpty(), shotFailure);
    tour.require(shown.startsWith(QStringLiteral("Не удалось сохранить файл отчёта «")),
                 "the message is " + shown);
    tour.require(shown.contains(QStringLiteral("папка для отчётов не найдена")), "no cause in " + shown);
    tour.require(whole, "the message window does not show the whole text");
}
