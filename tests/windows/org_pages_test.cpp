// The organisation's pages against the development server, on a main window
// built as after a login as "ДЗО": the daily mark on a set clock and the work
// list, the stocks and the treatments with and without a stored row, their texts
// under both decimal separators, stored figures longer than the edits take by
// typing shown and saved back whole, the conversion error, the failures the pages
// report instead of hiding them, and the administrative commands in sessions of
// their own, and the pages as page switching opens and saves them.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

#include "records/data_records.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/server_options.h"
#include "tests/support/closed_port.h"
#include "tests/support/dev_server.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/stalling_relay.h"
#include "window_driver.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/main/page_switching.h"
#include "windows/main/title_bar.h"
#include "windows/pages/admin_commands.h"
#include "windows/pages/figure_group.h"
#include "windows/pages/region_cleanup.h"
#include "windows/pages/settings_page.h"
#include "windows/pages/stocks.h"
#include "windows/pages/treatments.h"
#include "windows/pages/treatments_page.h"
#include "windows/pages/work_page.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/sql_table_grid.h"
#include "windows/widgets/limited_edit.h"
#include "windows/widgets/page_control.h"

using trimelon::testing::DevServer;

namespace {

std::string Text(std::string_view text) { return std::string(text); }

// A server whose answers to the pages' own reads fail.
const std::vector<std::string> FailingReads = {"--seed",     "none",        "--fail-sql", "Remaining WHERE",
                                               "--fail-sql", "Obrab WHERE", "--fail-sql", "Work WHERE",
                                               "--fail-sql", "UNION"};

} // namespace

// Drives the organisation's pages of the main window against three development servers started
// once for the whole run. Rows written by one test stay on the shared server for the next, so each
// test picks its own CurrentMO and counts only that organisation's rows.
class OrgPagesTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls initTestCase once before the first test and cleanupTestCase once after the
    // last; init and cleanup run around every test function, and around each data row of a
    // data-driven test.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Each _data slot fills the table that its test reads with QFETCH; the test then runs once per
    // row added with QTest::newRow.
    void markOnlyFromSixToTen_data();
    void markOnlyFromSixToTen();
    void secondMarkOfTheMorningUpdatesTheFirst();
    void workListRowsPerYear_data();
    void workListRowsPerYear();
    void failedMarkLookupAndWorkListAreReported();
    void refusedMarkIsReportedAndListReloaded();

    void stocksWithoutRowThenWithIt();
    void treatmentsWithoutRowThenWithIt();
    void treatmentAmountsUnderBothSeparators_data();
    void treatmentAmountsUnderBothSeparators();
    void storedFiguresLongerThanTheEditsComeBackWhole();
    void ownForcesOtherThanYesPressesNo();
    void emptiedEditShowsConversionErrorAndSendsNothing_data();
    void emptiedEditShowsConversionErrorAndSendsNothing();
    void editLimitsAndKeys();
    void failedReadIsNoEmptyRow();
    void refusedWriteKeepsThePageOpen();
    void endedSessionIsRenewedAndTheSaveRepeated();

    void regionCleanupRunsInItsOwnAdminSession();
    void refusedOrCancelledAdminLoginRunsNothing();
    void adminLoginWithoutAnswerIsReported();

    void pagesOpenedByMode_data();
    void pagesOpenedByMode();
    void savingSettingsStoresYearAndStocksThenCloses();
    void failedSaveKeepsThePageOpen_data();
    void failedSaveKeepsThePageOpen();
    void savingOtherModesDoesNothing();
    void adminButtonsAreHidden();

private:
    // Points Client at the server and logs in as "ДЗО" there.
    void useServer(DevServer& server);
    // Returns the single integer a count query answers, or -1 when the query fails or gives
    // anything but exactly one row, so a failure never passes for a real count of 0.
    std::int64_t count(const std::string& sql);
    std::unique_ptr<TSQLTable> query(const std::string& sql);
    // Freezes the time WorkPage reads through its clock seam until the next call or until cleanup.
    void setClock(const QDateTime& now);
    WorkPage* work() const { return frmMain->workPage(); }
    SettingsPage* settings() const { return frmMain->settingsPage(); }
    TreatmentsPage* treatments() const { return frmMain->treatmentsPage(); }

    // Plain server started with "--seed none"; init points Client back at it before every test, so
    // a test that switches servers leaves nothing behind.
    std::unique_ptr<DevServer> m_server;
    // Server whose answers to the pages' reads fail; the tests expect the reported texts to
    // contain "400".
    std::unique_ptr<DevServer> m_failing;
    // Server whose triggers abort every insert or update of Work, Remaining and Obrab, so any
    // write the pages try is refused while reads still answer.
    std::unique_ptr<DevServer> m_refusing;
    // Holds the folder of the trigger script; it is kept as a member so the file outlives the
    // start of the refusing server.
    std::optional<trimelon::testing::ScratchFolder> m_scratch;
    // Replacement of WorkPage's clock; emptying it in cleanup takes the replacement away again.
    std::optional<ScopedSeam<QDateTime()>> m_clock;
    // Replacement of the message-box seam that records each box's text into m_boxes instead of
    // showing it, so tests that expect no modal window can check m_boxes.
    std::optional<ScopedSeam<void(MessageBoxes::Kind, const QString&)>> m_boxHandler;
    QStringList m_boxes;
    // Home folder for the run, so settings and files the program writes stay out of the user's
    // own.
    QTemporaryDir m_home;
};

void OrgPagesTest::initTestCase()
{
    // QVERIFY returns from initTestCase on failure, so no server is started without the scratch
    // home.
    QVERIFY(UseScratchHome(m_home));
    m_server = std::make_unique<DevServer>(std::vector<std::string>{"--seed", "none"});
    // FailingReads passes "--fail-sql" once for each of its four fragments, plus the same empty
    // seed as the plain server.
    m_failing = std::make_unique<DevServer>(FailingReads);
    // A server that refuses every new or changed row of the organisations' tables.
    m_scratch.emplace("org-pages");
    const std::string triggers = m_scratch->file("refuse.sql");
    {
        QFile file(QString::fromStdString(triggers));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Three tables times two actions give six triggers; QString::arg fills every %2 with the
        // action, so one trigger reads "CREATE TRIGGER refuse_Work_INSERT BEFORE INSERT ON Work
        // ...". RAISE(ABORT, ...) makes the database reject the statement.
        for (const char* table : {"Work", "Remaining", "Obrab"})
            for (const char* action : {"INSERT", "UPDATE"})
                file.write(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN "
                                          "SELECT RAISE(ABORT, 'refused by the test'); END;\n")
                               .arg(table, action)
                               .toUtf8());
    }
    // The script is run at start-up through "--seed-sql", so the triggers exist before any test
    // writes.
    m_refusing = std::make_unique<DevServer>(
        std::vector<std::string>{"--seed", "none", "--seed-sql", triggers});
    // Logs in once as supervisor on the plain server before any test opens the main window.
    QVERIFY(ConnectAsSupervisor(m_home, *m_server));
}

