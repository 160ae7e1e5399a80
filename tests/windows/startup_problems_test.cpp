// The start-up's problems that are not the user's password: a config.xml with
// values that cannot be used or that cannot be read at all (the message shown and
// what the file holds when the program has ended), and a login that the server
// fails or does not answer (the message, not the shake; the login page stays).
#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "server_link/config_file.h"
#include "server_link/connection.h"
#include "tests/support/dev_server.h"
#include "window_driver.h"
#include "windows/main/main_window.h"
#include "windows/main/startup.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/widgets/animation_module.h"

using trimelon::testing::DevServer;

namespace {

QByteArray config(const QString& ip, const QString& port, int moId)
{
    // The two-argument arg fills the lowest markers, %1 and %2, in one pass; the following
    // arg(moId) then fills the one marker left, %3.
    return QStringLiteral("<config>\n<connection>\n<ip>%1</ip>\n<port>%2</port>\n<mo_id>%3</mo_id>\n"
                          "</connection>\n</config>\n")
        .arg(ip, port)
        .arg(moId)
        .toUtf8();
}

} // namespace

// Each test writes its own config.xml into the scratch home and runs the whole start-up in this
// process, with a ModalDriver answering the modal windows in the order they come.
class StartupProblemsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void configValuesAtStart_data();
    void configValuesAtStart();
    void unreadableConfigIsSaidOnceAndKept();
    void unknownCompressionIsNamedAtStart();
    void failedLoginShowsTheReasonAndKeepsTheLoginPage_data();
    void failedLoginShowsTheReasonAndKeepsTheLoginPage();

private:
    // Runs the units' start, the main block and the units' end, and returns the main block's exit
    // code.
    int runClient();

    QTemporaryDir m_home;
    // Path of config.xml inside the scratch home. Each test writes it before the run and reads it
    // back after the run.
    QString m_config;
};

void StartupProblemsTest::initTestCase()
{
    QVERIFY(UseScratchHome(m_home));
    // Points the runtime folder into the temporary home, so that whatever the start-up keeps there
    // stays inside the test's own folders.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.filePath("runtime")));
    QDir().mkpath(m_home.filePath("runtime"));
    m_config = m_home.filePath("config.xml");
}

// A config left by an earlier row or test would otherwise be read by the next run.
void StartupProblemsTest::init() { QFile::remove(m_config); }

int StartupProblemsTest::runClient()
{
    InitializeUnits();
    const int code = RunMainBlock();
    FinalizeUnits();
    return code;
}

void StartupProblemsTest::configValuesAtStart_data()
{
    // "PORT" stands for the running server's port.
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    // Text the error message must contain. When it is empty, the values are usable and the login
    // page comes instead of an error.
    QTest::addColumn<QString>("named"); // empty: the values are usable, the login page comes
    QTest::addColumn<QString>("savedIp");
    QTest::addColumn<QString>("savedPort");
    // Blanks around both values still reach the login page, and the values are saved trimmed: the
    // expected port is the bare live port.
    QTest::newRow("blanks around both") << " 127.0.0.1 "
                                        << "\n\t\tPORT\n\t"
                                        << ""
                                        << "127.0.0.1"
                                        << "PORT";
    // A port that is not a number, one of zero and one above 65535 are each named in the error,
    // and the file keeps the value exactly as it was written.
    QTest::newRow("port abc") << "127.0.0.1"
                              << "abc"
                              << "abc"
                              << "127.0.0.1"
                              << "abc";
    QTest::newRow("port 0") << "127.0.0.1"
                            << "0"
                            << "0"
                            << "127.0.0.1"
                            << "0";
    QTest::newRow("port 99999") << "127.0.0.1"
                                << "99999"
                                << "99999"
                                << "127.0.0.1"
                                << "99999";
    QTest::newRow("empty ip") << ""
                              << "PORT"
                              << "ip"
                              << ""
                              << "PORT";
}

