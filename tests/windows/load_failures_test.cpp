// What the main window reads after login and its pages need: the case form's value
// lists and the reporting year. A read that fails is not taken for an empty list
// or the first year: nothing is said at login, and the page that needs what was
// not read says so when it opens, with the reason, and offers to read it again.
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/server_options.h"
#include "tests/support/dev_server.h"
#include "tests/support/fault_relay.h"
#include "window_driver.h"
#include "windows/main/main_window.h"
#include "windows/main/page_switching.h"
#include "windows/main/panel_header.h"
#include "windows/pages/case_form_pages.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/load_failure.h"
#include "windows/pages/settings_page.h"
#include "windows/pages/work_page.h"

using trimelon::testing::DevServer;
using trimelon::testing::FaultRelay;

namespace {

// The year the organisations of the tests have stored: the index of "2021".
constexpr std::int64_t StoredYear = 7;
std::int32_t TestMO = 800;

QString Refused() { return QStringLiteral("Сервер ответил: 500 Internal Server Error."); }

} // namespace

class LoadFailuresTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void toldWhereNeeded_data();
    void toldWhereNeeded();
    void failedReadKeepsWhatWasShown();

private:
    std::unique_ptr<DevServer> m_server;
    std::unique_ptr<FaultRelay> m_relay;
    std::unique_ptr<ModalDriver> m_driver;
    QTemporaryDir m_home;
};

void LoadFailuresTest::initTestCase()
{
    QVERIFY(UseScratchHome(m_home));
    m_server = std::make_unique<DevServer>(
        std::vector<std::string>{"--seed", "demo", "--orgs", "3", "--cases", "60"});
    QVERIFY(ConnectAsSupervisor(m_home, *m_server));
    m_relay = std::make_unique<FaultRelay>(m_server->port());
}

void LoadFailuresTest::cleanupTestCase()
{
    FinalizeUnits();
    m_relay.reset();
    m_server.reset();
}

void LoadFailuresTest::init()
{
    m_relay->clearFaults();
    Client = RelayClient(m_relay->port());
    QVERIFY(Client->SetUser("ДЗО", "DZO1"));
    CurrentMO = ++TestMO;
    QVERIFY(SetOption("CurrentYear", StoredYear, CurrentMO));
    m_driver = std::make_unique<ModalDriver>();
}

void LoadFailuresTest::cleanup()
{
    m_driver.reset();
    CloseMainWindow();
    m_relay->clearFaults();
}

void LoadFailuresTest::toldWhereNeeded_data()
{
    using Open = std::function<void()>;
    using Read = std::function<bool()>; // what the page needs is shown
    QTest::addColumn<QString>("query"); // the read that fails, as the relay matches its SQL
    QTest::addColumn<Open>("open");
    QTest::addColumn<Read>("read");
    QTest::addColumn<QString>("notRead");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("readsOnOpening"); // the page reads it anew each time it opens

    const Open caseForm = [] { ClientControl(0); };
    auto listRead = [](QComboBox* (CasePlacePage::*combo)() const) {
        return Read([combo] { return (frmMain->casePlacePage()->*combo)()->count() > 0; });
    };
    const Read yearRead = [] {
        return frmMain->settingsPage()->cbbCurrentYear()->currentIndex() == StoredYear;
    };
    QTest::newRow("bite places, case form")
        << "FROM MestoUkusa" << caseForm << listRead(&CasePlacePage::cbbMestoUkusa) << FormListsNotRead
        << FormListsQuestion << false;
    QTest::newRow("surnames, case form")
        << "trim\\(Fam\\)" << caseForm
        << Read([] { return frmMain->casePatientPage()->cbbFam()->count() > 0; }) << FormListsNotRead
        << FormListsQuestion << false;
    QTest::newRow("bite areas, case form")
        << "trim\\(OblUkusa\\)" << caseForm << listRead(&CasePlacePage::cbbOblUkusa) << FormListsNotRead
        << FormListsQuestion << false;
    QTest::newRow("year, settings page") << "FROM Options WHERE" << Open([] { ClientControl(3); }) << yearRead
                                         << YearNotRead << YearQuestion << true;
    QTest::newRow("year, case list") << "FROM Options WHERE"
                                     << Open([] { frmMain->caseListPage()->LoadList(); }) << yearRead
                                     << YearNotRead << YearQuestion << false;
    QTest::newRow("year, work list") << "FROM Options WHERE" << Open([] { ClientControl(9); }) << yearRead
                                     << YearNotRead << YearQuestion << false;
}