void OrgPagesTest::cleanupTestCase()
{
    // FinalizeUnits runs while all three servers are still up; the servers are stopped only
    // afterwards.
    FinalizeUnits();
    m_server.reset();
    m_failing.reset();
    m_refusing.reset();
}

void OrgPagesTest::init()
{
    // Rebuilds Client on the plain server with the organisation's login, undoing any useServer
    // call of the previous test.
    useServer(*m_server);
    // Organisation 0 is the account's own; tests that need rows of their own set another number.
    CurrentMO = 0;
    // Russian locale makes "," the decimal separator the treatments page shows and accepts;
    // treatmentAmountsUnderBothSeparators changes it for its English row.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    m_boxes.clear();
    // Boxes shown by one test must not leak into the next test's m_boxes, hence the clear before a
    // new recorder is installed.
    m_boxHandler.emplace(MessageBoxes::seam(), RecordBoxesInto(m_boxes));
    // 08:00 lies inside the window in which a mark can be set, so tests that click the mark button
    // without choosing a time succeed.
    setClock(QDateTime(QDate(2022, 3, 16), QTime(8, 0)));
    QVERIFY(OpenMainWindow());
}

void OrgPagesTest::cleanup()
{
    // The window closes while the clock and box seams are still in place, so anything the closing
    // shows or reads still goes to the test's replacements.
    CloseMainWindow();
    m_boxHandler.reset();
    m_clock.reset();
}

// Sets the global address and port as well as Client; code that opens sessions of its own, such as
// the administrative commands, reads ServerAddress and ServerPort.
void OrgPagesTest::useServer(DevServer& server)
{
    ServerAddress = server.host();
    ServerPort = server.portText();
    // The previous Client, with its session, is dropped when the new one takes its place.
    Client = std::make_unique<TSQLHttpClient>(ServerAddress, ServerPort, *Model);
    // QVERIFY here only ends useServer itself; the calling test goes on, so a failed login shows
    // up as a failure of useServer's check.
    QVERIFY(Client->SetUser("ДЗО", "DZO1"));
}

std::unique_ptr<TSQLTable> OrgPagesTest::query(const std::string& sql) { return Client->ExecuteList(sql); }

std::int64_t OrgPagesTest::count(const std::string& sql)
{
    const std::unique_ptr<TSQLTable> table = query(sql);
    // Row index 1, column 0 is read only after RowCount() is checked to be exactly 1.
    return table && table->RowCount() == 1 ? table->GetAsInteger(1, 0) : -1;
}

void OrgPagesTest::setClock(const QDateTime& now)
{
    // The old replacement is removed before the new one is installed, so only one replacement of
    // WorkPage's clock is active at a time; the lambda copies now, so the time stays fixed.
    m_clock.reset();
    m_clock.emplace(WorkPage::clockSeam(), [now]() { return now; });
}

// --- the daily mark and the work list ---------------------------------------------

void OrgPagesTest::markOnlyFromSixToTen_data()
{
    // The four rows sit one second either side of both bounds: 05:59:59 and 10:00:01 are refused,
    // 06:00:00 and 10:00:00 are accepted, so both ends of the window count as inside.
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("mo");
    QTest::addColumn<bool>("filed");
    // Each row uses its own organisation, so a mark set by one row cannot make another row's count
    // non-zero.
    QTest::newRow("05:59:59") << QTime(5, 59, 59) << 101 << false;
    QTest::newRow("06:00:00") << QTime(6, 0) << 102 << true;
    QTest::newRow("10:00:00") << QTime(10, 0) << 103 << true;
    QTest::newRow("10:00:01") << QTime(10, 0, 1) << 104 << false;
}

void OrgPagesTest::markOnlyFromSixToTen()
{
    QFETCH(QTime, time);
    QFETCH(int, mo);
    QFETCH(bool, filed);
    CurrentMO = mo;
    setClock(QDateTime(QDate(2022, 3, 16), time));
    // The driver answers modal windows with its queued steps in order; any window shown with no
    // step left counts as unexpected, so an accepted mark must show no window at all.
    ModalDriver driver;
    if (!filed)
        driver.then(PressEsc());
    // Clicking the real button checks that the button is wired to the mark handler, unlike the
    // direct btnMarkClick calls of the other tests.
    work()->btnMark()->click();
    // The warning box is modal, so its step runs from inside the click; QTRY_COMPARE waits until
    // every queued step has run.
    QTRY_COMPARE(driver.stepsLeft(), std::size_t{0});
    QCOMPARE(driver.unexpected(), 0);
    const std::string of = "from work where mo = " + std::to_string(mo);
    if (!filed) {
        QCOMPARE(driver.seen().size(), std::size_t{1});
        QCOMPARE(driver.seen()[0].title, QStringLiteral("Внимание"));
        QCOMPARE(driver.seen()[0].errorText,
                 QStringLiteral("Поставить отметку можно только в период с 06.00 до 10.00 текущего дня"));
        // The refused mark writes no row for the organisation.
        QCOMPARE(count("select count(*) " + of), 0);
        return;
    }
    QVERIFY(driver.seen().empty());
    const auto rows = query("select Mark, Date(DateMark) as Day " + of);
    QVERIFY(rows);
    QCOMPARE(rows->RowCount(), 1);
    // The mark is stored as 2, and its day is the day before the clock's day; the grid shows that
    // 2 in its third column as the text "УКУШЕННЫЕ ОТСУТСТВУЮТ".
    QCOMPARE(rows->GetAsInteger(1, 0), 2);
    QCOMPARE(Text(rows->Get(1, 1)), std::string("2022-03-15"));
    // the list was reloaded and shows the mark
    TSQLTableToGrid* adapter = TSQLTableToGrid::From(work()->dgWork());
    QVERIFY(adapter);
    QCOMPARE(adapter->CellText(2, 1), QStringLiteral("УКУШЕННЫЕ ОТСУТСТВУЮТ"));
    QCOMPARE(adapter->CellText(1, 1), QStringLiteral("15.03.2022"));
}

// Marks at 07:00 and 09:30 of the same clock day leave one row, so the second click updates the
// first row; a mark on the next clock day adds a second row, and the list then has two grid rows.
void OrgPagesTest::secondMarkOfTheMorningUpdatesTheFirst()
{
    CurrentMO = 110;
    setClock(QDateTime(QDate(2022, 3, 16), QTime(7, 0)));
    work()->btnMarkClick();
    setClock(QDateTime(QDate(2022, 3, 16), QTime(9, 30)));
    work()->btnMarkClick();
    QCOMPARE(count("select count(*) from work where mo = 110"), 1);
    // a mark of another day is a row of its own
    setClock(QDateTime(QDate(2022, 3, 17), QTime(9, 30)));
    work()->btnMarkClick();
    QCOMPARE(count("select count(*) from work where mo = 110"), 2);
    // From is used without a null check here; the earlier btnMarkClick calls have already loaded
    // the list.
    QCOMPARE(TSQLTableToGrid::From(work()->dgWork())->GridRowCount(), 2);
}

