// The organisation's pages: the daily mark and the work list, the stocks on the
// settings page, the treatments, the reporting year, and the about page. Each
// step opens its page through page switching, as its side-menu button does, and
// stores it with the Save button's action.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <variant>

#include "records/constants.h"
#include "records/data_records.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/server_options.h"
#include "tour.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/main/page_switching.h"
#include "windows/main/panel_header.h"
#include "windows/pages/about_page.h"
#include "windows/pages/figure_group.h"
#include "windows/pages/settings_page.h"
#include "windows/pages/treatments_page.h"
#include "windows/pages/work_page.h"
#include "windows/platform/sql_table_grid.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/page_control.h"
#include <QLabel>

namespace {

// The modes handed to ClientControl to open the settings, about, statistics, work and treatments
// pages.
constexpr std::uint8_t ModeSetting = 3;
constexpr std::uint8_t ModeAbout = 4;
constexpr std::uint8_t ModeStatistics = 5;
constexpr std::uint8_t ModeWork = 9;
constexpr std::uint8_t ModeObrab = 10;

// From the list in its normal state, as the side menu opens a page; then the title
// bar's colour changes are let run to their end.
void open(Tour& tour, std::uint8_t mode, Page page)
{
    TfrmMain* window = tour.window();
    // Cancel first brings the window back to the list, so each page is opened from the same state.
    ClientCancelClick();
    ClientControl(mode);
    tour.waitFor([window, page]() { return window->page(page)->isVisible(); }, "the page does not open");
    // The wait below holds only a timer, so it passes after twice AnimationDuration. That is the
    // time the title bar's colour changes are given.
    QElapsedTimer animations;
    animations.start();
    tour.waitFor([&animations]() { return animations.elapsed() > 2 * AnimationDuration; }, "no time passes");
}

// "Сохранить": the page is stored and closed.
void save(Tour& tour, Page page)
{
    ClientSave();
    // Save must also close the page, so its tab can no longer be visible.
    tour.require(!tour.window()->pcMain()->tabVisible(tour.window()->page(page)),
                 "the page stays open after Save");
}

// Back where the tour began: the statistics page, the title bar in its normal state.
void leave()
{
    // Cancel, statistics, then cancel again: the window ends on the statistics page with the title
    // bar in its normal state.
    ClientCancelClick();
    ClientControl(ModeStatistics);
    ClientCancelClick();
}

} // namespace

TOUR_STEP(40, "mark")
{
    TfrmMain* window = tour.window();
    // The work of the first demo organisation, which has marks and cases to show.
    const std::int32_t account = CurrentMO;
    // The previous account is kept and put back before leave.
    CurrentMO = 1;
    const QDate today = QDate::currentDate();
    // The work page's clock seam answers today at 08:15, and the expected row is worked out from
    // that same date.
    ScopedSeam<QDateTime()> clock(WorkPage::clockSeam(),
                                  [today]() { return QDateTime(today, QTime(8, 15)); });
    open(tour, ModeWork, Page::Work);
    WorkPage* page = window->workPage();
    page->btnMark()->click();
    TSQLTableToGrid* adapter = TSQLTableToGrid::From(page->dgWork());
    tour.require(adapter != nullptr, "the work list is not shown");
    const QString yesterday = today.addDays(-1).toString(QStringLiteral("dd.MM.yyyy"));
    bool shown = false;
    // A row matches when column 1 holds yesterday as dd.MM.yyyy and column 2 holds the text; one
    // matching row is enough.
    for (int row = 1; row <= adapter->GridRowCount(); ++row)
        shown = shown || (adapter->CellText(1, row) == yesterday &&
                          adapter->CellText(2, row) == QStringLiteral("УКУШЕННЫЕ ОТСУТСТВУЮТ"));
    tour.require(shown, "the work list does not show the mark of " + yesterday);
    tour.shot("work-page");
    CurrentMO = account;
    leave();
}

