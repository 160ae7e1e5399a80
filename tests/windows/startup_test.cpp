// The program's start-up against the development server on a free loopback port:
// the no-server, outdated-version and login roads, the main window each account
// gets, the end with config.xml written, and a second instance.
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>
#include <optional>

#include "server_link/config_file.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/server_options.h"
#include "tests/support/closed_port.h"
#include "tests/support/dev_server.h"
#include "tests/support/scratch_folder.h"
#include "window_driver.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/main/startup.h"
#include "windows/main/title_bar.h"
#include "windows/pages/export_page.h"
#include "windows/pages/statistics_page.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/platform/single_instance.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/page_control.h"
#include "windows/widgets/period_frame.h"

using trimelon::testing::ClosedLoopbackPort;
using trimelon::testing::DevServer;
using trimelon::testing::MinimalConfigText;

namespace {

// Start of the error text shown for an outdated client; the server's version text follows it, as
// the checks show.
const QString Outdated = QStringLiteral(
    "Вы используйте устаревшую версию программы, скачайте с сайта ЗОРВИН обновление до версии: ");

// A config.xml pointing at the port, in a shape SaveConfig would not write, so
// that a rewrite shows.
QByteArray handWrittenConfig(const QString& port, int moId)
{
    // The organisation passed here differs from what a run may save, so the test can see which
    // organisation the rewrite kept.
    return QByteArray::fromStdString(MinimalConfigText(port.toStdString(), moId));
}

// A loopback port given as text, used where the test expects the server-not-answering error.
QString closedPort() { return QString::number(ClosedLoopbackPort()); }

// What the main window offered when it came up.
struct MainWindowState {
    // Set only once the poll has found the main window visible, so false means the window never
    // came up.
    bool shown = false;
    QStringList tabs;
    bool workPanelVisible = false;
    bool statisticsActive = false;
    QString title;
    QString windowTitle;
    QStringList statBasis;
    QStringList exportBasis;
    // Stays -1 unless the state was read from the window.
    int statBasisIndex = -1;
    QDate statBegin, statEnd, exportBegin, exportEnd;
    // Compared against the primary screen's available geometry.
    QRect geometry;
};

} // namespace

// Each test writes config.xml into the scratch home and runs the start-up in this process.
// ModalDriver answers the modal windows in order, and frmMain is polled to read the main window's
// state.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void unreachableServerShowsErrorAndRewritesConfig();
    void versionDecidesWhetherLoginComes_data();
    void versionDecidesWhetherLoginComes();
    void supervisorGetsMainWindow_data();
    void supervisorGetsMainWindow();
    void secondInstanceEndsAtOnceWithoutWritingConfig();

private:
    // Runs the units' start, the main block and the units' end, as the program does.
    int runClient();
    // Closes the main window with "Закрыть" once it is up, after noting its state.
    void closeMainWindowWhenShown(MainWindowState& state);

    QTemporaryDir m_home;
    QString m_config;
};

void StartupTest::initTestCase()
{
    QVERIFY(UseScratchHome(m_home));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.filePath("runtime")));
    QDir().mkpath(m_home.filePath("runtime"));
    m_config = m_home.filePath("config.xml");
    // A fixed clock makes the default periods predictable: the start is the first day of the
    // clock's year and the end is the clock's day.
    DayClock::seam().replace([]() { return QDateTime(QDate(2025, 5, 14), QTime(10, 30)); });
}

void StartupTest::init() { QFile::remove(m_config); }

int StartupTest::runClient()
{
    InitializeUnits();
    const int code = RunMainBlock();
    FinalizeUnits();
    return code;
}

