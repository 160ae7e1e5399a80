// Every write of the pages against the development server behind a relay that
// refuses it (400, 403, 500), answers it with an HTML page, drops the connection
// after the server stored it or before the server saw it, or stalls: the message
// names the write and its reason (and says when the outcome is unknown), the page
// keeps what was typed, the server holds the write exactly when it reached it, and
// the write reached the relay exactly once. An add that would double when sent
// again (a case, a daily mark, a new stocks or treatments row) is read back when
// its outcome is unknown: the message says whether the server holds it.
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

#include "records/data_records.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/server_options.h"
#include "tests/support/dev_server.h"
#include "tests/support/fault_relay.h"
#include "window_driver.h"
#include "windows/dialogs/message_window.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/main/page_switching.h"
#include "windows/pages/admin_commands.h"
#include "windows/pages/admin_session.h"
#include "windows/pages/case_form.h"
#include "windows/pages/case_form_pages.h"
#include "windows/pages/case_list.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/settings_page.h"
#include "windows/pages/treatments_page.h"
#include "windows/pages/work_page.h"
#include "windows/platform/sql_table_grid.h"
#include "windows/widgets/page_control.h"

using trimelon::testing::DevServer;
using trimelon::testing::FaultRelay;
using Fault = FaultRelay::Fault;

namespace {

// One fault the relay applies to a write, and the message the test then expects.
struct FaultCase {
    const char* name;
    Fault fault;
    const char* reason; // the reason's start; %1 is the relay's port
    bool stored;        // the server holds the write afterwards
    bool unknown;       // the client cannot know whether it was stored
};

// A data row's fault column is an index into this array, so the order decides each row's name and
// case; e.g. index 6 is the stall.
const FaultCase FaultCases[] = {
    {"400", Fault::Answer400, "Сервер ответил: 400 Bad Request", false, false},
    {"403", Fault::Answer403, "Сервер ответил: 403 Forbidden", false, false},
    {"500", Fault::Answer500, "Сервер ответил: 500 Internal Server Error", false, false},
    {"html", Fault::Html, "Ответ сервера (127.0.0.1:%1) не удалось прочитать: ответ 200 (", false, true},
    {"answer lost after storing", Fault::CloseAfterForward,
     "Сервер не отвечает (127.0.0.1:%1): сервер закрыл соединение, не ответив", true, true},
    {"closed before the server saw it", Fault::CloseBeforeForward,
     "Сервер не отвечает (127.0.0.1:%1): сервер закрыл соединение, не ответив", false, true},
    {"stall", Fault::Stall, "Сервер не отвечает (127.0.0.1:%1): за 2 с получено меньше 1 КБ", false, true},
};

// Expected in the error text exactly when the outcome is unknown and no read-back settled it.
const QString UnknownLine = QStringLiteral("Изменение могло быть сохранено на сервере, а могло и нет");

// The organisation of each row: the rows' stocks, treatments, marks and options
// stay apart.
std::int32_t RowMO = 700;

// Converts a UTF-8 std::string for comparison with widget text.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Answers the password question the region clean-up asks before its write goes out.
ModalDriver::Step TypeAdminPassword()
{
    return [](TfrmMessage* window) {
        TypeText(window->edtPassword, QString::fromUtf8(AdminPassword));
        PressKey(window->edtPassword, Qt::Key_Return);
    };
}

} // namespace

// Checks each page write through FaultRelay against the development server, with one organisation
// per data row.
class WriteFaultsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once: sets up the scratch home, the server, the relay and the seams that every row
    // shares.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void everyWriteUnderEveryFault_data();
    void everyWriteUnderEveryFault();
    void addSavedAgainIsStoredOnce_data();
    void addSavedAgainIsStoredOnce();
    void lookUpFailsToo_data();
    void lookUpFailsToo();
    void addOfUnknownOutcomeSentAgainOnYes();

