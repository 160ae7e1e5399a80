// The pages tour against the development server: every step passes for an
// account with export, a refused login is a failed step and a non-zero end, and
// arguments it cannot use end it before anything else. Behind a relay that refuses
// every write, the tour ends on its own, each step that writes failing with the
// client's message and the steps that need it skipped.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/dev_server.h"
#include "tests/support/fault_relay.h"
#include "window_driver.h"

using trimelon::testing::DevServer;
using trimelon::testing::FaultRelay;

namespace {

// Runs the tour against 127.0.0.1:port as "ДЗО"; its printed lines, and whether it
// ended by itself within the time limit.
struct TourRun {
    // True only when the tour ended by itself within RunTour's limit. When false, the process was
    // killed, so exitCode and lines come from a run cut short.
    bool ended = false;
    int exitCode = -1;
    // Standard output split on newlines with empty lines dropped, so each entry is one step's
    // line, such as "ok login".
    QStringList lines;
};

// Appends --server after the caller's arguments, starts pages_tour from TRIMELON_BIN_DIR and waits
// up to 300000 ms (five minutes). A tour still running then is killed, so no process outlives the
// case. Unlike tour(), it passes no --shots folder.
TourRun RunTour(QStringList args, int port)
{
    args << "--server" << QStringLiteral("127.0.0.1:%1").arg(port);
    QProcess tour;
    tour.start(qEnvironmentVariable("TRIMELON_BIN_DIR") + "/pages_tour", args);
    TourRun run;
    run.ended = tour.waitForFinished(300000);
    if (!run.ended)
        tour.kill();
    run.exitCode = tour.exitCode();
    run.lines = QString::fromUtf8(tour.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return run;
}

} // namespace

class PagesTourTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tour_data();
    void tour();
    void writesRefused_data();
    void writesRefused();

private:
    // One server serves every row of both tests. It is started once with the demo seed that the
    // rows' accounts and expected lines rely on, and cleanupTestCase stops it.
    std::unique_ptr<DevServer> m_server;
};

void PagesTourTest::initTestCase()
{
    m_server = std::make_unique<DevServer>(
        std::vector<std::string>{"--seed", "demo", "--orgs", "5", "--cases", "200"});
}

void PagesTourTest::cleanupTestCase() { m_server.reset(); }

// Each row gives the expected exit code and lines: 0 when every step passes, 1 when a step fails,
// 2 when the arguments cannot be used. Lines are checked by containment only, so a row lists a
// subset, in any order.
void PagesTourTest::tour_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("withServer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("ДЗО") << "ДЗО"
                         << "DZO1" << true << 0
                         << QStringList{"ok login",
                                        "ok the statistics page opens",
                                        "ok the export page opens",
                                        "ok the case list for each year",
                                        "ok the case list for each filter",
                                        "ok each sort order in both directions",
                                        "ok a search by a name",
                                        "ok a search by a record number",
                                        "ok the side menu opens and closes",
                                        "ok the sort drop-down opens and closes",
                                        "ok lost answer",
                                        "ok lost answer, look-up failed: asked before adding again",
                                        "ok lists not read: the case form says so and reads them again",
                                        "ok cancel"};
    // Only two of its lines are checked; the other steps may print what they like, as long as the
    // tour ends with 0.
    QTest::newRow("РПН without export")
        << "РПН"
        << "RPN1" << true << 0 << QStringList{"ok login", "ok the export page opens"};
    QTest::newRow("wrong password") << "ДЗО"
                                    << "нет" << true << 1 << QStringList{"FAIL login: login refused for ДЗО"};
    // Without --server the tour ends with 2 before printing any step, so no line is expected.
    QTest::newRow("no server given") << "ДЗО"
                                     << "DZO1" << false << 2 << QStringList{};
}

void PagesTourTest::tour()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, withServer);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QTemporaryDir shots;
    QVERIFY(shots.isValid());
    QStringList args{"--check", "--user", user, "--password", password, "--shots", shots.path()};
    QProcess tour;
    // Only rows with withServer get --server; every row gets --check, the account and the
    // screenshot folder.
    if (withServer)
        args << "--server" << QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    tour.start(qEnvironmentVariable("TRIMELON_BIN_DIR") + "/pages_tour", args);
    // A tour still running after two minutes fails the case here, before any output is read.
    QVERIFY(tour.waitForFinished(120000));
    const QStringList printed =
        QString::fromUtf8(tour.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(tour.exitCode(), exitCode);
    // On a missing line the message shows the whole printed output, not the line that was sought.
    for (const QString& line : lines)
        QVERIFY2(printed.contains(line), qPrintable(printed.join('\n')));
    // Screenshots are checked only after a clean run.
    if (exitCode == 0) {
        QVERIFY(QFile::exists(shots.filePath("statistics.png")));
        QVERIFY(QFile::exists(shots.filePath("case-list-sort-drop-down.png")));
    }
}

// Each row names the methods the relay answers with 500 on paths matching the given path, and the
// lines that must appear.
void PagesTourTest::writesRefused_data()
{
    const QString refused = QStringLiteral("Сервер ответил: 500 Internal Server Error");
    const QString add = QStringLiteral("add: a new case through the form, read back from the server");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("lines");
    // Each step that writes fails with the client's own message, which the tour closed.
    QTest::newRow("every write") << QStringList{"POST", "PUT", "DELETE"} << "."
                                 << QStringList{"FAIL " + add + ": Ошибка!: Ошибка при добавления записи / " +
                                                    refused + ".",
                                                "FAIL mark: Ошибка!: Отметка не поставлена. / " + refused,
                                                "FAIL stocks: Ошибка!: Отчетный период не сохранён. / " +
                                                    refused,
                                                "skip change: the case changed through the form, read back: "
                                                "needs the step \"" +
                                                    add + "\", which did not pass",
                                                "ok the case list for each year",
                                                "ok cancel"};
    QTest::newRow("the delete's first call")
        << QStringList{"DELETE"} << "/blob$"
        << QStringList{"FAIL delete: the case deleted after the confirmation, gone from the server: Ошибка!: "
                       "Ошибка при удалении записи / " +
                           refused + ".",
                       "ok " + add, "ok lost answer", "ok cancel"};
}

void PagesTourTest::writesRefused()
{
    QFETCH(QStringList, methods);
    QFETCH(QString, path);
    QFETCH(QStringList, lines);
    // The relay stands between the tour and the server, so the tour is given the relay's port, not
    // the server's.
    FaultRelay relay(m_server->port());
    for (const QString& method : methods)
        relay.setFault(method.toStdString(), path.toStdString(), FaultRelay::Fault::Answer500);
    // RunTour gives this tour five minutes instead of tour()'s two, and no --shots folder.
    const TourRun run = RunTour({"--check", "--user", "ДЗО", "--password", "DZO1"}, relay.port());
    const QString printed = run.lines.join('\n');
    qInfo().noquote() << printed; // whole: a failed check shows only the start of a text
    QVERIFY(run.ended);
    // The refused writes make the tour end with 1, although it ended by itself.
    QCOMPARE(run.exitCode, 1);
    for (const QString& line : lines)
        QVERIFY2(run.lines.contains(line), qPrintable(line));
    // The tour's own line for a step that does not end must not appear, so each refused write has
    // to fail promptly.
    QVERIFY(!printed.contains(QStringLiteral("did not end")));
    // The steps after a failed one still run: the last line is the tour's last step.
    QVERIFY(run.lines.last().endsWith(QStringLiteral(" cancel")));
}

TRIMELON_QTEST_MAIN(PagesTourTest)
#include "pages_tour_test.moc"
