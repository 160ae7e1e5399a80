// What the user sees when a report or an export fails, through the report buttons
// of the main window, against the development server behind a loopback relay:
// - a server started anew (its sessions gone): every report and export says that
//   the session has ended, shows the login page again, and works after the login;
//   closing that login page ends the program; a page's own call that finds the
//   session ended is renewed the same way;
// - a query the server refuses: the report and the reason named, nothing opened,
//   an earlier workbook of the day intact;
// - a server that stops answering or sends a trickle: the report fails with the
//   message and the window takes input again;
// - a template that cannot be used and an export folder where nothing can be
//   saved: the whole reason readable in the message window.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/program_folders.h"
#include "server_link/session_auth.h"
#include "tests/support/dev_server.h"
#include "tests/support/stalling_relay.h"
#include "window_driver.h"
#include "windows/dialogs/session_renewal.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/main/startup.h"
#include "windows/pages/export_page.h"
#include "windows/pages/statistics_page.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/workbook_opener.h"
#include "windows/widgets/day_edit.h"
#include "windows/widgets/message_text.h"
#include "windows/widgets/page_control.h"
#include "windows/widgets/period_frame.h"

using trimelon::testing::DevServer;
using trimelon::testing::StallingRelay;

namespace {

// Arguments for every server start. startServer appends the failing-query options of
// refusedQueryNamesTheReportAndTheReason after them.
const std::vector<std::string> DemoArgs{"--seed", "demo", "--orgs", "5", "--cases", "200"};

// chattr +i / -i; false when the file system or the process cannot.
bool setImmutable(const QString& folder, bool on)
{
    // Anything but a normal exit with code 0 within 10 s counts as failure, which includes a
    // missing chattr. The caller then skips the case instead of failing it.
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {on ? QStringLiteral("+i") : QStringLiteral("-i"), folder});
    return chattr.waitForFinished(10000) && chattr.exitStatus() == QProcess::NormalExit &&
           chattr.exitCode() == 0;
}

// Uses the system date in the day.month.year form of exportPath's file names. The fixed DayClock
// of initTestCase plays no part here.
QString today() { return QDate::currentDate().toString("dd.MM.yyyy"); }

// Notes whether the message window shows its whole text, then presses Enter.
ModalDriver::Step NoteReadableThenEnter(bool& readable)
{
    // The step captures readable by reference, so the caller's bool must outlive the driver. The
    // text is judged before Enter closes the window.
    return [&readable](TfrmMessage* window) {
        readable = WholeTextReadable(window->lblError);
        PressKey(window, Qt::Key_Return);
    };
}

} // namespace

// All cases share one server behind one relay, and the client's config names the relay's port.
// Because of this, a restarted server is reached through the same address. Each case opens a
// freshly logged-in main window in init.
class ReportFailureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void lostSessionIsRenewedThenTheReportWorks_data();
    void lostSessionIsRenewedThenTheReportWorks();
    void closingTheLoginAfterALostSessionEndsTheProgram();
    void renewingAsTheOtherSupervisorPreparesItsPages();
    void lostSessionFoundByAPageCallIsRenewed();
    void refusedQueryNamesTheReportAndTheReason_data();
    void refusedQueryNamesTheReportAndTheReason();
    void stalledServerFailsAndTheWindowTakesInputAgain_data();
    void stalledServerFailsAndTheWindowTakesInputAgain();
    void unusableTemplateOrFolderIsShownWhole_data();
    void unusableTemplateOrFolderIsShownWhole();

private:
    void startServer(const std::vector<std::string>& extraArgs = {});
    void openMainWindow();
    void click(const QString& buttonName);
    QString exportPath(const QString& templateName) const;

    // Scratch home holding config.xml and the app folder with its data and export subfolders.
    QTemporaryDir m_home;
    QString m_appDir;
    std::unique_ptr<DevServer> m_server;
    // Sits between the client and the server, so a restart changes only the relay's target; it
    // also produces stalls and trickles on demand.
    std::unique_ptr<StallingRelay> m_relay;
    // Workbooks handed to the opener and message boxes shown, recorded by the seams that init
    // installs; both are cleared per case.
    QStringList m_opened;
    QStringList m_boxes;
    // Held in optionals so each case installs fresh replacements and cleanup can remove them
    // before its own checks.
    std::optional<ScopedSeam<bool(const QString&)>> m_opener;
    std::optional<ScopedSeam<void(MessageBoxes::Kind, const QString&)>> m_boxHandler;
    // A fixed clock for the whole run, whose day the "Сегодня" button of the period frame must
    // show.
    std::optional<ScopedSeam<QDateTime()>> m_clock;
};