private:
    // One write: what it sends, how a page makes it, and what it left on the server.
    struct Write {
        // The HTTP method that, together with path, picks the requests the relay faults and
        // counts.
        const char* method;
        std::string path;              // pattern of the write's path
        QString refused;               // the message's first line
        QString unknown;               // ... when the outcome is unknown
        std::function<void()> arrange; // before the fault is set
        std::function<void()> act;     // the page's own way to write
        // Checks the page after the error when no read-back found the write stored.
        std::function<void()> checkPage;
        std::function<bool()> stored;      // the server holds the write
        ModalDriver::Step firstModal = {}; // a question the write asks before it goes out
        // An add read back when its outcome is unknown: the message's first line when
        // the read-back found it, what it looked for, and the page then.
        std::function<QString()> storedLine = {};
        // The word that names the write in the read-back's closing line.
        QString what = {};
        std::function<void()> checkStoredPage = {};
    };
    Write write(const QString& name);

    // Runs SQL through Client and returns the first column of the single row, or -1 when there is
    // no answer or another number of rows.
    std::int64_t count(const std::string& sql);
    std::int64_t addCase(const std::string& surname, const std::string& comment = {});
    void cursorOn(std::int64_t id);

    std::unique_ptr<DevServer> m_server;
    std::unique_ptr<FaultRelay> m_relay;
    // Replaces the admin session's client maker so that admin writes also pass through the relay.
    std::optional<ScopedSeam<std::unique_ptr<TSQLHttpClient>()>> m_adminClient;
    // Fixes the work page's clock so that each daily mark falls on the same day and hour.
    std::optional<ScopedSeam<QDateTime()>> m_clock;
    std::unique_ptr<ModalDriver> m_driver;
    QTemporaryDir m_home;
    // The id of the case the current write's arrange added, read by its checks.
    std::int64_t m_case = 0;
    // Makes the row's surname unique: with CurrentMO 701 the surname is "ЗАПИСЬ 701".
    QString m_tag;
};

// The scratch home comes first because ConnectAsSupervisor writes its config there. The seams are
// set only once the relay exists, since their functions read its port when called.
void WriteFaultsTest::initTestCase()
{
    QVERIFY(UseScratchHome(m_home));
    m_server = std::make_unique<DevServer>(std::vector<std::string>{"--seed", "none"});
    QVERIFY(ConnectAsSupervisor(m_home, *m_server));
    m_relay = std::make_unique<FaultRelay>(m_server->port());
    m_adminClient.emplace(AdminSession::clientSeam(), [this] { return RelayClient(m_relay->port()); });
    m_clock.emplace(WorkPage::clockSeam(), [] { return QDateTime(QDate(2025, 5, 14), QTime(8, 0)); });
}

void WriteFaultsTest::cleanupTestCase()
{
    // The seams are restored and the units finalized while the relay and the server still run.
    m_adminClient.reset();
    m_clock.reset();
    FinalizeUnits();
    m_relay.reset();
    m_server.reset();
}

void WriteFaultsTest::init()
{
    m_relay->clearFaults();
    // Each row gets a fresh client through the relay, so every data write of the pages is counted
    // and can be faulted.
    Client = RelayClient(m_relay->port());
    QVERIFY(Client->SetUser("ДЗО", "DZO1"));
    // Each row gets its own organisation (701, 702 and so on), so counts by mo see only that row's
    // rows.
    CurrentMO = ++RowMO;
    QVERIFY(OpenMainWindow());
    frmMain->state().CurrentMode = 0;
    // A new driver starts each row with no queued steps, no seen messages and a zero unexpected
    // count.
    m_driver = std::make_unique<ModalDriver>();
}

void WriteFaultsTest::cleanup()
{
    // The driver goes before the windows, so its timer cannot poll a window that is being deleted.
    m_driver.reset();
    CloseMainWindow();
    ListTable.reset();
    m_relay->clearFaults();
}

std::int64_t WriteFaultsTest::count(const std::string& sql)
{
    const std::unique_ptr<TSQLTable> table = Client->ExecuteList(sql);
    return table && table->RowCount() == 1 ? table->GetAsInteger(1, 0) : -1;
}