void OrgPagesTest::workListRowsPerYear_data()
{
    QTest::addColumn<QString>("year");
    // Each expected row joins the three grid columns with "|": the date the record was entered,
    // the visit date, and the number of records, or the mark's text for the mark row.
    QTest::addColumn<QStringList>("rows"); // "created|visit|mark" in the list's order
    QTest::addColumn<int>("mo");
    // With every year the two cases of the same visit date in one year become one row counted 2;
    // the case of the other year gets its own row counted 1; the mark row comes last.
    QTest::newRow("every year") << QStringLiteral("Все года")
                                << QStringList{"10.03.2021|05.03.2021|1", "10.03.2022|04.03.2022|2",
                                               "16.03.2022|15.03.2022|УКУШЕННЫЕ ОТСУТСТВУЮТ"}
                                << 121;
    QTest::newRow("2022") << QStringLiteral("2022")
                          << QStringList{"10.03.2022|04.03.2022|2",
                                         "16.03.2022|15.03.2022|УКУШЕННЫЕ ОТСУТСТВУЮТ"}
                          << 122;
    // With 2019 no case matches, yet the mark row is still listed, so the year filter leaves the
    // organisation's mark row in.
    QTest::newRow("2019") << QStringLiteral("2019")
                          << QStringList{"16.03.2022|15.03.2022|УКУШЕННЫЕ ОТСУТСТВУЮТ"} << 123;
}

void OrgPagesTest::workListRowsPerYear()
{
    QFETCH(QString, year);
    QFETCH(QStringList, rows);
    QFETCH(int, mo);
    CurrentMO = mo;
    // two cases of 4 March 2022 created in 2022, one of 5 March 2021 created in 2021
    auto addCase = [mo](TDateTime visit, const DateTimeParts& created) {
        TSQLRecs rec;
        rec.MO = mo;
        rec.DateObr = visit;
        const std::int64_t id = Client->Add(rec);
        // QVERIFY inside the lambda only leaves the lambda; a failed Add makes the later
        // comparison of the grid fail instead.
        QVERIFY(id != 0);
        QVERIFY(Client->Execute("update recs set Created = " + std::to_string(PackTimeLog(created)) +
                                " where ID = " + std::to_string(id)));
    };
    addCase(EncodeDate(2022, 3, 4), {2022, 3, 10, 12, 0, 0});
    addCase(EncodeDate(2022, 3, 4), {2022, 3, 10, 12, 0, 0});
    addCase(EncodeDate(2021, 3, 5), {2021, 3, 10, 12, 0, 0});
    setClock(QDateTime(QDate(2022, 3, 16), QTime(8, 0)));
    work()->btnMarkClick();
    // The mark row's Created is fixed the same way, giving the "16.03.2022" of its first column.
    QVERIFY(
        Client->Execute("update work set Created = " + std::to_string(PackTimeLog({2022, 3, 16, 8, 0, 0})) +
                        " where mo = " + std::to_string(mo)));

    // The year filter is read from the settings page's combo box, so it is set there before the
    // work list is loaded again.
    settings()->cbbCurrentYear()->setCurrentText(year);
    frmMain->workPage()->LoadWorkList();
    TSQLTableToGrid* adapter = TSQLTableToGrid::From(work()->dgWork());
    QVERIFY(adapter);
    QStringList shown;
    // Grid rows are read from 1 to GridRowCount(); the header texts are checked separately through
    // the view's model.
    for (int row = 1; row <= adapter->GridRowCount(); ++row)
        shown << adapter->CellText(0, row) + "|" + adapter->CellText(1, row) + "|" +
                     adapter->CellText(2, row);
    QCOMPARE(shown, rows);
    QAbstractItemModel* model = work()->dgWork()->model();
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Дата ввода записи"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Дата обследования"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Введено записей"));
}

void OrgPagesTest::failedMarkLookupAndWorkListAreReported()
{
    CurrentMO = 130;
    // Loading on the working server first gives the grid an adapter to compare with after the
    // failures.
    frmMain->workPage()->LoadWorkList();
    TSQLTableToGrid* before = TSQLTableToGrid::From(work()->dgWork());
    QVERIFY(before);
    useServer(*m_failing);
    ModalDriver driver;
    // The driver's steps are queued in the order the two failures appear: first the lookup of an
    // existing mark, then the reload of the list.
    driver.then(PressEsc()); // the failed lookup
    driver.then(PressEsc()); // the failed reload of the list
    work()->btnMarkClick();
    QTRY_COMPARE(driver.stepsLeft(), std::size_t{0});
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(driver.seen()[0].title, QStringLiteral("Ошибка!"));
    QVERIFY2(driver.seen()[0].errorText.startsWith(QStringLiteral("Отметка не поставлена")),
             qPrintable(driver.seen()[0].errorText));
    QVERIFY2(driver.seen()[0].errorText.contains(QStringLiteral("400")),
             qPrintable(driver.seen()[0].errorText));
    QVERIFY2(driver.seen()[1].errorText.startsWith(QStringLiteral("Список работ не прочитан")),
             qPrintable(driver.seen()[1].errorText));
    // The same adapter pointer after the failed reload shows that the grid still holds the list it
    // showed before.
    QCOMPARE(TSQLTableToGrid::From(work()->dgWork()), before); // the grid keeps what it showed
    // Client goes back to the plain server before counting, because the mark would have been
    // written there.
    useServer(*m_server);
    QCOMPARE(count("select count(*) from work where mo = 130"), 0);
}

void OrgPagesTest::refusedMarkIsReportedAndListReloaded()
{
    // The refusing server answers reads, so only the write fails: one box is expected, and the
    // list is still reloaded afterwards.
    useServer(*m_refusing);
    CurrentMO = 140;
    ModalDriver driver;
    driver.then(PressEsc());
    work()->btnMarkClick();
    QTRY_COMPARE(driver.stepsLeft(), std::size_t{0});
    QCOMPARE(driver.unexpected(), 0);
    // The message starts with the refusal's own first line and a line break, and the server's
    // reason follows.
    QVERIFY2(driver.seen()[0].errorText.startsWith(QStringLiteral("Отметка не поставлена.\n")),
             qPrintable(driver.seen()[0].errorText));
    QVERIFY(TSQLTableToGrid::From(work()->dgWork())); // reloaded all the same
    QCOMPARE(count("select count(*) from work where mo = 140"), 0);
}

// --- stocks and treatments ----------------------------------------------------------