// Order matters here. The relay needs the server's port, the config needs the relay's port, and
// the app folder must exist before units are initialised and the client connects through the
// relay.
void ReportFailureTest::initTestCase()
{
    QVERIFY(UseScratchHome(m_home));
    m_clock.emplace(DayClock::seam(), []() { return QDateTime(QDate(2025, 5, 14), QTime(10, 30)); });
    startServer();
    m_relay = std::make_unique<StallingRelay>(m_server->port());
    QVERIFY(WriteWholeFile(m_home.filePath("config.xml"),
                           QStringLiteral("<config><connection><ip>127.0.0.1</ip><port>%1</port>"
                                          "<mo_id>0</mo_id></connection></config>")
                               .arg(m_relay->port())
                               .toUtf8()));
    m_appDir = m_home.filePath("app");
    QVERIFY(QDir().mkpath(m_appDir + "/data"));
    QVERIFY(QDir().mkpath(m_appDir + "/export"));
    SetAppDirForTesting((m_appDir + "/").toStdString());
    InitializeUnits();
    QVERIFY(Connect(0));
}

void ReportFailureTest::init()
{
    // Fresh templates for each case: some cases damage them.
    const QDir templates(qEnvironmentVariable("TRIMELON_BIN_DIR") + "/data");
    for (const QString& name : templates.entryList({"*.xls"}, QDir::Files)) {
        // QFile::copy does not overwrite an existing file, so a template damaged by an earlier
        // case is removed first.
        QFile::remove(m_appDir + "/data/" + name);
        QVERIFY(QFile::copy(templates.filePath(name), m_appDir + "/data/" + name));
    }
    m_opened.clear();
    m_boxes.clear();
    m_opener.emplace(WorkbookOpener::seam(), RecordOpenedInto(m_opened));
    m_boxHandler.emplace(MessageBoxes::seam(), RecordBoxesInto(m_boxes));
    // Every case starts logged in as ДЗО with the main window open.
    openMainWindow();
}

void ReportFailureTest::cleanup()
{
    CloseMainWindow();
    // A fault left on the relay would stall the next case's login.
    m_relay->setFault(StallingRelay::Fault::None);
    m_opener.reset();
    m_boxHandler.reset();
    // A report that failed must not leave the busy cursor behind.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // Cases remove the export folder or change its permissions, so it is rebuilt empty for the
    // next case.
    QDir(m_appDir + "/export").removeRecursively();
    QVERIFY(QDir().mkpath(m_appDir + "/export"));
}

void ReportFailureTest::cleanupTestCase()
{
    // Units are finalised first, while the relay and server they talked to still exist.
    FinalizeUnits();
    m_relay.reset();
    m_server.reset();
    m_clock.reset();
}

void ReportFailureTest::startServer(const std::vector<std::string>& extraArgs)
{
    std::vector<std::string> args = DemoArgs;
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    m_server.reset(); // a server of the same port would not start beside it
    m_server = std::make_unique<DevServer>(args);
    // On the first call from initTestCase no relay exists yet; afterwards the relay is pointed at
    // the new server's port.
    if (m_relay)
        m_relay->setTarget(m_server->port());
}

void ReportFailureTest::openMainWindow()
{
    QVERIFY(Login("ДЗО", "DZO1"));
    QVERIFY(OpenMainWindow());
    // Both period frames get the same span, from the first of January 2015 to the system date.
    for (TfrOP* frame : {frmMain->statisticsPage()->frStatOP(), frmMain->exportPage()->frExportOP()}) {
        frame->dedtBegin->setDate(QDate(2015, 1, 1));
        frame->dedtEnd->setDate(QDate::currentDate());
    }
}

