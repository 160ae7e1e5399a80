// Every page of the main window built alone, without a server: its object name,
// the controls other code finds by name, and nothing read from a server before
// its load step. Also the main window's shell: the pages in their order under
// their tabs, each reachable by the Page enumeration.
#include <QComboBox>
#include <QTest>
#include <functional>
#include <memory>

#include "window_driver.h"
#include "windows/main/main_window.h"
#include "windows/main/side_menu.h"
#include "windows/pages/about_page.h"
#include "windows/pages/case_form_pages.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/client_state.h"
#include "windows/pages/export_page.h"
#include "windows/pages/help_page.h"
#include "windows/pages/patient_info_page.h"
#include "windows/pages/server_queries.h"
#include "windows/pages/settings_page.h"
#include "windows/pages/statistics_page.h"
#include "windows/pages/treatments_page.h"
#include "windows/pages/work_page.h"
#include "windows/widgets/day_edit.h"
#include "windows/widgets/page_control.h"

using PageFactory = std::function<ClientPage*()>;
// Registering the factory type lets it be stored in a QTest data column and taken out with QFETCH.
Q_DECLARE_METATYPE(PageFactory)

namespace {

// What the list pages are built with; nothing here reaches a server.
ClientState pageState;
// The two rows that need state and queries share these single instances, which outlive every page
// built from them.
ClientQueries pageServer;

} // namespace

class PagesTest : public QObject {
    Q_OBJECT
private slots:
    void pageBuildsAlone_data();
    void pageBuildsAlone();
    void caseFormDatesCanBeEmpty();
    void shellHoldsEveryPageInOrder();
};

void PagesTest::pageBuildsAlone_data()
{
    QTest::addColumn<PageFactory>("make");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("controls");
    // Each row holds a factory rather than a page, so every run of pageBuildsAlone builds its own
    // fresh page.
    QTest::newRow("case list") << PageFactory([] {
        return new CaseListPage(pageState, pageServer);
    }) << "tsList" << QStringList{"tsClient", "btnAdd",     "btnEdit",      "btnDel",       "btnInfo",
                                  "btnSort",  "btnMenu",    "btnInfoAdmin", "btnMenuAdmin", "btnAuditorMenu",
                                  "dgList",   "pnlFilters", "cbbFilter",    "pnlSearch",    "edtSearch"};
    QTest::newRow("case form, patient")
        << PageFactory([] { return new CasePatientPage(); }) << "tsDataPat"
        << QStringList{"cbbFam",      "cbbIm",        "cbbOt",        "dedtDr",          "dedtDateNapad",
                       "dedtDateObr", "dedtDateIzvl", "dedtTimeIzvl", "dedtDateImmunog", "dedtDateVakzin"};
    QTest::newRow("case form, place")
        << PageFactory([] { return new CasePlacePage(); }) << "tsDataInfo"
        << QStringList{"cbbMestoUkusa", "cbbMestoName", "cbbRegion",   "cbbLocality", "cbbStreet",
                       "edtHouse",      "edtFlat",      "cbbOblUkusa", "mComment"};
    QTest::newRow("settings") << PageFactory([] { return new SettingsPage(); }) << "tsSetting"
                              << QStringList{"cbbCurrentYear"};
    QTest::newRow("about") << PageFactory([] { return new AboutPage(); }) << "tsAbout"
                           << QStringList{"lblPO"};
    QTest::newRow("help") << PageFactory([] { return new HelpPage(); }) << "tsHelp" << QStringList{"lblHelp"};
    // Rows with an empty control list still check the object name, the empty value lists, and that
    // the page can be shown.
    QTest::newRow("patient information")
        << PageFactory([] { return new PatientInfoPage(); }) << "tsInfo" << QStringList{};
    QTest::newRow("statistics") << PageFactory([] { return new StatisticsPage(); }) << "tsStatistics"
                                << QStringList{"frStatOP",         "btnStatPril1", "btnStatPril2",
                                               "btnStatPril2CGIE", "btnStatPril3", "btnStatRemaining",
                                               "btnStatObrab",     "pnlStatWork",  "PngSpeedButton1"};
    QTest::newRow("export") << PageFactory([] { return new ExportPage(); }) << "tsExport"
                            << QStringList{"frExportOP", "btnExportExcel", "btnExportListUnic",
                                           "btnExportExcelPodZabol"};
    QTest::newRow("work") << PageFactory([] { return new WorkPage(pageState, pageServer); }) << "tsWork"
                          << QStringList{};
    QTest::newRow("treatments") << PageFactory([] { return new TreatmentsPage(); }) << "tsObrab"
                                << QStringList{};
}

void PagesTest::pageBuildsAlone()
{
    QFETCH(PageFactory, make);
    QFETCH(QString, name);
    QFETCH(QStringList, controls);
    // The page is built without a parent, so unique_ptr deletes it when the function ends,
    // including when a failed check returns early.
    std::unique_ptr<ClientPage> page(make());
    QCOMPARE(page->objectName(), name);
    // findChild searches recursively, so a control nested inside panels still counts, and a
    // failure message names the missing control.
    for (const QString& control : controls)
        QVERIFY2(page->findChild<QWidget*>(control) != nullptr, qPrintable(control));
    // Value lists stay empty until the load step (the year list and the list
    // filter hold fixed items).
    for (QComboBox* combo : page->findChildren<QComboBox*>()) {
        // These three combo boxes are skipped; every other combo box on the page must have no
        // items right after construction.
        if (combo->objectName() != "cbbCurrentYear" && combo->objectName() != "cbbOPSelector" &&
            combo->objectName() != "cbbFilter")
            QVERIFY2(combo->count() == 0, qPrintable(combo->objectName()));
    }
    // Showing the page and waiting until it is exposed checks that it can be displayed before any
    // data is loaded.
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
}

void PagesTest::caseFormDatesCanBeEmpty()
{
    CasePatientPage page;
    // dedtDr is the birth-date control listed in the patient row above.
    DayEdit* birthDay = page.dedtDr();
    // A day number that is set reads back as the same double, 45000.0. After clear the control is
    // empty, reads as day 0 and shows blank text.
    birthDay->setDay(45000);
    QCOMPARE(birthDay->day(), 45000.0);
    QVERIFY(!birthDay->isEmpty());
    birthDay->clear();
    QVERIFY(birthDay->isEmpty());
    QCOMPARE(birthDay->day(), 0.0);
    QCOMPARE(birthDay->text().trimmed(), QString());
}

void PagesTest::shellHoldsEveryPageInOrder()
{
    TfrmMain window;
    const QStringList names{"tsList", "tsDataPat",    "tsDataInfo", "tsSetting", "tsAbout", "tsHelp",
                            "tsInfo", "tsStatistics", "tsExport",   "tsWork",    "tsObrab"};
    // The tab count must match the eleven names, so a new page also needs its name added here in
    // its place.
    QCOMPARE(window.pcMain()->pageCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(window.pcMain()->page(i)->objectName(), names.at(i));
        // Casting the index to Page must reach the same page object, so the enumeration's values
        // follow the tab order from zero.
        QCOMPARE(window.page(static_cast<Page>(i)), window.pcMain()->page(i));
    }
    QCOMPARE(window.pnlMenu()->objectName(), QStringLiteral("pnlMenu"));
    // Activating a page by its Page value must make that page the control's active page.
    window.setActivePage(Page::Export);
    QCOMPARE(window.pcMain()->activePage(), window.page(Page::Export));
    // Building the main window sets the global frmMain to that window.
    QVERIFY(frmMain == &window);
}

TRIMELON_QTEST_MAIN(PagesTest)
#include "pages_test.moc"