void OrgPagesTest::stocksWithoutRowThenWithIt()
{
    CurrentMO = 201;
    // With no stored row every one of the six edits shows "0"; saving then writes a row of zeros
    // for the organisation.
    LoadRemaining(*frmMain->settingsPage(), frmMain->state());
    for (QLineEdit* edit : settings()->remainingEdits())
        QCOMPARE(edit->text(), QStringLiteral("0"));
    QVERIFY(SaveRemaining(*frmMain->settingsPage(), frmMain->state()));
    QCOMPARE(count("select count(*) from remaining where mo = 201 and IGMO = 0 and ANAO = 0"), 1);

    // The edits are filled in the order of the columns read back below, IGMO, IGAO, YOMO, YOAO,
    // ANMO, ANAO; the last figure has seven digits, as many as a stock edit takes by typing.
    const QStringList entered{"1500", "20", "300", "4000", "5", "1234567"};
    for (int i = 0; i < 6; ++i)
        settings()->remainingEdits()[static_cast<std::size_t>(i)]->setText(entered[i]);
    QVERIFY(SaveRemaining(*frmMain->settingsPage(), frmMain->state()));
    // A second save of the same organisation updates its stored row rather than adding a second
    // one.
    QCOMPARE(count("select count(*) from remaining where mo = 201"), 1); // the same row, updated
    const auto row = query("select IGMO, IGAO, YOMO, YOAO, ANMO, ANAO from remaining where mo = 201");
    QVERIFY(row);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(QString::number(row->GetAsInteger(1, i)), entered[i]);

    // The edits are emptied first, so the figures shown after loading can only come from the
    // stored row.
    for (QLineEdit* edit : settings()->remainingEdits())
        edit->clear();
    LoadRemaining(*frmMain->settingsPage(), frmMain->state());
    for (int i = 0; i < 6; ++i)
        QCOMPARE(settings()->remainingEdits()[static_cast<std::size_t>(i)]->text(), entered[i]);
    // another organisation still has none; the organisation -1 has its own row
    CurrentMO = -1;
    LoadRemaining(*frmMain->settingsPage(), frmMain->state());
    QCOMPARE(settings()->remainingEdits()[0]->text(), QStringLiteral("0"));
    QVERIFY(SaveRemaining(*frmMain->settingsPage(), frmMain->state()));
    QCOMPARE(count("select count(*) from remaining where mo = -1"), 1);
}

void OrgPagesTest::treatmentsWithoutRowThenWithIt()
{
    CurrentMO = 202;
    LoadObrab(*frmMain->treatmentsPage(), frmMain->state());
    // Both treatment groups show "0" in all five edits and "yes" pressed when no row is stored;
    // saving stores "Д" for both and zero figures.
    for (const TreatmentEdits* group : {&treatments()->akar(), &treatments()->dera()}) {
        for (QLineEdit* edit : {group->plan, group->treated, group->untreated, group->objects, group->cost})
            QCOMPARE(edit->text(), QStringLiteral("0"));
        QVERIFY(group->group->yes()->isChecked());
        QVERIFY(!group->group->no()->isChecked());
    }
    QVERIFY(SaveObrab(*frmMain->treatmentsPage(), frmMain->state()));
    QCOMPARE(count("select count(*) from obrab where mo = 202 and ObrabAkarKem = 'Д' and ObrabDeraKem = 'Д'"
                   " and ObrabAkarPlan = 0 and ObrabDeraSumma = 0"),
             1);

    const TreatmentEdits& akar = treatments()->akar();
    const TreatmentEdits& dera = treatments()->dera();
    // Amounts are typed with "," as under the Russian locale set in init; the stored row holds
    // them with ".", e.g. "120,5" becomes 120.5.
    akar.plan->setText("120,5");
    akar.treated->setText("100");
    akar.untreated->setText("20,5");
    akar.objects->setText("12");
    akar.cost->setText("185000,75");
    dera.plan->setText("7,25");
    dera.objects->setText("3");
    // Pressing "no" in the second group stores "Н" for it, while the first group keeps "Д".
    dera.group->no()->click();
    QVERIFY(SaveObrab(*frmMain->treatmentsPage(), frmMain->state()));
    QCOMPARE(count("select count(*) from obrab where mo = 202"), 1);
    QCOMPARE(
        count("select count(*) from obrab where mo = 202 and ObrabAkarPlan = 120.5 and ObrabAkarNeOb = 20.5"
              " and ObrabAkarKolOb = 12 and ObrabAkarSumma = 185000.75 and ObrabDeraPlan = 7.25"
              " and ObrabDeraKolOb = 3 and ObrabAkarKem = 'Д' and ObrabDeraKem = 'Н'"),
        1);
    // Loading again replaces the edits' texts with the stored row, shown with the locale's
    // separator, and restores the pressed buttons.
    LoadObrab(*frmMain->treatmentsPage(), frmMain->state()); // opened again: the stored row
    QCOMPARE(akar.cost->text(), QStringLiteral("185000,75"));
    QCOMPARE(dera.plan->text(), QStringLiteral("7,25"));
    QVERIFY(dera.group->no()->isChecked());
    QVERIFY(akar.group->yes()->isChecked());
}

void OrgPagesTest::treatmentAmountsUnderBothSeparators_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    // The same stored amount 1234.5 is shown with the separator of each locale, and typed input
    // ends in that separator too.
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << QStringLiteral("1234,5")
                             << QStringLiteral("99,75");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("1234.5")
                             << QStringLiteral("99.75");
}

void OrgPagesTest::treatmentAmountsUnderBothSeparators()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QLocale::setDefault(locale);
    // Each locale writes its own organisation, so the row added by the other data row is not
    // loaded.
    CurrentMO = locale.language() == QLocale::Russian ? 203 : 204;
    TSQLObrab row;
    row.MO = CurrentMO;
    row.ObrabAkarPlan = 1234.5;
    row.ObrabAkarKem = "Д";
    row.ObrabDeraKem = "Д";
    QVERIFY(Client->Add(row) != 0);
    LoadObrab(*frmMain->treatmentsPage(), frmMain->state());
    QCOMPARE(treatments()->akar().plan->text(), shown);
    treatments()->dera().cost->clear();
    // The text sent is always typed with ",": "99,75" stays "99,75", and "99.75" becomes "99" +
    // "," + "75". Under English the edit turns the typed "," into ".", so the edit then reads
    // "99.75".
    TypeText(treatments()->dera().cost, typed.left(2) + "," + typed.mid(3)); // "," arrives as the separator
    QCOMPARE(treatments()->dera().cost->text(), typed);
    // Whichever separator the edit shows, the stored amount is 99.75.
    QVERIFY(SaveObrab(*frmMain->treatmentsPage(), frmMain->state()));
    const std::string mo = std::to_string(CurrentMO);
    QCOMPARE(count("select count(*) from obrab where mo = " + mo +
                   " and ObrabAkarPlan = 1234.5"
                   " and ObrabDeraSumma = 99.75"),
             1);
}