void ReportFailureTest::click(const QString& buttonName)
{
    // Buttons are found by object name. A failed check here returns only from click; the calling
    // case goes on to its own checks.
    auto* button = frmMain->findChild<QToolButton*>(buttonName);
    QVERIFY2(button != nullptr, qPrintable(buttonName));
    QTest::mouseClick(button, Qt::LeftButton);
}

QString ReportFailureTest::exportPath(const QString& templateName) const
{
    // For "приложение №1" this gives <app>/export/приложение №1 <system date>.xls.
    return m_appDir + "/export/" + templateName + " " + today() + ".xls";
}

void ReportFailureTest::lostSessionIsRenewedThenTheReportWorks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    // Statistics buttons are named as a report and export buttons as an export. Each title is the
    // pattern filled with the caption, for example "Отчёт «Оперативная информация (приложение
    // №1)»".
    const char* stat = "Отчёт «%1»";
    const char* list = "Выгрузка «%1»";
    const struct {
        const char* button;
        const char* subject;
        const char* caption;
    } rows[] = {
        {"btnStatPril1", stat, "Оперативная информация (приложение №1)"},
        {"btnStatPril2", stat, "Информацию о местности где произошло нападение клеща (приложение №2)"},
        {"btnStatPril2CGIE", stat, "Отчет для Центра гигиены и эпидемиологии в Тарвенской области"},
        {"btnStatPril3", stat, "Сведения о лабораторной диагностике (приложение №3)"},
        {"btnStatRemaining", stat, "Сведения о наличии противоклещевых средств (приложение №4)"},
        {"btnStatObrab", stat, "Отчёт об акарицидных и дератизационных обработках"},
        {"PngSpeedButton1", stat, "Отчет о работе медицинских учреждений"},
        {"btnExportExcel", list, "Список в Excel файл"},
        {"btnExportListUnic", list, "Список в Excel файл с проверкой"},
        {"btnExportExcelPodZabol", list, "Cписок в Excel файл заболеваний не подтвержденных лабораторно"},
    };
    // Each row is named after its button's object name.
    for (const auto& row : rows)
        QTest::newRow(row.button) << row.button
                                  << QString::fromUtf8(row.subject).arg(QString::fromUtf8(row.caption));
}

void ReportFailureTest::lostSessionIsRenewedThenTheReportWorks()
{
    QFETCH(QString, button);
    QFETCH(QString, title);
    // The restart drops every session, while the client keeps its old one and still reaches the
    // relay.
    startServer(); // the sessions of the old server are gone with it

    ModalDriver driver;
    driver.then(PressEnter());
    // The first modal window, the error, is closed with Enter. The login window then gets
    // lower-case credentials, and the repeated click below works after them.
    driver.then(LogIn(QStringLiteral("дзо"), QStringLiteral("dzo1")));
    click(button);
    // Exactly two modal windows: the error, then the login.
    QCOMPARE(driver.seen().size(), std::size_t(2));
    const SeenMessage& told = driver.seen()[0];
    QCOMPARE(told.mode, msgtError);
    QCOMPARE(told.title, QStringLiteral("Ошибка!"));
    QVERIFY2(told.errorText.startsWith(title), qPrintable(told.errorText));
    QVERIFY2(told.errorText.contains(QStringLiteral("Сеанс работы с сервером завершён")),
             qPrintable(told.errorText));
    QVERIFY(told.errorText.endsWith(QStringLiteral("Войдите снова и повторите действие.")));
    QCOMPARE(driver.seen()[1].mode, msgtLogin);
    QCOMPARE(driver.seen()[1].title, QStringLiteral("Авторизация"));
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_boxes.isEmpty());
    QVERIFY(frmMain->isVisible());

    // The user repeats the action after the new login.
    click(button);
    // After the new login, the repeated click shows no modal window at all. It either opens one
    // workbook or reports that there is no data.
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(driver.seen().size(), std::size_t(2));
    QVERIFY2(m_opened.size() == 1 || m_boxes == QStringList{"message: Данные отсутствуют"},
             qPrintable(m_boxes.join('|')));
}