std::int64_t WriteFaultsTest::addCase(const std::string& surname, const std::string& comment)
{
    TSQLRecs record;
    record.Fam = surname;
    record.Comment = comment;
    record.UkusRegion = "СЕВЕРНЫЙ";
    // The case belongs to the row's organisation, so the page lists it.
    record.MO = CurrentMO;
    return Client->Add(record);
}

void WriteFaultsTest::cursorOn(std::int64_t id)
{
    // The list is reloaded so that a case added through Client appears before the cursor moves to
    // its grid row.
    frmMain->caseListPage()->LoadList();
    TSQLTableToGrid* adapter = TSQLTableToGrid::From(frmMain->caseListPage()->dgList());
    QVERIFY(adapter != nullptr);
    adapter->SetCurrentRow(adapter->GridRowFromID(id));
}

// Builds the Write for a name. Any name not matched below gives the region clean-up.
WriteFaultsTest::Write WriteFaultsTest::write(const QString& name)
{
    const std::string surname = "ЗАПИСЬ " + m_tag.toStdString();
    const std::string mo = std::to_string(CurrentMO);
    auto activePage = [] { return frmMain->pcMain()->activePage()->objectName(); };
    auto caseExists = [this] {
        return count("select count(*) from recs where id = " + std::to_string(m_case)) == 1;
    };
    // Delete and blob call share this same ClientControl call. Its question is answered by
    // firstModal.
    auto deleteCase = [] { ClientControl(2); };
    // Adds the case directly through Client and puts the list cursor on it. Run by arrange, before
    // any fault is set.
    auto caseUnderCursor = [this, surname] {
        m_case = addCase(surname);
        cursorOn(m_case);
    };

    if (name == "add")
        return {"POST",
                "^/root/Recs$",
                QStringLiteral("Ошибка при добавления записи"),
                QStringLiteral("Ошибка при добавления записи"),
                [] {},
                [surname] {
                    ClientControl(0);
                    frmMain->casePatientPage()->cbbFam()->setEditText(Q(surname));
                    frmMain->caseForm()->SaveRecord(true);
                },
                [activePage, surname] {
                    QCOMPARE(activePage(), QStringLiteral("tsDataPat"));
                    QCOMPARE(frmMain->casePatientPage()->cbbFam()->currentText(), Q(surname));
                    // A zero id means the form does not stand for a stored case.
                    QCOMPARE(FormCaseId(), std::int64_t{0});
                },
                [this, surname] {
                    // Two rows with the row's surname throw, so a doubled add fails the test
                    // instead of reading as stored.
                    const std::int64_t n = count("select count(*) from recs where Fam = '" + surname + "'");
                    if (n > 1)
                        throw std::runtime_error("the case was stored twice");
                    return n == 1;
                },
                {},
                [] { return QStringLiteral("Запись сохранена под номером %1.").arg(FormCaseId()); },
                QStringLiteral("запись"),
                [this, surname] {
                    // the form stands for the stored case: the list shows it, the form keeps it
                    QCOMPARE(frmMain->pcMain()->activePage()->objectName(), QStringLiteral("tsList"));
                    // With exactly one match, the count query returns that row's id, which must
                    // equal the form's.
                    QCOMPARE(count("select id from recs where Fam = '" + surname + "'"), FormCaseId());
                }};
    if (name == "change")
        return {"PUT",
                "^/root/Recs/\\d+$",
                QStringLiteral("Ошибка при изменении записи"),
                QStringLiteral("Ошибка при изменении записи"),
                caseUnderCursor,
                [] {
                    ClientControl(1);
                    frmMain->casePlacePage()->cbbOblUkusa()->setEditText(QStringLiteral("СПИНА"));
                    frmMain->caseForm()->SaveRecord(false);
                },
                [activePage] {
                    QCOMPARE(activePage(), QStringLiteral("tsDataPat"));
                    QCOMPARE(frmMain->casePlacePage()->cbbOblUkusa()->currentText(), QStringLiteral("СПИНА"));
                },
                [this] {
                    TSQLRecs stored;
                    // Reads the case back by id; it is stored only if the region field reached the
                    // server.
                    Client->Retrieve(m_case, stored);
                    return stored.OblUkusa == "СПИНА";
                }};
    if (name == "delete")
        return {"DELETE",
                "^/root/Recs/\\d+$",
                QStringLiteral("Ошибка при удалении записи"),
                QStringLiteral("Ошибка при удалении записи"),
                caseUnderCursor,
                deleteCase,
                [activePage] { QCOMPARE(activePage(), QStringLiteral("tsList")); },
                [caseExists] { return !caseExists(); },
                PressEnter()};
    // The pattern is not anchored at its start, so it matches the blob path under any record.
    if (name == "blob call")
        // A refused blob call leaves the case whole: the delete is not sent.
        return {"DELETE",
                "/blob$",
                QStringLiteral("Ошибка при удалении записи"),
                QStringLiteral("Ошибка при удалении записи"),
                caseUnderCursor,
                deleteCase,
                [this, activePage] {
                    QCOMPARE(activePage(), QStringLiteral("tsList"));
                    QCOMPARE(m_relay->count("DELETE", "^/root/Recs/" + std::to_string(m_case) + "$"), 0);
                },
                [caseExists] {
                    if (!caseExists())
                        throw std::runtime_error("the case was deleted after a failed blob call");
                    return false; // what the blob call did the server does not show
                },
                PressEnter()};
    // The mark is counted by the row's organisation, so only this row's mark is seen.
    if (name == "daily mark")
        return {"POST",
                "^/root/Work$",
                QStringLiteral("Отметка не поставлена."),
                QStringLiteral("Отметка: сервер не подтвердил, что она поставлена."),
                [] { ClientControl(9); },
                [] { frmMain->workPage()->btnMarkClick(); },
                [activePage] { QCOMPARE(activePage(), QStringLiteral("tsWork")); },
                [this, mo] { return count("select count(*) from work where mo = " + mo) == 1; },
                {},
                [] { return QStringLiteral("Отметка поставлена."); },
                QStringLiteral("отметку"),
                [activePage] { QCOMPARE(activePage(), QStringLiteral("tsWork")); }};
    if (name == "options")
        return {"PUT",
                "^/root/Options/\\d+$",
                QStringLiteral("Отчетный период не сохранён."),
                QStringLiteral("Отчетный период: сервер не подтвердил сохранение."),
                [] { ClientControl(3); }, // the year's row is made as the page opens
                [] {
                    // Index 2 is stored as the value '2', which stored() looks for.
                    frmMain->settingsPage()->cbbCurrentYear()->setCurrentIndex(2);
                    ClientSave();
                },
                [activePage] {
                    QCOMPARE(activePage(), QStringLiteral("tsSetting"));
                    QCOMPARE(frmMain->settingsPage()->cbbCurrentYear()->currentIndex(), 2);
                },
                [this, mo] {
                    return count("select count(*) from options where name = 'CurrentYear' and mo = " + mo +
                                 " and value = '2'") == 1;
                }};
    if (name == "stocks")
        return {"POST",
                "^/root/Remaining$",
                QStringLiteral("Наличие противоклещевых средств не сохранено."),
                QStringLiteral("Наличие противоклещевых средств: сервер не подтвердил сохранение."),
                [] { ClientControl(3); },
                [] {
                    // The 77 in the first stocks field is what stored() finds as igmo.
                    frmMain->settingsPage()->remainingEdits()[0]->setText(QStringLiteral("77"));
                    ClientSave();
                },
                [activePage] {
                    QCOMPARE(activePage(), QStringLiteral("tsSetting"));
                    QCOMPARE(frmMain->settingsPage()->remainingEdits()[0]->text(), QStringLiteral("77"));
                },
                [this, mo] {
                    return count("select count(*) from remaining where igmo = 77 and mo = " + mo) == 1;
                },
                {},
                [] { return QStringLiteral("Наличие противоклещевых средств сохранено."); },
                QStringLiteral("данные"),
                [] { QVERIFY(!frmMain->pcMain()->tabVisible(frmMain->page(Page::Setting))); }};
    if (name == "treatments")
        return {"POST",
                "^/root/Obrab$",
                QStringLiteral("Данные об обработках не сохранены."),
                QStringLiteral("Данные об обработках: сервер не подтвердил сохранение."),
                [] { ClientControl(10); },
                [] {
                    // Sets 55 as the plan; stored() only counts the organisation's treatments
                    // rows.
                    frmMain->treatmentsPage()->akar().plan->setText(QStringLiteral("55"));
                    ClientSave();
                },
                [activePage] {
                    QCOMPARE(activePage(), QStringLiteral("tsObrab"));
                    QCOMPARE(frmMain->treatmentsPage()->akar().plan->text(), QStringLiteral("55"));
                },
                [this, mo] { return count("select count(*) from obrab where mo = " + mo) == 1; },
                {},
                [] { return QStringLiteral("Данные об обработках сохранены."); },
                QStringLiteral("данные"),
                [] { QVERIFY(!frmMain->pcMain()->tabVisible(frmMain->page(Page::Obrab))); }};
    // the region clean-up: its first statement renames "П. ЛЕСОГОРСКИЙ"
    return {"POST",
            "^/root$",
            QStringLiteral("Места укуса исправлены не все: выполнено изменений 0 из 16."),
            QStringLiteral("Места укуса исправлены не все: выполнено изменений 0 из 16, сервер не подтвердил "
                           "следующее."),
            [this] {
                // Added directly through Client with the old region name, so the clean-up's first
                // rename has a row to change.
                TSQLRecs record;
                record.UkusRegion = "П. ЛЕСОГОРСКИЙ";
                m_case = Client->Add(record);
            },
            [] { btnUpdateRZClick(); },
            [] {},
            [this] {
                TSQLRecs stored;
                Client->Retrieve(m_case, stored);
                // Stored only if the rename reached this record.
                return stored.UkusRegion == "ЛЕСОГОРСКИЙ РАЙОН";
            },
            TypeAdminPassword()};
}