void LoadFailuresTest::toldWhereNeeded()
{
    QFETCH(QString, query);
    QFETCH(std::function<void()>, open);
    QFETCH(std::function<bool()>, read);
    QFETCH(QString, notRead);
    QFETCH(QString, question);

    QFETCH(bool, readsOnOpening);

    m_relay->setFault("GET", "^/root$", FaultRelay::Fault::Answer500, query.toStdString());
    QVERIFY(OpenMainWindow());
    QCOMPARE(m_driver->seen().size(), std::size_t{0}); // nothing said at login
    QVERIFY(!read());

    // "Прочитать" while the server still refuses: asked again; "Закрыть": the page
    // opens without what it needs, and was told so.
    m_driver->then(PressEnter());
    m_driver->then(PressEsc());
    open();
    QCOMPARE(m_driver->seen().size(), std::size_t{2});
    for (const SeenMessage& asked : m_driver->seen()) {
        QCOMPARE(asked.mode, msgtButton);
        QCOMPARE(asked.title, QStringLiteral("Внимание"));
        QCOMPARE(asked.messageText, notRead + '\n' + Refused() + '\n' + question);
    }
    QVERIFY(!read());

    // Opened again with the server answering, it is read: after "Прочитать", or
    // by the page's own reading when it opens.
    m_relay->clearFaults();
    ClientCancelClick();
    if (!readsOnOpening)
        m_driver->then(PressEnter());
    open();
    const std::size_t asked = readsOnOpening ? 2 : 3;
    QCOMPARE(m_driver->seen().size(), asked);
    QVERIFY(read());
    ClientCancelClick();
    open();
    QCOMPARE(m_driver->seen().size(), asked);
    QCOMPARE(m_driver->unexpected(), 0);
}

void LoadFailuresTest::failedReadKeepsWhatWasShown()
{
    QVERIFY(OpenMainWindow());
    CasePlacePage* place = frmMain->casePlacePage();
    const int places = place->cbbMestoUkusa()->count();
    const int regions = place->cbbRegion()->count();
    QVERIFY(places > 0 && regions > 0);
    place->cbbRegion()->setEditText(QStringLiteral("НАБРАННЫЙ"));
    m_relay->setFault("GET", "^/root$", FaultRelay::Fault::Answer500, "trim\\(UkusRegion\\)");
    place->load();
    QCOMPARE(place->loadFailure(), Refused());
    QCOMPARE(place->cbbMestoUkusa()->count(), places);
    QCOMPARE(place->cbbRegion()->count(), regions);
    QCOMPARE(place->cbbRegion()->currentText(), QStringLiteral("НАБРАННЫЙ"));

    SettingsPage* settings = frmMain->settingsPage();
    QCOMPARE(settings->cbbCurrentYear()->currentIndex(), StoredYear);
    m_relay->setFault("GET", "^/root$", FaultRelay::Fault::Answer500, "FROM Options WHERE");
    settings->load();
    QCOMPARE(settings->loadFailure(), Refused());
    QCOMPARE(settings->cbbCurrentYear()->currentIndex(), StoredYear);
    QCOMPARE(frmMain->state().CurrentYearFailure, Refused());
    QCOMPARE(m_driver->seen().size(), std::size_t{0});
}

TRIMELON_QTEST_MAIN(LoadFailuresTest)
#include "load_failures_test.moc"
