// The organisation's pages: the daily mark and the work list, the stocks on the
// settings page, the treatments, the reporting year, and the about page. Each
// page is opened through page switching, as its side-menu button does.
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
#include "windows/main/main_window.h"
#include "windows/main/page_switching.h"
#include "windows/main/panel_header.h"
#include "windows/pages/figure_group.h"
#include "windows/pages/settings_page.h"
#include "windows/pages/treatments_page.h"
#include "windows/pages/work_page.h"
#include "windows/platform/sql_table_grid.h"
#include "windows/widgets/page_control.h"

namespace {

constexpr std::uint8_t ModeSetting = 3;
constexpr std::uint8_t ModeAbout = 4;
constexpr std::uint8_t ModeWork = 9;
constexpr std::uint8_t ModeObrab = 10;

void open(Tour& tour, std::uint8_t mode, Page page, const char* what)
{
    ClientControl(mode);
    TfrmMain* window = tour.window();
    tour.waitFor([window, page]() { return window->pcMain()->activePage() == window->page(page); },
                 QStringLiteral("the %1 page does not open").arg(QString::fromUtf8(what)));
}

} // namespace

TOUR_STEP(40, "mark")
{
    TfrmMain* window = tour.window();
    const QDate today = QDate::currentDate();
    ScopedSeam<QDateTime()> clock(WorkPage::clockSeam(), [today]() { return QDateTime(today, QTime(8, 15)); });
    open(tour, ModeWork, Page::Work, "work");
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
    ClientCancelClick();
}

TOUR_STEP(41, "stocks")
{
    TfrmMain* window = tour.window();
    open(tour, ModeSetting, Page::Setting, "settings");
    const QStringList entered{"1500", "250", "3200", "1800", "940", "610"};
    const auto& edits = window->settingsPage()->remainingEdits();
    for (std::size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(entered[static_cast<int>(i)]);
    tour.shot("settings-page");
    ClientSave();
    TSQLRemaining stored;
    tour.require(Client->Retrieve("mo = ?", {CurrentMO}, stored), "no stocks row on the server");
    tour.require(stored.IGMO == 1500 && stored.ANAO == 610, "the server holds other stocks");
    open(tour, ModeSetting, Page::Setting, "settings");
    for (std::size_t i = 0; i < edits.size(); ++i)
        tour.require(edits[i]->text() == entered[static_cast<int>(i)], "the stocks opened again differ");
}

TOUR_STEP(42, "treatments")
{
    TfrmMain* window = tour.window();
    open(tour, ModeObrab, Page::Obrab, "treatments");
    const TreatmentEdits& akar = window->treatmentsPage()->akar();
    const TreatmentEdits& dera = window->treatmentsPage()->dera();
    akar.plan->setText(QStringLiteral("120,5"));
    akar.treated->setText(QStringLiteral("100"));
    akar.untreated->setText(QStringLiteral("20,5"));
    akar.objects->setText(QStringLiteral("14"));
    akar.cost->setText(QStringLiteral("185925,5"));
    dera.plan->setText(QStringLiteral("48"));
    dera.treated->setText(QStringLiteral("36,75"));
    dera.untreated->setText(QStringLiteral("11,25"));
    dera.objects->setText(QStringLiteral("6"));
    dera.cost->setText(QStringLiteral("41200"));
    dera.group->no()->click();
    tour.shot("treatments-page");
    ClientSave();
    TSQLObrab stored;
    tour.require(Client->Retrieve("mo = ?", {CurrentMO}, stored), "no treatments row on the server");
    tour.require(stored.ObrabAkarPlan == 120.5 && stored.ObrabDeraNeOb == 11.25 && stored.ObrabDeraKem == "Н",
                 "the server holds other treatments");
    open(tour, ModeObrab, Page::Obrab, "treatments");
    tour.require(akar.cost->text() == QStringLiteral("185925,5") && dera.group->no()->isChecked(),
                 "the treatments opened again differ");
    ClientSave(); // leaves the page as the user would
}

TOUR_STEP(43, "settings")
{
    TfrmMain* window = tour.window();
    open(tour, ModeSetting, Page::Setting, "settings");
    QComboBox* year = window->settingsPage()->cbbCurrentYear();
    const int before = year->currentIndex();
    year->setCurrentIndex(year->findText(QStringLiteral("2021")));
    ClientSave();
    const TOptionValue stored = GetMOOption("CurrentYear", std::int64_t{0});
    const std::string* text = std::get_if<std::string>(&stored);
    const std::int64_t* number = std::get_if<std::int64_t>(&stored);
    tour.require((number && *number == 7) || (text && *text == "7"), "the option CurrentYear is not 7");
    open(tour, ModeSetting, Page::Setting, "settings");
    tour.require(year->currentText() == QStringLiteral("2021"), "the reporting year read back differs");
    year->setCurrentIndex(before);
    ClientSave();
}

TOUR_STEP(44, "about")
{
    open(tour, ModeAbout, Page::About, "about");
    tour.shot("about-page");
    ClientCancelClick();
}