void ReportFailureTest::closingTheLoginAfterALostSessionEndsTheProgram()
{
    startServer();
    bool closed = false;
    // The closed signal is the sign that closing the login page ended the program.
    connect(frmMain, &TfrmMain::closed, this, [&closed]() { closed = true; });
    ModalDriver driver;
    driver.then(PressEnter());
    // The login page is closed instead of being filled in.
    driver.then(ClickClose());
    click(QStringLiteral("btnStatPril1"));
    QCOMPARE(driver.seen().size(), std::size_t(2));
    QCOMPARE(driver.seen()[1].mode, msgtLogin);
    QVERIFY(closed);
    QVERIFY(!frmMain->isVisible());
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_boxes.isEmpty());
}

void ReportFailureTest::renewingAsTheOtherSupervisorPreparesItsPages()
{
    startServer();
    ModalDriver driver;
    driver.then(PressEnter());
    driver.then(LogIn(QStringLiteral("рпн"), QStringLiteral("rpn1")));
    click(QStringLiteral("btnExportExcel"));
    QCOMPARE(driver.seen().size(), std::size_t(2));
    // After renewing as РПН, CurrentMO is -1 and only the statistics tab is shown.
    QCOMPARE(CurrentMO, -1);
    // The supervising account has no export page and no work report.
    QCOMPARE(frmMain->pcMain()->visibleTabCaptions(), QStringList{QStringLiteral("Статистика")});
    QVERIFY(!frmMain->statisticsPage()->pnlStatWork()->isVisible());
}

// The pages' own calls report failure by their result; the client keeps the reason.
void ReportFailureTest::lostSessionFoundByAPageCallIsRenewed()
{
    // Before the restart the session is alive, so RenewSessionIfEnded has nothing to do and
    // returns false.
    QVERIFY(Client->ExecuteList("select ID from MO") != nullptr);
    QVERIFY(!RenewSessionIfEnded());
    startServer();
    // After the restart, the page call reports failure only by returning nullptr; no window
    // appears until RenewSessionIfEnded is called.
    QCOMPARE(Client->ExecuteList("select ID from MO"), nullptr);
    ModalDriver driver;
    driver.then(PressEnter());
    driver.then(LogIn(QStringLiteral("дзо"), QStringLiteral("dzo1")));
    QVERIFY(RenewSessionIfEnded());
    QCOMPARE(driver.seen().size(), std::size_t(2));
    QVERIFY2(driver.seen()[0].errorText.startsWith(QStringLiteral("Сеанс работы с сервером завершён")),
             qPrintable(driver.seen()[0].errorText));
    QCOMPARE(driver.seen()[1].mode, msgtLogin);
    QVERIFY(Client->ExecuteList("select ID from MO") != nullptr);
    // Once the session is renewed, the call works again and there is nothing left to renew.
    QVERIFY(!RenewSessionIfEnded());
}

void ReportFailureTest::refusedQueryNamesTheReportAndTheReason_data()
{
    // Each text becomes a --fail-sql argument of the server. The checks below expect the client to
    // quote a 400 answer for the affected query.
    QTest::addColumn<QStringList>("failSql");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("workbook");
    QTest::addColumn<QString>("asked");
    QTest::newRow("organisation list")
        << QStringList{"actual = 1"} << "btnStatPril1"
        << "приложение №1"
        << "Отчёт «Оперативная информация (приложение №1)»: список медицинских организаций не получен";
    QTest::newRow("one organisation's data")
        << QStringList{"r.mo = :(3):"} << "btnStatPril3"
        << "приложение №3"
        << "Отчёт «Сведения о лабораторной диагностике (приложение №3)»: данные организации «";
    QTest::newRow("regions")
        << QStringList{"UkusRegion"} << "btnStatPril2CGIE"
        << "приложение №12"
        << "Отчёт «Отчет для Центра гигиены и эпидемиологии в Тарвенской области»: список районов";
    QTest::newRow("export") << QStringList{"from Recs r"} << "btnExportExcel"
                            << "список дп"
                            << "Выгрузка «Список в Excel файл»: случаи за период не получены";
}