void StartupTest::closeMainWindowWhenShown(MainWindowState& state)
{
    // The timer is parented to the test object. The state is written through a reference, so the
    // caller's MainWindowState must live until runClient returns.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [timer, &state]() {
        // Polls every 20 ms. Nothing is read until the main window exists and shows.
        if (frmMain == nullptr || !frmMain->isVisible())
            return;
        // deleteLater only defers the deletion, so stopping the timer after it is still fine
        // inside its own timeout.
        timer->deleteLater();
        timer->stop();
        // Lets queued events run for 50 ms, so the state is read after the window has finished
        // coming up.
        QTest::qWait(50);
        state.shown = true;
        const TfrOP* stat = frmMain->statisticsPage()->frStatOP();
        const TfrOP* exportFrame = frmMain->exportPage()->frExportOP();
        state.tabs = frmMain->pcMain()->visibleTabCaptions();
        // Visibility relative to the main window, so the result does not depend on which page is
        // current.
        state.workPanelVisible = frmMain->statisticsPage()->pnlStatWork()->isVisibleTo(frmMain);
        state.statisticsActive = frmMain->pcMain()->activePage() == frmMain->statisticsPage();
        state.title = frmMain->lblInfo()->text();
        state.windowTitle = frmMain->windowTitle();
        for (int i = 0; i < stat->cbbOPSelector->count(); ++i)
            state.statBasis << stat->cbbOPSelector->itemText(i);
        for (int i = 0; i < exportFrame->cbbOPSelector->count(); ++i)
            state.exportBasis << exportFrame->cbbOPSelector->itemText(i);
        state.statBasisIndex = stat->cbbOPSelector->currentIndex();
        state.statBegin = stat->dedtBegin->date();
        state.statEnd = stat->dedtEnd->date();
        state.exportBegin = exportFrame->dedtBegin->date();
        state.exportEnd = exportFrame->dedtEnd->date();
        state.geometry = frmMain->geometry();
        // "Закрыть" ends the main block, so runClient returns with the recorded state.
        QTest::mouseClick(frmMain->pnlTitle()->btnClose(), Qt::LeftButton);
    });
    timer->start(20);
}

void StartupTest::unreachableServerShowsErrorAndRewritesConfig()
{
    const QString port = closedPort();
    // Organisation 7 in the hand-written shape. The expected file has the same values in the shape
    // the program writes, which proves that the file was rewritten.
    QVERIFY(WriteWholeFile(m_config, handWrittenConfig(port, 7)));
    ModalDriver driver;
    driver.then(ClickClose());
    QCOMPARE(runClient(), 0);
    QCOMPARE(driver.seen().size(), std::size_t(1));
    const SeenMessage& seen = driver.seen().front();
    QCOMPARE(seen.mode, msgtError);
    QCOMPARE(seen.title, QStringLiteral("Ошибка!"));
    QCOMPARE(seen.errorText,
             QStringLiteral("Удаленный сервер не отвечает. \n\rПроверьте поключение к интернету."));
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(ReadWholeFile(m_config),
             QByteArray::fromStdString(ConfigFileText("127.0.0.1", port.toStdString(), 7)));
}

void StartupTest::versionDecidesWhetherLoginComes_data()
{
    QTest::addColumn<QStringList>("serverArgs");
    QTest::addColumn<bool>("signedRead");
    QTest::addColumn<QString>("outdatedVersion"); // empty: the login page comes
    // The development server, like the framework's, refuses requests without a
    // session, so the start-up's own read always ends in the default 1.8. To
    // check the decision on the server's value, these rows read the option
    // through an administrator session instead.
    QTest::newRow("2") << QStringList{"--version-option", "2"} << true << "2.00";
    QTest::newRow("1.96") << QStringList{"--version-option", "1.96"} << true << "1.96";
    QTest::newRow("1.95") << QStringList{"--version-option", "1.95"} << true << "";
    QTest::newRow("1.8 (default)") << QStringList{} << true << "";
    QTest::newRow("absent") << QStringList{"--no-version-option"} << true << "";
    // Not a number: outdated, with the text as the server holds it.
    QTest::newRow("not a number") << QStringList{"--version-option", "2.1beta"} << true << "2.1beta";
    // The start-up's own read without a session: refused, so 1.8 and the login.
    QTest::newRow("2, read without a session") << QStringList{"--version-option", "2"} << false << "";
}