void WriteFaultsTest::everyWriteUnderEveryFault_data()
{
    // Rows name a write and a fault, e.g. "add, 400": 9 writes times 7 faults gives 63 rows.
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("fault");
    for (const char* name : {"add", "change", "delete", "blob call", "daily mark", "options", "stocks",
                             "treatments", "region clean-up"})
        for (int i = 0; i < static_cast<int>(std::size(FaultCases)); ++i)
            QTest::addRow("%s, %s", name, FaultCases[i].name) << QString::fromUtf8(name) << i;
}

void WriteFaultsTest::everyWriteUnderEveryFault()
{
    QFETCH(QString, write);
    QFETCH(int, fault);
    const FaultCase& c = FaultCases[fault];
    m_tag = QString::number(CurrentMO);
    const Write w = this->write(write);
    // Arrange runs before the count and the fault, so its own requests are neither counted nor
    // faulted.
    w.arrange();
    const int before = m_relay->count(w.method, w.path);
    // Only requests that match both the method and the path are faulted.
    m_relay->setFault(w.method, w.path, c.fault);
    // Queued before the error's answer, since the question shows first.
    if (w.firstModal)
        m_driver->then(w.firstModal);
    m_driver->then(PressEnter()); // the error
    w.act();
    // Cleared before any check, so reads through Client below reach the server unharmed.
    m_relay->clearFaults();

    // The write reached the relay exactly once: not retried and not skipped.
    QCOMPARE(m_relay->count(w.method, w.path) - before, 1);
    const std::vector<SeenMessage>& seen = m_driver->seen();
    QVERIFY(!seen.empty());
    const SeenMessage& error = seen.back();
    // Only add, daily mark, stocks and treatments have storedLine. For example, add under "answer
    // lost after storing" reads back and finds the case, so the title is "Внимание" and the first
    // line names the stored id. Add under "stall" reads back, finds nothing, and shows the refused
    // line under "Ошибка!".
    const bool readBack = c.unknown && w.storedLine;
    QCOMPARE(error.title, readBack && c.stored ? QStringLiteral("Внимание") : QStringLiteral("Ошибка!"));
    const QStringList lines = error.errorText.split('\n');
    QVERIFY2(lines.size() >= 2, qPrintable(error.errorText));
    if (readBack)
        QCOMPARE(lines[0], c.stored ? w.storedLine() : w.refused);
    else
        QCOMPARE(lines[0], c.unknown ? w.unknown : w.refused);
    const QString reason = QString::fromUtf8(c.reason).arg(m_relay->port());
    QVERIFY2(lines[1].startsWith(reason), qPrintable(error.errorText));
    // An HTML answer also gives its byte count and content type in the reason.
    if (c.fault == Fault::Html)
        QVERIFY2(lines[1].contains(QStringLiteral(" байт, text/html; charset=utf-8) не подтверждает запись")),
                 qPrintable(error.errorText));
    // A read-back settles the outcome: the message says what it found instead.
    QCOMPARE(error.errorText.contains(UnknownLine), c.unknown && !readBack);
    if (readBack)
        QCOMPARE(lines.last(),
                 QStringLiteral("Проверка %1 %2 на сервере.")
                     .arg(c.stored ? QStringLiteral("нашла") : QStringLiteral("не нашла"), w.what));
    // Every showing had a queued step.
    QCOMPARE(m_driver->unexpected(), 0);
    if (readBack && c.stored)
        w.checkStoredPage();
    else
        w.checkPage();
    // The blob call's stored() runs only for its throw, since it returns false whatever the server
    // did.
    if (write != QStringLiteral("blob call"))
        QCOMPARE(w.stored(), c.stored);
    else
        w.stored();
}

