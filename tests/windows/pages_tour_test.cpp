// The pages tour against the development server: every step passes for an
// account with export, a refused login is a failed step and a non-zero end, and
// arguments it cannot use end it before anything else.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/dev_server.h"
#include "window_driver.h"

using trimelon::testing::DevServer;

class PagesTourTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tour_data();
    void tour();

private:
    std::unique_ptr<DevServer> m_server;
};

void PagesTourTest::initTestCase()
{
    m_server = std::make_unique<DevServer>(
        std::vector<std::string>{"--seed", "demo", "--orgs", "5", "--cases", "200"});
}

void PagesTourTest::cleanupTestCase() { m_server.reset(); }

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
                                        "ok cancel"};
    QTest::newRow("РПН without export")
        << "РПН"
        << "RPN1" << true << 0 << QStringList{"ok login", "ok the export page opens"};
    QTest::newRow("wrong password") << "ДЗО"
                                    << "нет" << true << 1 << QStringList{"FAIL login: login refused for ДЗО"};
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
    if (withServer)
        args << "--server" << QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    QProcess tour;
    tour.start(qEnvironmentVariable("TRIMELON_BIN_DIR") + "/pages_tour", args);
    QVERIFY(tour.waitForFinished(120000));
    const QStringList printed =
        QString::fromUtf8(tour.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(tour.exitCode(), exitCode);
    for (const QString& line : lines)
        QVERIFY2(printed.contains(line), qPrintable(printed.join('\n')));
    if (exitCode == 0) {
        QVERIFY(QFile::exists(shots.filePath("statistics.png")));
        QVERIFY(QFile::exists(shots.filePath("case-list-sort-drop-down.png")));
    }
}

TRIMELON_QTEST_MAIN(PagesTourTest)
#include "pages_tour_test.moc"
