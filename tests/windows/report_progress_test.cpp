// A report that takes long, through the report buttons of the main window,
// against the development server behind a loopback relay that trickles the
// answer of the first organisation: the window keeps handling events, the
// progress window names the organisation, "Отмена" or Esc ends the work with no
// workbook written (an earlier one stays) and no message, and the next report
// works; closing the main window ends the work the same way; a report that is
// over at once shows no progress window at all.
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

#include "server_link/connection.h"
#include "server_link/program_folders.h"
#include "tests/support/dev_server.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/stalling_relay.h"
#include "window_driver.h"
#include "windows/dialogs/progress_window.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/main/startup.h"
#include "windows/pages/report_worker.h"
#include "windows/pages/statistics_page.h"
#include "windows/platform/workbook_opener.h"
#include "windows/widgets/day_edit.h"
#include "windows/widgets/period_frame.h"

using trimelon::testing::DevServer;
using trimelon::testing::StallingRelay;

namespace {

const std::vector<std::string> DemoArgs{"--seed", "demo", "--orgs", "5", "--cases", "200"};
// Long enough for a loaded machine; the 1 s goal is measured by the benchmark.
constexpr qint64 GenerousMs = 15000;

QString today() { return QDate::currentDate().toString("dd.MM.yyyy"); }

// Counts the events of one type that reach a widget.
class EventCounter : public QObject {
public:
    EventCounter(QObject* watched, QEvent::Type type) : m_type(type) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

// Notes every progress window that shows.
class ProgressShowings : public QObject {
public:
    ProgressShowings() { qApp->installEventFilter(this); }
    ~ProgressShowings() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TfrmProgress*>(watched))
            ++count;
        return false;
    }
};

} // namespace

class ReportProgressTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void cancelEndsATricklingReport_data();
    void cancelEndsATricklingReport();
    void closingTheMainWindowEndsTheReport();
    void aFastReportShowsNoProgressWindow();

private:
    void click(const QString& buttonName);
    // While the report trickles: a posted event reaches the main window, then
    // once the progress window shows the first organisation, `act` runs.
    void whenTheOrganisationShows(QTimer& poll, const std::function<void(TfrmProgress*)>& act);
    QString exportPath(const QString& templateName) const
    {
        return m_appDir + "/export/" + templateName + " " + today() + ".xls";
    }

    QTemporaryDir m_home;
    QString m_appDir;
    std::unique_ptr<DevServer> m_server;
    std::unique_ptr<StallingRelay> m_relay;
    QStringList m_opened;
    QStringList m_boxes;
    std::optional<ScopedSeam<bool(const QString&)>> m_opener;
    std::optional<ScopedSeam<void(MessageBoxes::Kind, const QString&)>> m_boxHandler;
    QString m_stepSeen;
    bool m_eventHandled = false;
    QElapsedTimer m_sinceAct;
};

void ReportProgressTest::initTestCase()
{
    QVERIFY(UseScratchHome(m_home));
    m_server = std::make_unique<DevServer>(DemoArgs);
    m_relay = std::make_unique<StallingRelay>(m_server->port());
    trimelon::testing::WriteMinimalConfig(m_home.path().toStdString(), m_relay->portText());
    m_appDir = m_home.filePath("app");
    QVERIFY(QDir().mkpath(m_appDir + "/data"));
    QVERIFY(QDir().mkpath(m_appDir + "/export"));
    const QDir templates(qEnvironmentVariable("TRIMELON_BIN_DIR") + "/data");
    for (const QString& name : templates.entryList({"*.xls"}, QDir::Files))
        QVERIFY(QFile::copy(templates.filePath(name), m_appDir + "/data/" + name));
    SetAppDirForTesting((m_appDir + "/").toStdString());
    InitializeUnits();
    QVERIFY(Connect(0));
}

void ReportProgressTest::init()
{
    m_opened.clear();
    m_boxes.clear();
    m_stepSeen.clear();
    m_eventHandled = false;
    m_sinceAct.invalidate();
    m_opener.emplace(WorkbookOpener::seam(), RecordOpenedInto(m_opened));
    m_boxHandler.emplace(MessageBoxes::seam(), RecordBoxesInto(m_boxes));
    QVERIFY(Login("ДЗО", "DZO1"));
    QVERIFY(OpenMainWindow());
    TfrOP* frame = frmMain->statisticsPage()->frStatOP();
    frame->dedtBegin->setDate(QDate(2015, 1, 1));
    frame->dedtEnd->setDate(QDate::currentDate());
}

void ReportProgressTest::cleanup()
{
    CloseMainWindow();
    m_relay->setFault(StallingRelay::Fault::None);
    m_opener.reset();
    m_boxHandler.reset();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(RunningWorkProgress(), nullptr);
    QDir(m_appDir + "/export").removeRecursively();
    QVERIFY(QDir().mkpath(m_appDir + "/export"));
}