void WriteFaultsTest::addSavedAgainIsStoredOnce_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("faultKept"); // the relay goes on failing every add
    // The fault column holds a Fault value, not an index into FaultCases.
    QTest::newRow("answer lost after storing, every time")
        << static_cast<int>(Fault::CloseAfterForward) << true;
    QTest::newRow("closed before the server saw it, once")
        << static_cast<int>(Fault::CloseBeforeForward) << false;
    QTest::newRow("html, once") << static_cast<int>(Fault::Html) << false;
    QTest::newRow("stall, once") << static_cast<int>(Fault::Stall) << false;
}

void WriteFaultsTest::addSavedAgainIsStoredOnce()
{
    QFETCH(int, fault);
    QFETCH(bool, faultKept);
    m_tag = QString::number(CurrentMO);
    const Write w = write(QStringLiteral("add"));
    const int before = m_relay->count(w.method, w.path);
    m_relay->setFault(w.method, w.path, static_cast<Fault>(fault));
    // Only one answer is queued: the saves that follow are expected to show no message.
    m_driver->then(PressEnter()); // what the read-back found
    w.act();
    // Once the fault is cleared, the next save can store the add the first one lost.
    if (!faultKept)
        m_relay->clearFaults();
    for (int again = 0; again < 3; ++again)
        frmMain->caseForm()->SaveRecord(true); // "Сохранить" of the same form
    m_relay->clearFaults();
    QVERIFY(w.stored()); // once: stored() throws for a case stored twice
    QVERIFY(FormCaseId() != 0);
    // the add went out once more only when the first did not store it
    QCOMPARE(m_relay->count(w.method, w.path) - before, faultKept ? 1 : 2);
    QCOMPARE(m_driver->unexpected(), 0);
    QCOMPARE(m_driver->seen().size(), std::size_t{1});
}