void OrgPagesTest::storedFiguresLongerThanTheEditsComeBackWhole()
{
    // Rows written elsewhere, with more digits than the edits take by typing.
    CurrentMO = 206;
    // The stock figures exceed the seven digits a stock edit takes by typing, up to 2147483647,
    // the largest value of a signed 32-bit integer.
    TSQLRemaining stocks;
    stocks.MO = CurrentMO;
    stocks.IGMO = 12345678;
    stocks.IGAO = 2147483647;
    stocks.YOMO = 1234567;
    stocks.YOAO = 99999999;
    stocks.ANMO = 0;
    stocks.ANAO = 10000000;
    QVERIFY(Client->Add(stocks) != 0);
    // The treatment figures go past the edits' typing limits too, both in whole digits and in
    // decimals, e.g. 0.123456789 and 1234567890.75.
    TSQLObrab treated;
    treated.MO = CurrentMO;
    treated.ObrabAkarPlan = 12345.25;
    treated.ObrabAkarObrab = 0.123456789;
    treated.ObrabAkarNeOb = 123456789.5;
    treated.ObrabAkarKolOb = 123456;
    treated.ObrabAkarSumma = 98765432.125;
    treated.ObrabAkarKem = "Д";
    treated.ObrabDeraPlan = 0.000123456789;
    treated.ObrabDeraObrab = 1234567890.75;
    treated.ObrabDeraNeOb = 7;
    treated.ObrabDeraKolOb = 2147483647;
    treated.ObrabDeraSumma = 1.5;
    treated.ObrabDeraKem = "Н";
    QVERIFY(Client->Add(treated) != 0);

    LoadRemaining(*frmMain->settingsPage(), frmMain->state());
    // Loading shows every stored digit, e.g. 12345678 in the first stock edit although only seven
    // digits can be typed there.
    QCOMPARE(settings()->remainingEdits()[0]->text(), QStringLiteral("12345678"));
    LoadObrab(*frmMain->treatmentsPage(), frmMain->state());
    QCOMPARE(treatments()->akar().plan->text(), QStringLiteral("12345,25"));
    QCOMPARE(treatments()->akar().treated->text(), QStringLiteral("0,123456789"));
    QCOMPARE(treatments()->dera().objects->text(), QStringLiteral("2147483647"));
    QVERIFY(SaveRemaining(*frmMain->settingsPage(), frmMain->state()));
    QVERIFY(SaveObrab(*frmMain->treatmentsPage(), frmMain->state()));
    // No box appeared, so neither save reported a conversion error for the long texts.
    QCOMPARE(m_boxes, QStringList());

    TSQLRemaining storedStocks;
    QVERIFY(Client->Retrieve("mo = ?", {CurrentMO}, storedStocks));
    // The doubles are compared exactly, so showing a figure as text and saving that text back must
    // keep every digit, e.g. 0.123456789 shown as "0,123456789".
    for (auto field : {&TSQLRemaining::IGMO, &TSQLRemaining::IGAO, &TSQLRemaining::YOMO, &TSQLRemaining::YOAO,
                       &TSQLRemaining::ANMO, &TSQLRemaining::ANAO})
        QCOMPARE(storedStocks.*field, stocks.*field);
    TSQLObrab storedTreated;
    QVERIFY(Client->Retrieve("mo = ?", {CurrentMO}, storedTreated));
    for (auto field : {&TSQLObrab::ObrabAkarPlan, &TSQLObrab::ObrabAkarObrab, &TSQLObrab::ObrabAkarNeOb,
                       &TSQLObrab::ObrabAkarSumma, &TSQLObrab::ObrabDeraPlan, &TSQLObrab::ObrabDeraObrab,
                       &TSQLObrab::ObrabDeraNeOb, &TSQLObrab::ObrabDeraSumma})
        QCOMPARE(storedTreated.*field, treated.*field);
    QCOMPARE(storedTreated.ObrabAkarKolOb, treated.ObrabAkarKolOb);
    QCOMPARE(storedTreated.ObrabDeraKolOb, treated.ObrabDeraKolOb);
    QCOMPARE(storedTreated.ObrabAkarKem, treated.ObrabAkarKem);
    QCOMPARE(storedTreated.ObrabDeraKem, treated.ObrabDeraKem);
    // Both saves updated the rows added above rather than adding new ones.
    QCOMPARE(count("select count(*) from remaining where mo = 206"), 1);
    QCOMPARE(count("select count(*) from obrab where mo = 206"), 1);
}

void OrgPagesTest::ownForcesOtherThanYesPressesNo()
{
    // A stored "Н" and an empty value both press "no"; so does any value other than "Д", as the
    // test's name states. Saving then stores "Н" for both groups.
    CurrentMO = 205;
    TSQLObrab row;
    row.MO = CurrentMO;
    row.ObrabAkarKem = "Н";
    row.ObrabDeraKem = "";
    QVERIFY(Client->Add(row) != 0);
    LoadObrab(*frmMain->treatmentsPage(), frmMain->state());
    QVERIFY(treatments()->akar().group->no()->isChecked());
    QVERIFY(treatments()->dera().group->no()->isChecked());
    QVERIFY(SaveObrab(*frmMain->treatmentsPage(), frmMain->state()));
    QCOMPARE(count("select count(*) from obrab where mo = 205 and ObrabAkarKem = 'Н' and ObrabDeraKem = 'Н'"),
             1);
}

void OrgPagesTest::emptiedEditShowsConversionErrorAndSendsNothing_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("mo");
    // Edits are found by object name; stock and object-count edits report an integer conversion
    // error, while area and amount edits report a floating point one.
    QTest::newRow("stock emptied") << "edtRemainingYOAO"
                                   << ""
                                   << "error: '' is not a valid integer value for Integer type" << 211;
    QTest::newRow("object count emptied") << "edtObrabDeraKolOb"
                                          << ""
                                          << "error: '' is not a valid integer value for Integer type" << 212;
    QTest::newRow("area emptied") << "edtObrabAkarNeOb"
                                  << ""
                                  << "error: '' is not a valid floating point value" << 213;
    // A lone separator is no number either, and its text appears in the error between quotes.
    QTest::newRow("lone separator") << "edtObrabAkarSumma"
                                    << ","
                                    << "error: ',' is not a valid floating point value" << 214;
}

void OrgPagesTest::emptiedEditShowsConversionErrorAndSendsNothing()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(int, mo);
    CurrentMO = mo;
    // The page is chosen by the edit's name prefix: "edtRemaining" belongs to the stocks on the
    // settings page, every other name here to the treatments page.
    const bool stocks = edit.startsWith("edtRemaining");
    stocks ? LoadRemaining(*frmMain->settingsPage(), frmMain->state())
           : LoadObrab(*frmMain->treatmentsPage(), frmMain->state());
    auto* target = frmMain->findChild<QLineEdit*>(edit);
    QVERIFY(target);
    target->setText(text);
    QCOMPARE(stocks ? SaveRemaining(*frmMain->settingsPage(), frmMain->state())
                    : SaveObrab(*frmMain->treatmentsPage(), frmMain->state()),
             false);
    // Exactly one box, with the exact conversion error, and no further report of the failed save.
    QCOMPARE(m_boxes, QStringList{error});
    QCOMPARE(target->text(), text); // the entry stays for the user to mend
    // No row was written, so a failed conversion sends nothing to the server.
    QCOMPARE(count("select count(*) from " + std::string(stocks ? "remaining" : "obrab") +
                   " where mo = " + std::to_string(mo)),
             0);
}