// For the signed rows, both version sources are swapped for reads made under an administrator
// session. The start-up then decides on the server's own option value rather than on the default
// it falls back to when refused.
void StartupTest::versionDecidesWhetherLoginComes()
{
    QFETCH(QStringList, serverArgs);
    QFETCH(bool, signedRead);
    QFETCH(QString, outdatedVersion);
    std::optional<ScopedSeam<float()>> versionNumber;
    std::optional<ScopedSeam<std::string()>> versionText;
    if (signedRead) {
        // Opens an administrator session, runs the read and closes the session. An exception from
        // the read skips the close, which is why the number read below handles its own errors.
        auto asAdministrator = [](auto read) {
            Client->SetUser(AdminUserName, AdminPassword);
            auto value = read();
            Client->SessionClose();
            return value;
        };
        versionNumber.emplace(VersionSource::number(), []() {
            std::optional<float> value;
            std::string error;
            Client->SetUser(AdminUserName, AdminPassword);
            try {
                value = GetServerVersion();
            } catch (const std::invalid_argument& e) {
                error = e.what();
            }
            Client->SessionClose();
            // The session is already closed, so the read's error message is passed on without
            // leaving a session open.
            if (!value)
                throw std::invalid_argument(error);
            return *value;
        });
        versionText.emplace(VersionSource::text(), [asAdministrator]() {
            return asAdministrator(
                []() { return OptionValueToText(GetOption("version", TCurrency::FromDouble(1.8), 0)); });
        });
    }
    std::vector<std::string> args;
    for (const QString& arg : serverArgs)
        args.push_back(arg.toStdString());
    DevServer server(args);
    QVERIFY(WriteWholeFile(m_config, handWrittenConfig(QString::fromStdString(server.portText()), 5)));

    ModalDriver driver;
    driver.then(PressEsc());
    const int code = runClient();
    // Both version sources are restored as soon as the run ends, before any check can return
    // early.
    versionNumber.reset();
    versionText.reset();
    QCOMPARE(code, 0);
    QCOMPARE(driver.seen().size(), std::size_t(1));
    const SeenMessage& seen = driver.seen().front();
    if (outdatedVersion.isEmpty()) {
        QCOMPARE(seen.mode, msgtLogin);
        QCOMPARE(seen.title, QStringLiteral("Авторизация"));
        // A cancelled login writes the organisation the attempt-less login left: 0.
        QCOMPARE(ReadWholeFile(m_config),
                 QByteArray::fromStdString(ConfigFileText("127.0.0.1", server.portText(), 5)));
    } else {
        QCOMPARE(seen.mode, msgtError);
        QCOMPARE(seen.title, QStringLiteral("Внимание"));
        QCOMPARE(seen.errorText, Outdated + outdatedVersion);
        QCOMPARE(ReadWholeFile(m_config),
                 QByteArray::fromStdString(ConfigFileText("127.0.0.1", server.portText(), 5)));
    }
}

// Each account logs in with lower-case text. ДЗО gets both tabs and the work panel, and the run
// saves organisation 0; РПН gets only "Статистика", and the run saves -1.
void StartupTest::supervisorGetsMainWindow_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<bool>("workPanel");
    QTest::addColumn<int>("savedMo");
    // Typed in lower case: the fields turn it into the upper-case names.
    QTest::newRow("ДЗО") << "дзо"
                         << "dzo1" << QStringList{"Статистика", "Экспорт"} << true << 0;
    QTest::newRow("РПН") << "рпн"
                         << "rpn1" << QStringList{"Статистика"} << false << -1;
}