void WriteFaultsTest::lookUpFailsToo_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("lookUp");    // the look-up's SQL, as the relay matches it
    QTest::addColumn<int>("lookUpsBefore"); // look-ups of the same SQL before the write
    QTest::newRow("add") << "add"
                         << "ORDER BY ID DESC LIMIT 1$" << 0;
    QTest::newRow("daily mark") << "daily mark"
                                << "FROM Work WHERE" << 1;
    QTest::newRow("stocks") << "stocks"
                            << "FROM Remaining WHERE" << 1;
    QTest::newRow("treatments") << "treatments"
                                << "FROM Obrab WHERE" << 1;
}

void WriteFaultsTest::lookUpFailsToo()
{
    QFETCH(QString, write);
    QFETCH(QString, lookUp);
    QFETCH(int, lookUpsBefore);
    m_tag = QString::number(CurrentMO);
    const Write w = this->write(write);
    w.arrange();
    // The write reaches the server but its answer is lost, so the outcome is unknown while
    // stored() is true.
    m_relay->setFault(w.method, w.path, Fault::CloseAfterForward);
    // The look-up fault takes the SQL pattern and lookUpsBefore, the matching look-ups made before
    // the write, so that the read-back after the write is the one that gets 500.
    m_relay->setFault("GET", "^/root$", Fault::Answer500, lookUp.toStdString(), lookUpsBefore);
    m_driver->then(PressEnter());
    w.act();
    m_relay->clearFaults();

    QCOMPARE(m_driver->seen().size(), std::size_t{1});
    const SeenMessage& error = m_driver->seen().back();
    QCOMPARE(error.title, QStringLiteral("Ошибка!"));
    const QStringList lines = error.errorText.split('\n');
    QCOMPARE(lines.value(0), w.unknown);
    QVERIFY2(error.errorText.contains(UnknownLine), qPrintable(error.errorText));
    // The last two lines say that the check failed and give the server's answer.
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList{QStringLiteral("Проверить это на сервере не удалось."),
                          QStringLiteral("Сервер ответил: 500 Internal Server Error.")}));
    w.checkPage();
    QVERIFY(w.stored()); // the add reached the server

    // Again: the organisation's rows and the mark are looked up before they are
    // written, so the stored one is changed; the case form asks first.
    const int adds = m_relay->count(w.method, w.path);
    // For an add, the form asks before sending again; Esc answers the question and nothing goes
    // out.
    if (write == QStringLiteral("add")) {
        m_driver->then(PressEsc());
        frmMain->caseForm()->SaveRecord(true);
        QCOMPARE(m_driver->seen().back().mode, msgtButton);
        QVERIFY2(m_driver->seen().back().messageText.startsWith(
                     QStringLiteral("Неизвестно, сохранена ли запись при прошлом нажатии «Сохранить»")),
                 qPrintable(m_driver->seen().back().messageText));
        QCOMPARE(m_relay->count(w.method, w.path), adds); // "Закрыть": nothing sent
    } else {
        // The other writes look their row up first and find it, so there is no new POST and no new
        // message.
        w.act();
        QCOMPARE(m_relay->count(w.method, w.path), adds);
        QCOMPARE(m_driver->seen().size(), std::size_t{1});
    }
    // Still stored exactly once: for the add, a second copy would throw.
    QVERIFY(w.stored());
    QCOMPARE(m_driver->unexpected(), 0);
}

