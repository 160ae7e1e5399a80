// The organisation's pages: the daily mark and the work list, the stocks on the
// settings page, the treatments, the reporting year, and the about page. Each
// step opens its page as page switching does (its tab, the page made active, its
// load), works it through the page's own entry points, and leaves it again.
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <variant>

#include "records/data_records.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/server_options.h"
#include "tour.h"
#include "records/constants.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/pages/about_page.h"
#include <QLabel>
#include "windows/pages/figure_group.h"
#include "windows/pages/settings_page.h"
#include "windows/pages/stocks.h"
#include "windows/pages/treatments.h"
#include "windows/pages/treatments_page.h"
#include "windows/pages/work_list.h"
#include "windows/pages/work_page.h"
#include "windows/platform/sql_table_grid.h"
#include "windows/widgets/page_control.h"

namespace {

// The page's tab shown and the page made active, then its load step.
void open(Tour& tour, Page page, void (*load)() = nullptr)
{
    TfrmMain* window = tour.window();
    window->setTabVisible(page, true);
    window->setActivePage(page);
    tour.waitFor([window, page]() { return window->page(page)->isVisible(); }, "the page does not open");
    if (load)
        load();
}

// Back to the statistics page, the page's tab hidden again.
void leave(Tour& tour, Page page)
{
    tour.window()->setTabVisible(page, false);
    tour.window()->setActivePage(Page::Statistics);
}

} // namespace

TOUR_STEP(40, "mark")
{
    TfrmMain* window = tour.window();
    // The work of the first demo organisation, which has marks and cases to show.
    const std::int32_t account = CurrentMO;
    CurrentMO = 1;
    const QDate today = QDate::currentDate();
    ScopedSeam<QDateTime()> clock(WorkPage::clockSeam(), [today]() { return QDateTime(today, QTime(8, 15)); });
    open(tour, Page::Work, LoadWorkList);
    WorkPage* page = window->workPage();
    page->btnMark()->click();
    TSQLTableToGrid* adapter = TSQLTableToGrid::From(page->dgWork());
    tour.require(adapter != nullptr, "the work list is not shown");
    const QString yesterday = today.addDays(-1).toString(QStringLiteral("dd.MM.yyyy"));
    bool shown = false;
    for (int row = 1; row <= adapter->GridRowCount(); ++row)
        shown = shown || (adapter->CellText(1, row) == yesterday &&
                          adapter->CellText(2, row) == QStringLiteral("УКУШЕННЫЕ ОТСУТСТВУЮТ"));
    tour.require(shown, "the work list does not show the mark of " + yesterday);
    tour.shot("work-page");
    CurrentMO = account;
    leave(tour, Page::Work);
}

TOUR_STEP(41, "stocks")
{
    TfrmMain* window = tour.window();
    open(tour, Page::Setting, LoadRemaining);
    const QStringList entered{"1500", "250", "3200", "1800", "940", "610"};
    const auto& edits = window->settingsPage()->remainingEdits();
    for (std::size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(entered[static_cast<int>(i)]);
    tour.shot("settings-page");
    tour.require(SaveRemaining(), "the stocks were not stored");
    TSQLRemaining stored;
    tour.require(Client->Retrieve("mo = ?", {CurrentMO}, stored), "no stocks row on the server");
    tour.require(stored.IGMO == 1500 && stored.ANAO == 610, "the server holds other stocks");
    for (QLineEdit* edit : edits)
        edit->clear();
    LoadRemaining();
    for (std::size_t i = 0; i < edits.size(); ++i)
        tour.require(edits[i]->text() == entered[static_cast<int>(i)], "the stocks opened again differ");
    leave(tour, Page::Setting);
}

TOUR_STEP(42, "treatments")
{
    TfrmMain* window = tour.window();
    open(tour, Page::Obrab, LoadObrab);
    const TreatmentEdits& akar = window->treatmentsPage()->akar();
    const TreatmentEdits& dera = window->treatmentsPage()->dera();
    const QChar separator = QLocale().decimalPoint().at(0);
    auto amount = [separator](const char* text) { return QString::fromUtf8(text).replace(',', separator); };
    akar.plan->setText(amount("120,5"));
    akar.treated->setText(amount("100"));
    akar.untreated->setText(amount("20,5"));
    akar.objects->setText(QStringLiteral("14"));
    akar.cost->setText(amount("185925,5"));
    dera.plan->setText(amount("48"));
    dera.treated->setText(amount("36,75"));
    dera.untreated->setText(amount("11,25"));
    dera.objects->setText(QStringLiteral("6"));
    dera.cost->setText(amount("41200"));
    dera.group->no()->click();
    tour.shot("treatments-page");
    tour.require(SaveObrab(), "the treatments were not stored");
    TSQLObrab stored;
    tour.require(Client->Retrieve("mo = ?", {CurrentMO}, stored), "no treatments row on the server");
    tour.require(stored.ObrabAkarPlan == 120.5 && stored.ObrabDeraNeOb == 11.25 && stored.ObrabDeraKem == "Н",
                 "the server holds other treatments");
    akar.cost->clear();
    akar.group->no()->click();
    LoadObrab();
    tour.require(akar.cost->text() == amount("185925,5") && akar.group->yes()->isChecked() &&
                     dera.group->no()->isChecked(),
                 "the treatments opened again differ");
    leave(tour, Page::Obrab);
}

TOUR_STEP(43, "settings")
{
    TfrmMain* window = tour.window();
    SettingsPage* page = window->settingsPage();
    open(tour, Page::Setting);
    QComboBox* year = page->cbbCurrentYear();
    const int before = year->currentIndex();
    const int chosen = year->findText(QStringLiteral("2021"));
    SetMOOption("CurrentYear", std::int64_t{chosen});
    year->setCurrentIndex(0);
    page->load();
    tour.require(year->currentText() == QStringLiteral("2021"), "the reporting year read back differs");
    SetMOOption("CurrentYear", std::int64_t{before});
    page->load();
    leave(tour, Page::Setting);
}

TOUR_STEP(44, "about")
{
    open(tour, Page::About);
    // the title as an activation of the window writes it
    const QString title = QString::fromStdString(ProgramTitle);
    SetProgramTitle(title, ClientVersion);
    tour.require(tour.window()->aboutPage()->lblPO()->text() == title + " v1.95", "the about page has no title");
    tour.shot("about-page");
    leave(tour, Page::About);
}