void OrgPagesTest::editLimitsAndKeys()
{
    // The edits are looked up by object name; a missing name gives a null pointer and the test
    // crashes at its first use.
    auto edit = [](const char* name) { return frmMain->findChild<LimitedEdit*>(QString::fromUtf8(name)); };
    // Typing limits: seven characters for a stock, four for an object count, ten for an amount.
    QCOMPARE(edit("edtRemainingIGMO")->typingLimit(), 7);
    QCOMPARE(edit("edtObrabAkarKolOb")->typingLimit(), 4);
    QCOMPARE(edit("edtObrabDeraPlan")->typingLimit(), 10);
    QCOMPARE(edit("edtObrabDeraSumma")->typingLimit(), 10);
    struct Typed {
        const char* edit;
        QString keys;
        QString result;
    };
    // In the cases below "б" and "ю" act as separators where one is allowed: "3б141" gives "3,14",
    // with "б" turned into "," and the third decimal dropped; in "-12.5ю7" the "ю" after the first
    // separator is dropped.
    const Typed cases[] = {
        {"edtRemainingIGMO", "12-,.б5", "125"},       // no minus, no separator in a stock
        {"edtObrabAkarKolOb", "-7,3", "73"},          // nor in an object count
        {"edtObrabAkarPlan", "-12.5ю7", "12,57"},     // "." becomes ","; a second one is dropped
        {"edtObrabDeraSumma", "3б141", "3,14"},       // two decimals at most
        {"edtRemainingANAO", "123456789", "1234567"}, // seven characters
    };
    for (const Typed& typed : cases) {
        QLineEdit* target = edit(typed.edit);
        target->clear();
        TypeText(target, typed.keys);
        QCOMPARE(target->text(), typed.result);
    }
    // A longer figure the program showed takes no further digit, and stays shorter
    // once the user has shortened it.
    QLineEdit* stock = edit("edtRemainingIGMO");
    // setText goes round the typing limit, as the program's own loading does, so the stock edit
    // holds eight digits.
    stock->setText(QStringLiteral("12345678"));
    TypeAfterText(stock, QStringLiteral("9"));
    QCOMPARE(stock->text(), QStringLiteral("12345678"));
    // One Backspace leaves "1234567", seven characters, which already fills the limit, so the
    // typed "9" is still refused.
    PressKey(stock, Qt::Key_Backspace);
    TypeAfterText(stock, QStringLiteral("9"));
    QCOMPARE(stock->text(), QStringLiteral("1234567"));
}

void OrgPagesTest::failedReadIsNoEmptyRow()
{
    // Client stays on the failing server to the end, so the counts below are asked of that server
    // too.
    useServer(*m_failing);
    CurrentMO = 220;
    ModalDriver driver;
    // Four boxes are expected in the order of the four calls below: a failed read when each page
    // opens, and a refused save of each page after it.
    driver.then(PressEsc()); // opening the stocks
    driver.then(PressEsc()); // saving them
    driver.then(PressEsc()); // opening the treatments
    driver.then(PressEsc()); // saving them
    LoadRemaining(*frmMain->settingsPage(), frmMain->state());
    // A save after a failed read returns false and sends nothing, so the failed read cannot be
    // mistaken for an empty row and overwrite stored figures with zeros.
    QCOMPARE(SaveRemaining(*frmMain->settingsPage(), frmMain->state()), false);
    LoadObrab(*frmMain->treatmentsPage(), frmMain->state());
    QCOMPARE(SaveObrab(*frmMain->treatmentsPage(), frmMain->state()), false);
    QTRY_COMPARE(driver.stepsLeft(), std::size_t{0});
    QCOMPARE(driver.unexpected(), 0);
    const QStringList starts{"Не удалось прочитать наличие противоклещевых средств.\n",
                             "Наличие противоклещевых средств не сохранено: не удалось прочитать",
                             "Не удалось прочитать данные об обработках.\n",
                             "Данные об обработках не сохранены: не удалось прочитать"};
    for (int i = 0; i < 4; ++i) {
        const QString& text = driver.seen()[static_cast<std::size_t>(i)].errorText;
        QVERIFY2(text.startsWith(starts[i]), qPrintable(text));
        // Every one of the four texts carries the server's answer, containing "400".
        QVERIFY2(text.contains(QStringLiteral("400")), qPrintable(text));
    }
    // Both tables stay empty, so neither failed read led to a zero row being stored.
    QCOMPARE(count("select count(*) from remaining"), 0);
    QCOMPARE(count("select count(*) from obrab"), 0);
}

void OrgPagesTest::refusedWriteKeepsThePageOpen()
{
    // Reads on this server succeed and writes are refused, so each page loads and only the two
    // saves fail.
    useServer(*m_refusing);
    CurrentMO = 230;
    ModalDriver driver;
    driver.then(PressEsc());
    driver.then(PressEsc());
    LoadRemaining(*frmMain->settingsPage(), frmMain->state());
    settings()->remainingEdits()[2]->setText("77");
    QCOMPARE(SaveRemaining(*frmMain->settingsPage(), frmMain->state()), false);
    LoadObrab(*frmMain->treatmentsPage(), frmMain->state());
    treatments()->akar().plan->setText("5,5");
    QCOMPARE(SaveObrab(*frmMain->treatmentsPage(), frmMain->state()), false);
    QTRY_COMPARE(driver.stepsLeft(), std::size_t{0});
    QCOMPARE(driver.unexpected(), 0);
    QVERIFY2(driver.seen()[0].errorText.startsWith("Наличие противоклещевых средств не сохранено.\n"),
             qPrintable(driver.seen()[0].errorText));
    QVERIFY2(driver.seen()[1].errorText.startsWith("Данные об обработках не сохранены.\n"),
             qPrintable(driver.seen()[1].errorText));
    // After a refused save the pages keep what was typed, so the user can try again.
    QCOMPARE(settings()->remainingEdits()[2]->text(), QStringLiteral("77"));
    QCOMPARE(treatments()->akar().plan->text(), QStringLiteral("5,5"));
}

void OrgPagesTest::endedSessionIsRenewedAndTheSaveRepeated()
{
    // A relay sits between Client and the first server, so the server can be replaced without
    // Client's address changing.
    auto first = std::make_unique<DevServer>(std::vector<std::string>{"--seed", "none"});
    trimelon::testing::StallingRelay relay(first->port());
    ServerAddress = "127.0.0.1";
    ServerPort = relay.portText();
    Client = std::make_unique<TSQLHttpClient>(ServerAddress, ServerPort, *Model);
    QVERIFY(Client->SetUser("ДЗО", "DZO1"));
    CurrentMO = 0; // the account's own, as the new login sets it again
    LoadRemaining(*frmMain->settingsPage(), frmMain->state());
    settings()->remainingEdits()[1]->setText("15");
    // The first server is stopped and a fresh one takes its place behind the relay; Client's
    // session exists only on the stopped server.
    first.reset(); // a server started anew knows no session of the old one
    DevServer second(std::vector<std::string>{"--seed", "none"});
    relay.setTarget(second.port());

    ModalDriver driver;
    // Enter closes the box reporting the ended session; the driver then fills the login window
    // that follows with the account's name in lower case.
    driver.then(PressEnter());
    driver.then(LogIn(QStringLiteral("дзо"), QStringLiteral("dzo1")));
    // The save that met the ended session stores nothing and returns false, even though the new
    // login succeeded.
    QCOMPARE(SaveRemaining(*frmMain->settingsPage(), frmMain->state()),
             false); // nothing stored; the page keeps the entry
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(driver.seen().size(), std::size_t{2});
    QVERIFY2(driver.seen()[0].errorText.contains(QStringLiteral("Сеанс работы с сервером завершён")),
             qPrintable(driver.seen()[0].errorText));
    QCOMPARE(driver.seen()[1].mode, msgtLogin);
    QCOMPARE(settings()->remainingEdits()[1]->text(), QStringLiteral("15"));
    // After the new login the same save succeeds, storing 15 as IGAO for organisation 0 on the
    // second server.
    QVERIFY(SaveRemaining(*frmMain->settingsPage(), frmMain->state())); // repeated after the new login
    QCOMPARE(count("select count(*) from remaining where mo = 0 and IGAO = 15"), 1);
}