// The add never reaches the server and the read-back fails, so the form has no id and the next
// save asks whether to send again.
void WriteFaultsTest::addOfUnknownOutcomeSentAgainOnYes()
{
    m_tag = QString::number(CurrentMO);
    const Write w = write(QStringLiteral("add"));
    const int before = m_relay->count(w.method, w.path);
    m_relay->setFault(w.method, w.path, Fault::CloseBeforeForward);
    m_relay->setFault("GET", "^/root$", Fault::Answer500, "ORDER BY ID DESC LIMIT 1$");
    m_driver->then(PressEnter()); // the outcome is unknown
    w.act();
    m_relay->clearFaults();
    QCOMPARE(FormCaseId(), std::int64_t{0});
    // Enter picks "Отправить", so the add goes out a second time and is stored.
    m_driver->then(PressEnter()); // "Отправить"
    frmMain->caseForm()->SaveRecord(true);
    QCOMPARE(m_relay->count(w.method, w.path) - before, 2);
    QVERIFY(w.stored());
    QVERIFY(FormCaseId() != 0);
    // The form now stands for the stored case: no more questions, a change.
    frmMain->caseForm()->SaveRecord(true);
    // Now that the form has an id, saving sends no add and shows no message: still 2 adds and 2
    // messages.
    QCOMPARE(m_relay->count(w.method, w.path) - before, 2);
    QCOMPARE(m_driver->seen().size(), std::size_t{2});
    QCOMPARE(m_driver->unexpected(), 0);
}

// Runs this test class through the project's main.
TRIMELON_QTEST_MAIN(WriteFaultsTest)
#include "write_faults_test.moc"