void ReportFailureTest::refusedQueryNamesTheReportAndTheReason()
{
    QFETCH(QStringList, failSql);
    QFETCH(QString, button);
    QFETCH(QString, workbook);
    QFETCH(QString, asked);
    std::vector<std::string> args;
    for (const QString& text : failSql) {
        args.push_back("--fail-sql");
        args.push_back(text.toStdString());
    }
    // The window is closed before the restart and opened afterwards, so the login happens against
    // the server that refuses the query.
    CloseMainWindow();
    startServer(args);
    openMainWindow();
    const QString earlier = exportPath(workbook);
    // A workbook already saved under today's name must survive the failed report byte for byte.
    QVERIFY(WriteWholeFile(earlier, "a workbook made earlier today"));

    ModalDriver driver;
    bool readable = false;
    driver.then(NoteReadableThenEnter(readable));
    click(button);
    QCOMPARE(driver.seen().size(), std::size_t(1));
    const SeenMessage& seen = driver.seen().front();
    QCOMPARE(seen.mode, msgtError);
    QCOMPARE(seen.title, QStringLiteral("Ошибка!"));
    QVERIFY2(seen.errorText.startsWith(asked), qPrintable(seen.errorText));
    QVERIFY2(seen.errorText.contains(QStringLiteral("Сервер ответил: 400")), qPrintable(seen.errorText));
    QVERIFY(readable);
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(ReadWholeFile(earlier), QByteArray("a workbook made earlier today"));

    // A server without failing queries is put back for the later cases.
    CloseMainWindow();
    startServer();
    openMainWindow();
}

void ReportFailureTest::stalledServerFailsAndTheWindowTakesInputAgain_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("passed");
    // passed is how many exchanges the relay lets through before the fault starts. With 1, the
    // organisation list arrives and the next exchange stalls.
    QTest::newRow("stalled") << int(StallingRelay::Fault::Stall) << 0;
    QTest::newRow("trickling") << int(StallingRelay::Fault::Trickle) << 0;
    // The organisation list comes; the server stops with the first organisation.
    QTest::newRow("stops in the middle") << int(StallingRelay::Fault::Stall) << 1;
}

void ReportFailureTest::stalledServerFailsAndTheWindowTakesInputAgain()
{
    QFETCH(int, fault);
    QFETCH(int, passed);
    // A client whose exchanges give up after 2 s without progress, as the real one
    // does after 60 s.
    Client = std::make_unique<TSQLHttpClient>(
        std::make_unique<CurlTransport>("127.0.0.1", m_relay->portText(), HttpTimeouts{2000, 2000, 2000},
                                        HttpStallLimit{1024, std::chrono::seconds(2)}),
        *Model, std::make_shared<SystemClock>(), std::make_unique<ThreadScheduler>());
    // The new client has no session of its own, so it logs in before the fault is set.
    QVERIFY(Login("ДЗО", "DZO1"));
    m_relay->setFault(static_cast<StallingRelay::Fault>(fault), passed);

    ModalDriver driver;
    driver.then(PressEnter());
    click(QStringLiteral("btnStatPril1"));
    QCOMPARE(driver.seen().size(), std::size_t(1));
    const SeenMessage& seen = driver.seen().front();
    QCOMPARE(seen.title, QStringLiteral("Ошибка!"));
    QVERIFY2(seen.errorText.startsWith(QStringLiteral("Отчёт «Оперативная информация (приложение №1)»")),
             qPrintable(seen.errorText));
    QVERIFY2(
        seen.errorText.contains(QStringLiteral("Сервер не отвечает (127.0.0.1:%1)").arg(m_relay->port())),
        qPrintable(seen.errorText));
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_boxes.isEmpty());

    // The window answers again: "Сегодня" of the period frame sets both days.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    TfrOP* frame = frmMain->statisticsPage()->frStatOP();
    // The button answering shows the window takes input again. The begin date must become the
    // fixed clock's day.
    QTest::mouseClick(frame->btnToday, Qt::LeftButton);
    QCOMPARE(frame->dedtBegin->date(), QDate(2025, 5, 14));
    m_relay->setFault(StallingRelay::Fault::None);
    // Connect(0) is called again, as in initTestCase, for the cases that follow.
    Connect(0);
}