TOUR_STEP(41, "stocks")
{
    TfrmMain* window = tour.window();
    open(tour, ModeSetting, Page::Setting);
    // There are six values, one per edit in order; the server check reads the first back as IGMO
    // and the last as ANAO.
    const QStringList entered{"1500", "250", "3200", "1800", "940", "610"};
    const auto& edits = window->settingsPage()->remainingEdits();
    for (std::size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(entered[static_cast<int>(i)]);
    tour.shot("settings-page");
    save(tour, Page::Setting);
    TSQLRemaining stored;
    tour.require(Client->Retrieve("mo = ?", {CurrentMO}, stored), "no stocks row on the server");
    tour.require(stored.IGMO == 1500 && stored.ANAO == 610, "the server holds other stocks");
    // The edits are cleared before the page opens again, so the values shown afterwards must have
    // been read back and not left over.
    for (QLineEdit* edit : edits)
        edit->clear();
    open(tour, ModeSetting, Page::Setting);
    for (std::size_t i = 0; i < edits.size(); ++i)
        tour.require(edits[i]->text() == entered[static_cast<int>(i)], "the stocks opened again differ");
    leave();
}

TOUR_STEP(42, "treatments")
{
    TfrmMain* window = tour.window();
    open(tour, ModeObrab, Page::Obrab);
    const TreatmentEdits& akar = window->treatmentsPage()->akar();
    const TreatmentEdits& dera = window->treatmentsPage()->dera();
    // Amounts are written with a comma and turned into the locale's decimal sign, so "120,5"
    // becomes "120.5" where a point is used. Whole numbers are unchanged.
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
    save(tour, Page::Obrab);
    TSQLObrab stored;
    tour.require(Client->Retrieve("mo = ?", {CurrentMO}, stored), "no treatments row on the server");
    // Comparing with == holds here because 120.5 and 11.25 are exact in binary floating point.
    tour.require(stored.ObrabAkarPlan == 120.5 && stored.ObrabDeraNeOb == 11.25 && stored.ObrabDeraKem == "Н",
                 "the server holds other treatments");
    // Clearing the cost and setting akar to no before reopening means the reopened page must
    // restore the cost and akar's stored yes.
    akar.cost->clear();
    akar.group->no()->click();
    open(tour, ModeObrab, Page::Obrab);
    tour.require(akar.cost->text() == amount("185925,5") && akar.group->yes()->isChecked() &&
                     dera.group->no()->isChecked(),
                 "the treatments opened again differ");
    leave();
}

TOUR_STEP(43, "settings")
{
    TfrmMain* window = tour.window();
    SettingsPage* page = window->settingsPage();
    open(tour, ModeSetting, Page::Setting);
    QComboBox* year = page->cbbCurrentYear();
    const int before = year->currentIndex();
    // 2021 is chosen by its text, and the stored option must then read "7". After index 0 is
    // chosen and the page reopened, the year shown must be 2021 again.
    year->setCurrentIndex(year->findText(QStringLiteral("2021")));
    save(tour, Page::Setting);
    tour.require(OptionValueToText(GetMOOption("CurrentYear", std::int64_t{-1})) == "7",
                 "the option CurrentYear does not hold 7");
    year->setCurrentIndex(0);
    open(tour, ModeSetting, Page::Setting);
    tour.require(year->currentText() == QStringLiteral("2021"), "the reporting year read back differs");
    // The earlier year is selected and saved again, so later steps keep the reporting year they
    // had.
    year->setCurrentIndex(before);
    save(tour, Page::Setting);
    leave();
}

TOUR_STEP(44, "about")
{
    open(tour, ModeAbout, Page::About);
    // the title as an activation of the window writes it
    const QString title = QString::fromStdString(ProgramTitle);
    // The label must read the program title followed by " v1.95".
    SetProgramTitle(title, ClientVersion);
    tour.require(tour.window()->aboutPage()->lblPO()->text() == title + " v1.95",
                 "the about page has no title");
    tour.shot("about-page");
    leave();
}