// --- administrative commands ------------------------------------------------------------

namespace {

// Builds a driver step that types a password into the message window's password field and confirms
// it with Return.
ModalDriver::Step TypeAdminPassword(const QString& password)
{
    return [password](TfrmMessage* window) {
        TypeText(window->edtPassword, password);
        PressKey(window->edtPassword, Qt::Key_Return);
    };
}

} // namespace

void OrgPagesTest::regionCleanupRunsInItsOwnAdminSession()
{
    // one case per old text, and one whose region is none of them
    std::vector<std::int64_t> ids;
    // One case is added for each entry of RegionRenames, each with the entry's old region text;
    // the ids keep the entries' order so each case can be matched with its new text.
    for (const RegionRename& rename : RegionRenames) {
        TSQLRecs rec;
        rec.MO = 300;
        rec.UkusRegion = std::string(rename.oldText);
        ids.push_back(Client->Add(rec));
        QVERIFY(ids.back() != 0);
    }
    // A case whose region matches no old text must come through the cleanup unchanged.
    TSQLRecs other;
    other.MO = 300;
    other.UkusRegion = "ВЕДРИНСКАЯ ОБЛАСТЬ, СТАРОГОРСКИЙ РАЙОН";
    QVERIFY(Client->Add(other) != 0);
    // The supervisor's session id is kept, to check that the command ran in a session of its own.
    const std::uint32_t supervisorSession = Client->SessionID();

    ModalDriver driver;
    driver.then(TypeAdminPassword(QString::fromUtf8(AdminPassword)));
    // The cleanup asks for the administrator's password in one login window; the step queued
    // before it answers that window.
    btnUpdateRZClick();
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(driver.seen().size(), std::size_t{1});
    QCOMPARE(driver.seen()[0].mode, msgtLogin);
    // The login window offers the name "Admin" already filled in, so the test types only the
    // password.
    QCOMPARE(driver.seen()[0].login, QStringLiteral("Admin"));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        TSQLRecs stored;
        QVERIFY(Client->Retrieve(ids[i], stored));
        // newText is a string view, so its data and size are given to fromUtf8 together.
        QCOMPARE(QString::fromStdString(stored.UkusRegion),
                 QString::fromUtf8(RegionRenames[i].newText.data(),
                                   static_cast<int>(RegionRenames[i].newText.size())));
    }
    QCOMPARE(count("select count(*) from recs where UkusRegion = 'ВЕДРИНСКАЯ ОБЛАСТЬ, СТАРОГОРСКИЙ РАЙОН'"),
             1);
    // the supervisor's session is the one it was, under its own name
    QCOMPARE(Client->SessionID(), supervisorSession);
    QCOMPARE(QString::fromStdString(Client->SessionUser()), QStringLiteral("ДЗО"));
    // a second run finds nothing left to change
    driver.then(TypeAdminPassword(QString::fromUtf8(AdminPassword)));
    btnUpdateRZClick();
    QCOMPARE(count("select count(*) from recs where mo = 300 and UkusRegion = 'ВЕДРИНСКАЯ ОБЛАСТЬ'"), 15);
}

void OrgPagesTest::refusedOrCancelledAdminLoginRunsNothing()
{
    TSQLRecs rec;
    rec.MO = 310;
    rec.UkusRegion = "ВЕД. ОБЛ.";
    const std::int64_t id = Client->Add(rec);
    QVERIFY(id != 0);
    const std::uint32_t supervisorSession = Client->SessionID();
    ModalDriver driver;
    bool shook = false;
    // A wrong password keeps the login window open with no modal result; the step records that,
    // then cancels with Escape. The check runs right after Return because the login finishes
    // before PressKey returns.
    driver.then([&shook](TfrmMessage* window) {
        TypeText(window->edtPassword, QStringLiteral("KVARTEL")); // the case matters
        PressKey(window->edtPassword, Qt::Key_Return);
        shook = window->isVisible() && window->ModalResult() == 0; // the login is synchronous
        PressKey(window->edtPassword, Qt::Key_Escape);
    });
    // Both commands are cancelled: the cleanup after the wrong password, the user addition at once
    // with Escape.
    btnUpdateRZClick();
    driver.then(PressEsc());
    btnAddUserClick();
    QCOMPARE(driver.unexpected(), 0);
    QVERIFY(shook);
    TSQLRecs stored;
    QVERIFY(Client->Retrieve(id, stored));
    // The case keeps its old region text, so no command ran, and Client keeps the supervisor's
    // session.
    QCOMPARE(QString::fromStdString(stored.UkusRegion), QStringLiteral("ВЕД. ОБЛ."));
    QCOMPARE(Client->SessionID(), supervisorSession);
    // after a cancel the login page upper-cases again, as the supervisors' login wants
    TypeText(frmMessage->edtLogin, QStringLiteral("дзо"));
    QCOMPARE(frmMessage->edtLogin->text(), QStringLiteral("ДЗО"));
}

void OrgPagesTest::adminLoginWithoutAnswerIsReported()
{
    const std::uint32_t supervisorSession = Client->SessionID();
    const std::string port = ServerPort;
    // Only ServerPort is changed; the Client already built keeps its own connection, while the
    // administrator session opened from the globals meets a closed port.
    ServerPort = std::to_string(trimelon::testing::ClosedLoopbackPort()); // where the admin session goes
    ModalDriver driver;
    driver.then(TypeAdminPassword(QString::fromUtf8(AdminPassword)));
    // The second step closes the error box reporting the failed administrator login.
    driver.then(PressEsc());
    bool ran = false;
    QCOMPARE(RunAdminCommand([&ran](TSQLHttpClient&) { ran = true; }), false);
    // The port is restored right after the call, before any check that could end the test early
    // and leave it wrong.
    ServerPort = port;
    QCOMPARE(driver.unexpected(), 0);
    // The command's body never ran, because the administrator login did not succeed.
    QVERIFY(!ran);
    QCOMPARE(driver.seen().size(), std::size_t{2});
    QCOMPARE(driver.seen()[1].title, QStringLiteral("Ошибка!"));
    QVERIFY2(driver.seen()[1].errorText.startsWith(QStringLiteral("Вход администратора не выполнен.\n")),
             qPrintable(driver.seen()[1].errorText));
    QCOMPARE(Client->SessionID(), supervisorSession);
}

