// A long report cancelled: the stalling relay of the tests stands in front of
// the server the tour was given, appendix 1 starts through it and trickles,
// "Отмена" is pressed once the progress window names the first organisation; the
// work must end with no workbook written, nothing opened and no message. The relay
// tells requests apart by their plain-HTTP lines: over https the step is skipped.
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "server_link/config_file.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/program_folders.h"
#include "tests/support/stalling_relay.h"
#include "tour.h"
#include "windows/dialogs/message_window.h"
#include "windows/dialogs/progress_window.h"
#include "windows/main/main_window.h"
#include "windows/pages/report_worker.h"
#include "windows/pages/statistics_page.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/workbook_opener.h"
#include "windows/widgets/day_edit.h"
#include "windows/widgets/period_frame.h"

using trimelon::testing::StallingRelay;

TOUR_STEP(95, "cancel")
{
    if (ConfiguredSecurity().tls)
        throw TourSkip("the stalling relay reads plain HTTP, and this server speaks https");
    TfrmMain* window = tour.window();
    window->setActivePage(Page::Statistics);
    StatisticsPage* page = window->statisticsPage();
    page->frStatOP()->dedtBegin->setDate(QDate(2000, 1, 1));
    page->frStatOP()->dedtEnd->setDate(QDate::currentDate());

    // The session goes through the relay for this step; the tour's own comes back after it.
    StallingRelay relay(std::stoi(ServerPort));
    std::unique_ptr<TSQLHttpClient> direct = std::move(Client);
    Client = std::make_unique<TSQLHttpClient>("127.0.0.1", relay.portText(), *Model);
    QTemporaryDir exportDir;
    const std::string savedExportDir = ExportDir;
    ExportDir = exportDir.path().toStdString() + "/";
    struct Restore {
        StallingRelay& relay;
        std::unique_ptr<TSQLHttpClient>& direct;
        const std::string& exportDir;
        ~Restore()
        {
            relay.setFault(StallingRelay::Fault::None);
            Client = std::move(direct);
            ExportDir = exportDir;
        }
    } restore{relay, direct, savedExportDir};
    tour.require(Client->SetUser(tour.user().toStdString(), tour.password().toStdString()),
                 "no session through the relay");
    // The list of organisations comes; the first organisation's answer trickles.
    relay.setFault(StallingRelay::Fault::Trickle, 1);

    QStringList told;
    QStringList opened;
    ScopedSeam<void(MessageBoxes::Kind, const QString&)> boxes(
        MessageBoxes::seam(), [&told](MessageBoxes::Kind, const QString& text) { told << text; });
    ScopedSeam<bool(const QString&)> opener(WorkbookOpener::seam(), [&opened](const QString& path) {
        opened << path;
        return true;
    });
    QString step;
    QString shotFailure;
    QTimer watch;
    // A message window after the cancel fails the step as the tour's own watch tells.
    QObject::connect(&watch, &QTimer::timeout, [&]() {
        TfrmProgress* progress = RunningWorkProgress();
        if (progress == nullptr || !progress->isVisible() || !step.isEmpty() ||
            !progress->lblStep->text().startsWith(QStringLiteral("Организация ")))
            return;
        step = progress->lblStep->text();
        try {
            tour.shot("report-progress", progress);
        } catch (const TourFailure& failure) {
            shotFailure = QString::fromUtf8(failure.what());
        }
        progress->btnCancel->click();
    });
    watch.start(20);
    page->reportButton(StatReportKind::OperativeInfo)->click();
    watch.stop();

    tour.require(!step.isEmpty(), "the progress window never showed an organisation");
    tour.require(shotFailure.isEmpty(), shotFailure);
    tour.require(told.isEmpty(), "a message followed the cancel: " + told.join(" | "));
    tour.require(opened.isEmpty(), "a workbook was opened: " + opened.join(" | "));
    tour.require(QDir(exportDir.path()).isEmpty(), "a workbook was written after the cancel");
}