// A wrong password is tried first, then the right one. The main window's state is read once it
// shows, and "Закрыть" ends the run. The checks then compare that state and the saved organisation
// with the row.
void StartupTest::supervisorGetsMainWindow()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QStringList, tabs);
    QFETCH(bool, workPanel);
    QFETCH(int, savedMo);
    DevServer server;
    QVERIFY(WriteWholeFile(m_config, handWrittenConfig(QString::fromStdString(server.portText()), 3)));

    ModalDriver driver;
    driver.then([login, password](TfrmMessage* w) {
        // A refused password first: the window shakes and stays with the fields.
        TypeText(w->edtLogin, login);
        TypeText(w->edtPassword, QStringLiteral("неверный"));
        PressKey(w->edtPassword, Qt::Key_Return);
        // The refused password starts a shake animation. Setting it to its end finishes it at once
        // instead of waiting out its duration.
        QVariantAnimation* shake = RunningAnimation(w);
        QVERIFY(shake != nullptr);
        shake->setCurrentTime(shake->duration());
        QCoreApplication::processEvents();
        QVERIFY(w->isVisible());
        QCOMPARE(w->edtLogin->text(), login.toUpper());
        w->edtPassword->clear();
        TypeText(w->edtPassword, password);
        PressKey(w->edtPassword, Qt::Key_Return);
    });
    MainWindowState state;
    closeMainWindowWhenShown(state);
    QCOMPARE(runClient(), 0);

    QVERIFY(state.shown);
    QCOMPARE(state.tabs, tabs);
    QCOMPARE(state.workPanelVisible, workPanel);
    QVERIFY(state.statisticsActive);
    QCOMPARE(state.title, QStringLiteral("Тримелон v1.95"));
    QCOMPARE(state.windowTitle, QStringLiteral("Тримелон v1.95"));
    const QStringList basis{"ПО ДАТЕ ВВОДА ЗАПИСИ", "ПО ДАТЕ УКУСА КЛЕЩЁМ", "ПО ДАТЕ ОБРАЩЕНИЯ"};
    QCOMPARE(state.statBasis, basis);
    QCOMPARE(state.exportBasis, basis);
    QCOMPARE(state.statBasisIndex, 0);
    // Both dates come from the fixed clock: the first day of its year and its current day.
    QCOMPARE(state.statBegin, QDate(2025, 1, 1));
    QCOMPARE(state.statEnd, QDate(2025, 5, 14));
    // The export frame's dates are checked only for the account whose work panel is shown.
    if (workPanel) {
        QCOMPARE(state.exportBegin, QDate(2025, 1, 1));
        QCOMPARE(state.exportEnd, QDate(2025, 5, 14));
    }
    QCOMPARE(state.geometry, QGuiApplication::primaryScreen()->availableGeometry());
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(frmMain, nullptr); // the windows are freed at the end
    // The organisation from the row replaces the 3 written by hand, and the file is rewritten in
    // the program's own shape.
    QCOMPARE(ReadWholeFile(m_config),
             QByteArray::fromStdString(ConfigFileText("127.0.0.1", server.portText(), savedMo)));
}

void StartupTest::secondInstanceEndsAtOnceWithoutWritingConfig()
{
    QTemporaryDir folder;
    // Port "1" in this config is never used. The config must come back unchanged, which shows that
    // the second instance wrote nothing.
    const QByteArray config = handWrittenConfig(QStringLiteral("1"), 9);
    QVERIFY(WriteWholeFile(folder.filePath("config.xml"), config));
    // This process plays the running client.
    SingleInstanceLock running(QStringLiteral("Тримелон"), folder.path());
    QVERIFY(running.tryLock());

    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", folder.path());
    // The child writes the text of each box it shows to this file, one tab-separated line per box,
    // because the test cannot drive the child's windows.
    environment.insert("TRIMELON_BOX_LOG", folder.filePath("boxes.txt"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    client.setProcessEnvironment(environment);
    client.setWorkingDirectory(folder.path());
    client.start(qEnvironmentVariable("TRIMELON_BIN_DIR") + "/trimelon", {});
    // The child must end by itself within 30 s; the second instance must not wait for any user
    // input.
    QVERIFY(client.waitForFinished(30000));
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(ReadWholeFile(folder.filePath("boxes.txt"))),
             QStringLiteral("message\tВнимание! Программа уже запущена.\n"));
    QCOMPARE(ReadWholeFile(folder.filePath("config.xml")), config);
}

TRIMELON_QTEST_MAIN(StartupTest)
#include "startup_test.moc"