// The literal PORT is swapped for the live server's port in both the written and the expected
// values. The first modal window is then dismissed with Esc, and the test checks which window that
// was and the file the start-up left behind.
void StartupProblemsTest::configValuesAtStart()
{
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(QString, named);
    QFETCH(QString, savedIp);
    QFETCH(QString, savedPort);
    // A fresh server for each row; it stops when the function returns.
    DevServer server;
    const QString live = QString::fromStdString(server.portText());
    port.replace("PORT", live);
    savedPort.replace("PORT", live);
    QVERIFY(WriteWholeFile(m_config, config(ip, port, 4)));

    ModalDriver driver;
    driver.then(PressEsc());
    QCOMPARE(runClient(), 0);
    // Exactly one modal window came, and the driver had a planned answer for it.
    QCOMPARE(driver.seen().size(), std::size_t(1));
    QCOMPARE(driver.unexpected(), 0);
    const SeenMessage& seen = driver.seen().front();
    if (named.isEmpty()) {
        QCOMPARE(seen.mode, msgtLogin);
    } else {
        QCOMPARE(seen.mode, msgtError);
        QCOMPARE(seen.title, QStringLiteral("Ошибка!"));
        QVERIFY2(seen.errorText.startsWith(QStringLiteral("config.xml: ")), qPrintable(seen.errorText));
        QVERIFY2(seen.errorText.contains(named), qPrintable(seen.errorText));
        // An unusable value must stop the start before any connection is tried, so the
        // unreachable-server text must not appear.
        QVERIFY(!seen.errorText.contains(QStringLiteral("не отвечает")));
    }
    // The organisation of the file survives a start that logged nobody in.
    QCOMPARE(ReadWholeFile(m_config),
             QByteArray::fromStdString(ConfigFileText(savedIp.toStdString(), savedPort.toStdString(), 4)));
}

void StartupProblemsTest::unreadableConfigIsSaidOnceAndKept()
{
    // Key=value lines, not XML, so the reader cannot parse the file at all.
    const QByteArray notXml("ip=127.0.0.1\nport=8078\n");
    QVERIFY(WriteWholeFile(m_config, notXml));
    ModalDriver driver;
    // Enter dismisses the warning about the file, and the start then goes on with defaults.
    driver.then(PressEnter());
    // Then the default server: whether something answers there or not, Esc ends it.
    driver.then(PressEsc());
    QCOMPARE(runClient(), 0);
    QCOMPARE(driver.seen().size(), std::size_t(2));
    QCOMPARE(driver.unexpected(), 0);
    const SeenMessage& told = driver.seen().front();
    QCOMPARE(told.mode, msgtError);
    QCOMPARE(told.title, QStringLiteral("Внимание"));
    QCOMPARE(told.errorText, QString::fromStdString(ConfigReadProblem()));
    QVERIFY2(told.errorText.startsWith(QStringLiteral("config.xml: ")), qPrintable(told.errorText));
    // The second window is not a repeat of the warning, so the reading problem is told only once.
    QVERIFY(driver.seen()[1].title != QStringLiteral("Внимание"));
    // The unreadable file stays byte for byte as it was, even though the program ended.
    QCOMPARE(ReadWholeFile(m_config), notXml);
}

// A "compression" config.xml cannot mean stops the start as a bad port does, before
// any request, and the file keeps it for the user to mend.
void StartupProblemsTest::unknownCompressionIsNamedAtStart()
{
    DevServer server;
    ConnectionTransport transport;
    transport.compression = "gzip";
    // The file carries an otherwise valid server address, so the only thing wrong with it is the
    // compression value.
    const std::string text = ConfigFileText("127.0.0.1", server.portText(), 4, transport);
    QVERIFY(WriteWholeFile(m_config, QByteArray::fromStdString(text)));
    ModalDriver driver;
    driver.then(PressEsc());
    QCOMPARE(runClient(), 0);
    QCOMPARE(driver.seen().size(), std::size_t(1));
    const SeenMessage& seen = driver.seen().front();
    QCOMPARE(seen.title, QStringLiteral("Ошибка!"));
    QCOMPARE(seen.errorText,
             QStringLiteral("config.xml: сжатие ответов «gzip» (compression) — не auto, не on и не off."));
    QCOMPARE(ReadWholeFile(m_config), QByteArray::fromStdString(text));
}