void ReportProgressTest::cleanupTestCase()
{
    FinalizeUnits();
    m_relay.reset();
    m_server.reset();
}

void ReportProgressTest::click(const QString& buttonName)
{
    auto* button = frmMain->findChild<QToolButton*>(buttonName);
    QVERIFY2(button != nullptr, qPrintable(buttonName));
    QTest::mouseClick(button, Qt::LeftButton);
}

void ReportProgressTest::whenTheOrganisationShows(QTimer& poll, const std::function<void(TfrmProgress*)>& act)
{
    auto posted = std::make_shared<std::unique_ptr<EventCounter>>();
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [this, &poll, act, posted] {
        TfrmProgress* progress = RunningWorkProgress();
        if (progress == nullptr || !progress->isVisible())
            return;
        if (!*posted) {
            *posted = std::make_unique<EventCounter>(frmMain, QEvent::User);
            QCoreApplication::postEvent(frmMain, new QEvent(QEvent::User));
            return;
        }
        m_eventHandled = (*posted)->count > 0;
        if (!m_eventHandled || !progress->lblStep->text().startsWith(QStringLiteral("Организация 1 из 5: «")))
            return;
        m_stepSeen = progress->lblStep->text();
        poll.stop();
        m_sinceAct.start();
        act(progress);
    });
    poll.start();
}

void ReportProgressTest::cancelEndsATricklingReport_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Отмена") << false;
    QTest::newRow("Esc") << true;
}

void ReportProgressTest::cancelEndsATricklingReport()
{
    QFETCH(bool, escape);
    const QString earlier = exportPath(QStringLiteral("приложение №1"));
    QVERIFY(WriteWholeFile(earlier, "a workbook written earlier"));
    // The list of organisations comes; the first organisation's answer trickles.
    m_relay->setFault(StallingRelay::Fault::Trickle, 1);

    QTimer poll;
    whenTheOrganisationShows(poll, [escape](TfrmProgress* progress) {
        if (escape)
            QTest::keyClick(progress, Qt::Key_Escape);
        else
            QTest::mouseClick(progress->btnCancel, Qt::LeftButton);
    });
    ModalDriver driver;
    click(QStringLiteral("btnStatPril1"));

    QVERIFY(m_eventHandled);
    QVERIFY2(m_sinceAct.isValid(), "the progress window never showed the organisation");
    QVERIFY2(m_sinceAct.elapsed() < GenerousMs, qPrintable(QString::number(m_sinceAct.elapsed())));
    QVERIFY(m_stepSeen.endsWith(QStringLiteral("»")));
    QVERIFY(driver.seen().empty());
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(ReadWholeFile(earlier), QByteArray("a workbook written earlier"));
    QCOMPARE(QDir(m_appDir + "/export").entryList(QDir::Files).size(), 1);

    // The session goes on: the same report, nothing trickling, is written and opened.
    m_relay->setFault(StallingRelay::Fault::None);
    QFile::remove(earlier);
    click(QStringLiteral("btnStatPril1"));
    QCOMPARE(m_opened, QStringList{earlier});
    QVERIFY(driver.seen().empty());
}

void ReportProgressTest::closingTheMainWindowEndsTheReport()
{
    m_relay->setFault(StallingRelay::Fault::Trickle, 1);
    QTimer poll;
    whenTheOrganisationShows(poll, [](TfrmProgress*) { frmMain->close(); });
    ModalDriver driver;
    click(QStringLiteral("btnStatPril1"));

    QVERIFY2(m_sinceAct.isValid(), "the progress window never showed the organisation");
    QVERIFY2(m_sinceAct.elapsed() < GenerousMs, qPrintable(QString::number(m_sinceAct.elapsed())));
    QVERIFY(!frmMain->isVisible());
    QVERIFY(driver.seen().empty());
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_boxes.isEmpty());
    QVERIFY(QDir(m_appDir + "/export").entryList(QDir::Files).isEmpty());
    // the session is left for the program's end to close
    QVERIFY(Client->HasSession());
}

void ReportProgressTest::aFastReportShowsNoProgressWindow()
{
    ProgressShowings showings;
    QElapsedTimer took;
    took.start();
    click(QStringLiteral("PngSpeedButton1")); // the work report: one query
    const qint64 ms = took.elapsed();
    QCOMPARE(m_opened.size(), 1);
    if (ms >= ProgressDelay.count())
        QSKIP("the machine is too loaded for a report to end within the delay");
    QCOMPARE(showings.count, 0);
}

TRIMELON_QTEST_MAIN(ReportProgressTest)
#include "report_progress_test.moc"