void ReportFailureTest::unusableTemplateOrFolderIsShownWhole_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("reason");
    // %1 is filled with the named file. For template damage that is the template; for folder
    // damage it is the export file.
    const QString templateStart = QStringLiteral("Шаблон отчёта «%1» не удалось открыть: ");
    const QString saveStart = QStringLiteral("Не удалось сохранить файл отчёта «%1»: ");
    QTest::newRow("template missing") << "missing" << templateStart << "файл не найден";
    QTest::newRow("template truncated") << "truncated" << templateStart << "повреждён или обрезан";
    QTest::newRow("template not a workbook") << "text" << templateStart << "не книга Excel";
    QTest::newRow("template with a damaged sector") << "sector" << templateStart << "";
    QTest::newRow("export folder missing") << "no folder" << saveStart << "папка для отчётов не найдена";
    QTest::newRow("export folder full") << "full" << saveStart << "файл превысил допустимый размер";
    QTest::newRow("export folder read-only")
        << "read-only" << saveStart << "нет права записи в папку для отчётов";
}

void ReportFailureTest::unusableTemplateOrFolderIsShownWhole()
{
    QFETCH(QString, damage);
    QFETCH(QString, start);
    QFETCH(QString, reason);
    // Every row acts on the template of приложение №1 and on that report's export file, both
    // produced by btnStatPril1.
    const QString templatePath = m_appDir + "/data/приложение №1.xls";
    const QString savePath = exportPath(QStringLiteral("приложение №1"));
    const QByteArray good = ReadWholeFile(templatePath);
    QString named = templatePath;
    if (damage == "missing") {
        QVERIFY(QFile::remove(templatePath));
    } else if (damage == "truncated") {
        // Keeps the first third of the good template; a 3000-byte file, for example, is cut to
        // 1000 bytes.
        QVERIFY(WriteWholeFile(templatePath, good.left(good.size() / 3)));
    } else if (damage == "text") {
        QVERIFY(WriteWholeFile(templatePath, "Имя;Фамилия\nИван;Иванов\n"));
    } else if (damage == "sector") {
        QByteArray damaged = good;
        // Overwrites the 512 bytes starting at offset 512 with 0xff and keeps the file's length.
        damaged.replace(512, 512, QByteArray(512, '\xff'));
        QVERIFY(WriteWholeFile(templatePath, damaged));
    } else {
        // For folder damage the message names the export file instead of the template.
        named = savePath;
        if (damage == "no folder") {
            QVERIFY(QDir(m_appDir + "/export").removeRecursively());
        } else if (damage == "read-only") {
            const QString folder = m_appDir + "/export";
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            // The superuser writes into a folder without write permission, but not
            // into an immutable one.
            if (geteuid() == 0 && !setImmutable(folder, true)) {
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("no immutable folders here, and the superuser writes into a read-only one");
            }
        }
    }

    ModalDriver driver;
    bool readable = false;
    driver.then(NoteReadableThenEnter(readable));
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ would otherwise end the process when a write passes the size limit. Ignoring it
    // turns the oversized write into an error the client can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (damage == "full") {
        // Files of this process may not grow beyond 1 KiB: the save fails as on a full disk.
        rlimit small = saved;
        small.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    click(QStringLiteral("btnStatPril1"));
    // The limit and the signal handler are put back right after the click, so later file work is
    // not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    if (damage == "read-only" && geteuid() == 0)
        setImmutable(m_appDir + "/export", false);
    // Owner write permission is restored in every row, so cleanup can remove and rebuild the
    // export folder.
    QFile::setPermissions(m_appDir + "/export", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(driver.seen().size(), std::size_t(1));
    const SeenMessage& seen = driver.seen().front();
    QCOMPARE(seen.title, QStringLiteral("Ошибка!"));
    QVERIFY2(seen.errorText.startsWith(start.arg(named)), qPrintable(seen.errorText));
    QVERIFY2(seen.errorText.contains(reason), qPrintable(seen.errorText));
    // The file's path appears exactly once in the message.
    QCOMPARE(seen.errorText.count(named), 1);
    QVERIFY(readable);
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_boxes.isEmpty()); // no "Данные отсутствуют" after it
    // No partial export file is left after the failure.
    QVERIFY(!QFile::exists(savePath));
}

TRIMELON_QTEST_MAIN(ReportFailureTest)
#include "report_failure_test.moc"