void StartupProblemsTest::failedLoginShowsTheReasonAndKeepsTheLoginPage_data()
{
    QTest::addColumn<QStringList>("serverArgs");
    QTest::addColumn<bool>("stopServer");
    QTest::addColumn<QString>("reason");
    // The server answers the login request with status 500, and the error must name that code.
    QTest::newRow("server answers 500") << QStringList{"--fail-auth", "500"} << false << "500";
    QTest::newRow("server stopped after the start") << QStringList{} << true << "не ответил";
}

// The first driver step types lower-case credentials on the login page; the second dismisses the
// error and then checks that the login page is back with the typed fields. Esc then ends the run.
void StartupProblemsTest::failedLoginShowsTheReasonAndKeepsTheLoginPage()
{
    QFETCH(QStringList, serverArgs);
    QFETCH(bool, stopServer);
    QFETCH(QString, reason);
    std::vector<std::string> args;
    for (const QString& arg : serverArgs)
        args.push_back(arg.toStdString());
    DevServer server(args);
    QVERIFY(WriteWholeFile(m_config, config("127.0.0.1", QString::fromStdString(server.portText()), 0)));

    TfrmMessage* login = nullptr;
    // The login window's position when it first showed; a later position that differs means the
    // window moved.
    QPoint loginPlace;
    ModalDriver driver;
    driver.then([&](TfrmMessage* window) {
        login = window;
        loginPlace = window->pos();
        // Stopping the server only once the login page is up makes the login request fail, after
        // the earlier start-up requests have already succeeded.
        if (stopServer)
            server.stop();
        TypeText(window->edtLogin, QStringLiteral("дзо"));
        TypeText(window->edtPassword, QStringLiteral("dzo1"));
        // Pressed from its own timer event: the message that follows runs a modal
        // loop of its own, in which the driver must get its turn again.
        QTimer::singleShot(0, window, [window]() { PressKey(window->edtPassword, Qt::Key_Return); });
    });
    // Filled in by the timer callback while the client is still running, and checked after
    // runClient returns.
    bool loginStayed = false;
    QString keptLogin;
    QString keptPassword;
    driver.then([&](TfrmMessage* box) {
        PressKey(box, Qt::Key_Return);
        // Back on the login page once the message has gone: the fields as typed.
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [&, box, timer]() {
            // Polls every 10 ms until the error box has gone and no animation runs on the login
            // window. Reading earlier could catch a half-finished transition.
            if (box->isVisible() || IsAnimating(login))
                return;
            timer->stop();
            timer->deleteLater();
            // The login page is still the current page and the window sits where it first showed.
            loginStayed = login->isVisible() && login->pcMessage->currentWidget() == login->tsLogin &&
                          login->pos() == loginPlace;
            keptLogin = login->edtLogin->text();
            keptPassword = login->edtPassword->text();
            // Esc on the login page ends the start-up, so runClient can return.
            PressKey(login, Qt::Key_Escape);
        });
        timer->start(10);
    });
    QCOMPARE(runClient(), 0);
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(driver.seen().size(), std::size_t(2));
    const SeenMessage& told = driver.seen()[1];
    QCOMPARE(told.mode, msgtError);
    QCOMPARE(told.title, QStringLiteral("Ошибка!"));
    QVERIFY2(told.errorText.contains(reason), qPrintable(told.errorText));
    QVERIFY(loginStayed);
    // The fields hold upper case, though lower case was typed.
    QCOMPARE(keptLogin, QStringLiteral("ДЗО"));
    QCOMPARE(keptPassword, QStringLiteral("DZO1"));
    QCOMPARE(frmMain, nullptr);
}

TRIMELON_QTEST_MAIN(StartupProblemsTest)
#include "startup_problems_test.moc"