void OrgPagesTest::adminButtonsAreHidden()
{
    // The three administrative buttons are hidden on the settings page but keep a fixed size of
    // 257 by 49.
    for (QPushButton* button :
         {settings()->btnUpdateRZ(), settings()->btnAddUser(), settings()->btnWorkMarking()}) {
        QVERIFY(button->isHidden());
        QCOMPARE(button->size(), QSize(257, 49));
    }
    QCOMPARE(settings()->btnUpdateRZ()->text(), QStringLiteral("Изменить место укуса"));
    QCOMPARE(settings()->btnAddUser()->text(), QStringLiteral("Добавить пользователя"));
    QCOMPARE(settings()->btnWorkMarking()->text(), QStringLiteral("Обновить работы"));
}

// --- the pages opened and saved through page switching ------------------------------------

void OrgPagesTest::pagesOpenedByMode_data()
{
    // Each mode passed to ClientControl opens one page; only settings (3) and treatments (10)
    // enable the save button in the title bar.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("withSave");
    QTest::newRow("3 settings") << 3 << "tsSetting"
                                << "Настройки" << true;
    QTest::newRow("4 about") << 4 << "tsAbout"
                             << "О программе" << false;
    QTest::newRow("5 statistics") << 5 << "tsStatistics"
                                  << "Статистика" << false;
    QTest::newRow("6 help") << 6 << "tsHelp"
                            << "Помощь по программе" << false;
    QTest::newRow("8 export") << 8 << "tsExport"
                              << "Экспорт" << false;
    QTest::newRow("9 work") << 9 << "tsWork"
                            << "Сведения о работе" << false;
    QTest::newRow("10 treatments") << 10 << "tsObrab"
                                   << "Обработки" << true;
}

void OrgPagesTest::pagesOpenedByMode()
{
    QFETCH(int, mode);
    QFETCH(QString, page);
    QFETCH(QString, header);
    QFETCH(bool, withSave);
    // Each mode uses its own organisation, so the stocks or treatments a page loads are never
    // stored ones.
    CurrentMO = 400 + mode;
    ClientControl(static_cast<std::uint8_t>(mode));
    QCOMPARE(frmMain->state().CurrentMode, mode);
    PageControl* pages = frmMain->pcMain();
    QCOMPARE(pages->activePage()->objectName(), page);
    QVERIFY(pages->tabVisible(pages->activePage()));
    // Whichever page a mode opens, the list page's tab is hidden.
    QVERIFY(!pages->tabVisible(frmMain->page(Page::List)));
    QCOMPARE(frmMain->lblInfo()->text(), header);
    QCOMPARE(frmMain->pnlTitle()->btnSave()->isEnabled(), withSave);
    if (mode == 9)
        QVERIFY(TSQLTableToGrid::From(work()->dgWork())); // the work list was loaded
    // Opening settings loads the stocks and opening treatments loads the treatments, so the first
    // edit of each shows "0" for an organisation without a row.
    if (mode == 3 || mode == 10)
        QCOMPARE(frmMain->findChild<QLineEdit*>(mode == 3 ? "edtRemainingIGMO" : "edtObrabAkarPlan")->text(),
                 QStringLiteral("0"));
    // a mode above 10 is kept and changes nothing else
    ClientControl(11);
    QCOMPARE(frmMain->state().CurrentMode, 11);
    QCOMPARE(pages->activePage()->objectName(), page);
    QCOMPARE(frmMain->lblInfo()->text(), header);
}

void OrgPagesTest::savingSettingsStoresYearAndStocksThenCloses()
{
    CurrentMO = 410;
    ClientControl(3);
    // Index 0 of the year box is "Все года", which is stored as 0; the option is read back with a
    // default of -1, so a missing option could not pass as "0".
    settings()->cbbCurrentYear()->setCurrentIndex(0); // "Все года" stores 0
    settings()->remainingEdits()[0]->setText("42");
    // A successful save stores the year and the stocks, hides the settings tab and shows the list
    // page.
    ClientSave();
    QCOMPARE(OptionValueToText(GetMOOption("CurrentYear", std::int64_t{-1})), std::string("0"));
    QCOMPARE(count("select count(*) from remaining where mo = 410 and IGMO = 42"), 1);
    QVERIFY(!frmMain->pcMain()->tabVisible(settings()));
    QCOMPARE(frmMain->pcMain()->activePage(), frmMain->page(Page::List));

    ClientControl(3);
    settings()->cbbCurrentYear()->setCurrentText("2021");
    ClientSave();
    // Opening settings again shows the stored year and the stored stocks rather than the values
    // left in the page.
    ClientControl(3); // opened again: the stored year
    QCOMPARE(settings()->cbbCurrentYear()->currentText(), QStringLiteral("2021"));
    QCOMPARE(settings()->remainingEdits()[0]->text(), QStringLiteral("42"));
}

void OrgPagesTest::failedSaveKeepsThePageOpen_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("edit");
    QTest::newRow("settings") << 3 << "edtRemainingANMO";
    QTest::newRow("treatments") << 10 << "edtObrabDeraNeOb";
}

void OrgPagesTest::failedSaveKeepsThePageOpen()
{
    QFETCH(int, mode);
    QFETCH(QString, edit);
    // Each mode uses its own organisation, opened with no stored row.
    CurrentMO = 420 + mode;
    ClientControl(static_cast<std::uint8_t>(mode));
    QWidget* page = frmMain->pcMain()->activePage();
    // Emptying one edit makes its conversion fail on save, which gives exactly one box.
    frmMain->findChild<QLineEdit*>(edit)->clear();
    ClientSave();
    QCOMPARE(m_boxes.size(), 1);
    // A failed save keeps the same page open with its tab visible and the save button enabled.
    QCOMPARE(frmMain->pcMain()->activePage(), page);
    QVERIFY(frmMain->pcMain()->tabVisible(page));
    QVERIFY(frmMain->pnlTitle()->btnSave()->isEnabled());
}

void OrgPagesTest::savingOtherModesDoesNothing()
{
    CurrentMO = 430;
    // Saving in modes without a save on their page leaves the page active and writes no stocks or
    // treatments for the organisation.
    for (std::uint8_t mode : {4, 5, 6, 8, 9}) {
        ClientControl(mode);
        QWidget* page = frmMain->pcMain()->activePage();
        ClientSave();
        QCOMPARE(frmMain->pcMain()->activePage(), page);
    }
    QCOMPARE(count("select count(*) from remaining where mo = 430"), 0);
    QCOMPARE(count("select count(*) from obrab where mo = 430"), 0);
}

// Expands to the test's main function, which runs OrgPagesTest; the included moc file holds the
// code that Q_OBJECT needs.
TRIMELON_QTEST_MAIN(OrgPagesTest)
#include "org_pages_test.moc"
