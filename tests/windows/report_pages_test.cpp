// The statistics and export pages, each built alone without a server: the
// period frame's buttons and calendar, each report button with the report it
// asks for, the frame's basis and period as they stand, the opening of the
// result, the no-data box, a report that fails and a workbook nothing opens.
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

#include "window_driver.h"
#include "windows/dialogs/message_window.h"
#include "windows/pages/export_page.h"
#include "windows/pages/report_launch.h"
#include "windows/pages/statistics_page.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/workbook_opener.h"
#include "windows/widgets/period_frame.h"

namespace {

// One recorded call to the statistics or export seam. The export recorder always stores false in
// local, and tag holds the statistics kind or the export mode. The -1 defaults stay only in fields
// that no call has filled.
struct ReportCall {
    bool stat = false;
    bool local = true;
    int tag = -1;
    int basis = -1;
    TDateTime first = -1;
    TDateTime last = -1;
};

// Converts a calendar day into the TDateTime day count used by the frames, counted from 30
// December 1899. For example, day(1899, 12, 31) is 1 and day(1900, 1, 1) is 2, so results compare
// directly with FirstDay().
TDateTime day(int year, int month, int d) { return QDate(1899, 12, 30).daysTo(QDate(year, month, d)); }

} // namespace

class ReportPagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void pagesAreBuiltWithoutServer();
    void periodButtonsAndIndependentFrames();
    void calendarsSpeakRussian();
    void calendarButtonsSetTheDate_data();
    void calendarButtonsSetTheDate();
    void reportButtonPassesKindBasisAndDates_data();
    void reportButtonPassesKindBasisAndDates();
    void emptyResultShowsNoData();
    void failingReportShowsItsErrorInMessageWindow();
    void workbookNothingOpensShowsDefaultError();

private:
    // Picks the statistics page's period frame when stat is true, otherwise the export page's
    // frame.
    TfrOP* frame(bool stat) const { return stat ? m_stat->frStatOP() : m_export->frExportOP(); }
    // Looks on the statistics page first and falls back to the export page. It returns null when
    // neither page has a button of that name.
    QToolButton* button(const QString& name) const;

    // Fixed clock installed once for the whole run, so Today and Week resolve against 14 May 2025.
    std::unique_ptr<ScopedSeam<QDateTime()>> m_clock;
    // Recorder seams are rebuilt in init() for every test, so each test starts with empty records
    // and default behaviour.
    std::unique_ptr<ScopedSeam<ReportFunctions::StatReport>> m_statReport;
    std::unique_ptr<ScopedSeam<ReportFunctions::ExportList>> m_exportList;
    std::unique_ptr<StatisticsPage> m_stat;
    std::unique_ptr<ExportPage> m_export;
    QList<ReportCall> m_calls;
    QStringList m_opened;
    QStringList m_boxes;
    std::optional<ScopedSeam<bool(const QString&)>> m_opener;
    std::optional<ScopedSeam<void(MessageBoxes::Kind, const QString&)>> m_boxHandler;
    // Path the recorders hand back as the report result. An empty path takes the no-data branch.
    std::string m_nextPath;
    QTemporaryDir m_home;
    QString m_workbook; // an existing file that the recorders name as written
};

void ReportPagesTest::initTestCase()
{
    // The time is fixed at 10:30 on a Wednesday, so the Week button lands on the previous
    // Wednesday, 7 May.
    m_clock = std::make_unique<ScopedSeam<QDateTime()>>(
        DayClock::seam(), []() { return QDateTime(QDate(2025, 5, 14), QTime(10, 30)); }); // a Wednesday
    // The pages run without the main window, so the shared message window is created here for
    // failing reports to show in.
    frmMessage = new TfrmMessage();
    QVERIFY(m_home.isValid());
    m_workbook = m_home.filePath("отчёт.xls");
    QFile workbook(m_workbook);
    // Opening for writing creates the empty file, so the path is an existing workbook for the
    // opener and for the error text.
    QVERIFY(workbook.open(QIODevice::WriteOnly));
}

void ReportPagesTest::cleanupTestCase()
{
    // Nulling the global after deleting it keeps later code from reaching a freed window.
    delete frmMessage;
    frmMessage = nullptr;
    m_clock.reset();
}

void ReportPagesTest::init()
{
    m_calls.clear();
    m_opened.clear();
    m_boxes.clear();
    // Restored on every test because emptyResultShowsNoData clears it.
    m_nextPath = m_workbook.toStdString();
    m_statReport = std::make_unique<ScopedSeam<ReportFunctions::StatReport>>(
        ReportFunctions::statSeam(),
        [this](const ReportContext&, bool local, int kind, int basis, TDateTime first, TDateTime last) {
            m_calls.append({true, local, kind, basis, first, last});
            return m_nextPath;
        });
    m_exportList = std::make_unique<ScopedSeam<ReportFunctions::ExportList>>(
        ReportFunctions::exportSeam(),
        [this](const ReportContext&, int mode, int basis, TDateTime first, TDateTime last) {
            // The export recorder has no local argument, so it records false there and marks the
            // call as not statistics.
            m_calls.append({false, false, mode, basis, first, last});
            return m_nextPath;
        });
    m_opener.emplace(WorkbookOpener::seam(), RecordOpenedInto(m_opened));
    m_boxHandler.emplace(MessageBoxes::seam(), RecordBoxesInto(m_boxes));
    // Both pages are rebuilt each test, so basis and period changes never carry over between
    // tests.
    m_stat = std::make_unique<StatisticsPage>();
    m_export = std::make_unique<ExportPage>();
    for (TfrOP* each : {m_stat->frStatOP(), m_export->frExportOP()}) {
        // Without a server the basis list starts empty. The tests then rely on ResetPeriod opening
        // the period on 1 January 2025.
        each->cbbOPSelector->addItems(BasisTexts());
        ResetPeriod(each->dedtBegin, each->dedtEnd);
    }
    m_stat->show();
    m_export->show();
    // Clicks and focus checks need mapped, exposed windows.
    QVERIFY(QTest::qWaitForWindowExposed(m_stat.get()));
    QVERIFY(QTest::qWaitForWindowExposed(m_export.get()));
}

void ReportPagesTest::cleanup()
{
    // The pages are destroyed before the seams are removed, so anything they run on teardown still
    // hits the recorders.
    m_stat.reset();
    m_export.reset();
    m_statReport.reset();
    m_exportList.reset();
    m_opener.reset();
    m_boxHandler.reset();
    // Every report path, including a failing one, must restore the wait cursor it sets.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

QToolButton* ReportPagesTest::button(const QString& name) const
{
    if (auto* found = m_stat->findChild<QToolButton*>(name))
        return found;
    return m_export->findChild<QToolButton*>(name);
}

void ReportPagesTest::pagesAreBuiltWithoutServer()
{
    QCOMPARE(m_stat->objectName(), QStringLiteral("tsStatistics"));
    QCOMPARE(m_export->objectName(), QStringLiteral("tsExport"));
    QCOMPARE(m_stat->frStatOP()->objectName(), QStringLiteral("frStatOP"));
    QCOMPARE(m_export->frExportOP()->objectName(), QStringLiteral("frExportOP"));
    QCOMPARE(m_stat->pnlStatWork()->objectName(), QStringLiteral("pnlStatWork"));
    QCOMPARE(m_stat->reportButton(StatReportKind::InstitutionsWork)->objectName(),
             QStringLiteral("PngSpeedButton1"));
    QCOMPARE(m_export->exportButton(ExportKind::NotLabConfirmed)->objectName(),
             QStringLiteral("btnExportExcelPodZabol"));
    // Building the pages must not start any report.
    QVERIFY(m_calls.isEmpty());
}

void ReportPagesTest::periodButtonsAndIndependentFrames()
{
    TfrOP* stat = m_stat->frStatOP();
    TfrOP* exportFrame = m_export->frExportOP();
    QTest::mouseClick(stat->btnWeek, Qt::LeftButton);
    QCOMPARE(stat->dedtBegin->date(), QDate(2025, 5, 7)); // Wednesday a week ago
    QCOMPARE(stat->dedtEnd->date(), QDate(2025, 5, 14));
    // Week on the statistics frame leaves the export frame at its reset start date.
    QCOMPARE(exportFrame->dedtBegin->date(), QDate(2025, 1, 1)); // the other frame keeps its period
    QTest::mouseClick(exportFrame->btnToday, Qt::LeftButton);
    QCOMPARE(exportFrame->dedtBegin->date(), QDate(2025, 5, 14));
    QCOMPARE(exportFrame->dedtEnd->date(), QDate(2025, 5, 14));
    QCOMPARE(stat->dedtBegin->date(), QDate(2025, 5, 7));
    // FirstDay() yields the same day count as day(), here for 7 May.
    QCOMPARE(stat->FirstDay(), day(2025, 5, 7));

    // Enter in the basis list moves on to the first day.
    m_stat->activateWindow();
    stat->cbbOPSelector->setFocus();
    QTRY_VERIFY(stat->cbbOPSelector->hasFocus());
    PressKey(stat->cbbOPSelector, Qt::Key_Return);
    QVERIFY(stat->dedtBegin->hasFocus());
}

void ReportPagesTest::calendarsSpeakRussian()
{
    // Uses the begin edit of one frame and the end edit of the other to cover both frames and both
    // edits.
    for (DayEdit* edit : {m_stat->frStatOP()->dedtBegin, m_export->frExportOP()->dedtEnd}) {
        const QLocale locale = edit->calendarWidget()->locale();
        QCOMPARE(locale.language(), QLocale::Russian);
        QCOMPARE(locale.standaloneMonthName(5), QStringLiteral("май"));
        // Qt numbers weekdays from Monday as 1, so 3 is Wednesday.
        QCOMPARE(locale.standaloneDayName(3, QLocale::ShortFormat), QStringLiteral("ср"));
    }
    // The application-wide default locale uses a decimal comma as well.
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
}

void ReportPagesTest::calendarButtonsSetTheDate_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("firstDay");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Сегодня") << "btnCalendarToday" << day(2025, 5, 14) << "14.05.2025";
    // An emptied date is the date 0, shown empty, and goes to the report as it is.
    QTest::newRow("Очистить") << "btnCalendarClear" << 0.0 << "";
}

void ReportPagesTest::calendarButtonsSetTheDate()
{
    QFETCH(QString, button);
    QFETCH(double, firstDay);
    QFETCH(QString, shown);
    TfrOP* frame = m_stat->frStatOP();
    // Starts from a date unlike both expected results, so each button visibly changes it.
    frame->dedtBegin->setDate(QDate(2024, 3, 3));
    QCalendarWidget* calendar = frame->dedtBegin->calendarWidget();
    QVERIFY(calendar != nullptr);
    auto* pressed = calendar->findChild<QToolButton*>(button);
    QVERIFY(pressed != nullptr);
    QTest::mouseClick(pressed, Qt::LeftButton);
    QCOMPARE(frame->FirstDay(), firstDay);
    QCOMPARE(frame->dedtBegin->text().trimmed(), shown);
    // Launching a report checks that the calendar result reaches the report unchanged, including
    // the 0 of a cleared date.
    QTest::mouseClick(this->button("btnStatPril1"), Qt::LeftButton);
    QCOMPARE(m_calls.size(), 1);
    QCOMPARE(m_calls.front().first, firstDay);
}

void ReportPagesTest::reportButtonPassesKindBasisAndDates_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("stat");
    QTest::addColumn<int>("tag");
    // Each row pairs a button with the page it belongs to and the kind or mode it must pass on.
    QTest::newRow("appendix 1") << "btnStatPril1" << true << 1;
    QTest::newRow("appendix 2") << "btnStatPril2" << true << 2;
    QTest::newRow("region report") << "btnStatPril2CGIE" << true << 12;
    QTest::newRow("appendix 3") << "btnStatPril3" << true << 3;
    QTest::newRow("appendix 4") << "btnStatRemaining" << true << 4;
    QTest::newRow("treatments") << "btnStatObrab" << true << 5;
    QTest::newRow("work report") << "PngSpeedButton1" << true << 10;
    QTest::newRow("case list") << "btnExportExcel" << false << 1;
    QTest::newRow("case list checked") << "btnExportListUnic" << false << 3;
    QTest::newRow("not confirmed") << "btnExportExcelPodZabol" << false << 2;
}

void ReportPagesTest::reportButtonPassesKindBasisAndDates()
{
    QFETCH(QString, button);
    QFETCH(bool, stat);
    QFETCH(int, tag);
    TfrOP* used = frame(stat);
    TfrOP* other = frame(!stat);
    // The other frame gets a different basis and date, so a report reading the wrong frame would
    // be caught.
    other->cbbOPSelector->setCurrentIndex(0);
    other->dedtBegin->setDate(QDate(2020, 1, 1));
    // The period goes as it stands, even backwards; the action reads the frame
    // when it runs.
    used->cbbOPSelector->setCurrentIndex(2);
    used->dedtBegin->setDate(QDate(2024, 6, 30));
    used->dedtEnd->setDate(QDate(2024, 6, 1));
    QToolButton* pressed = this->button(button);
    QVERIFY(pressed != nullptr);
    QTest::mouseClick(pressed, Qt::LeftButton);

    QCOMPARE(m_calls.size(), 1);
    const ReportCall& call = m_calls.front();
    QCOMPARE(call.stat, stat);
    // Reports launched from these buttons are never local.
    QCOMPARE(call.local, false);
    QCOMPARE(call.tag, tag);
    QCOMPARE(call.basis, 2);
    QCOMPARE(call.first, day(2024, 6, 30));
    QCOMPARE(call.last, day(2024, 6, 1));
    // The returned workbook is opened exactly once, and no box appears.
    QCOMPARE(m_opened, QStringList{m_workbook});
    QVERIFY(m_boxes.isEmpty());
}

void ReportPagesTest::emptyResultShowsNoData()
{
    // An empty result path must show the no-data message box and open nothing.
    m_nextPath.clear();
    QTest::mouseClick(button("btnStatPril3"), Qt::LeftButton);
    QCOMPARE(m_calls.size(), 1);
    QVERIFY(m_opened.isEmpty());
    // The recorder prefixes each box with its kind, so this is a plain message and not an error.
    QCOMPARE(m_boxes, QStringList{"message: Данные отсутствуют"});
}

void ReportPagesTest::failingReportShowsItsErrorInMessageWindow()
{
    const QString error = QStringLiteral(
        "Не удалось сохранить книгу /нет/папки/приложение №1 14.05.2025.xls");
    bool waitCursor = false;
    // Overrides the recorder installed by init() only until the end of this test.
    ScopedSeam<ReportFunctions::StatReport> failing(
        ReportFunctions::statSeam(),
        [error, &waitCursor](const ReportContext&, bool, int, int, TDateTime, TDateTime) -> std::string {
            // the report runs on the worker: the cursor is looked at on the window's thread
            QMetaObject::invokeMethod(
                qApp,
                [&waitCursor] {
                    // BlockingQueuedConnection runs this on the application thread and waits for
                    // it, so waitCursor is set before the exception. Calling it from the
                    // application thread itself would deadlock.
                    waitCursor = QApplication::overrideCursor() != nullptr &&
                                 QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                },
                Qt::BlockingQueuedConnection);
            // The page must catch this and show the message text unchanged.
            throw std::runtime_error(error.toStdString());
        });
    ModalDriver driver;
    // Enter closes the message window so the click can return.
    driver.then(PressEnter());
    QTest::mouseClick(button("btnStatPril1"), Qt::LeftButton);
    // The report finishes asynchronously, so the check retries until the message has been seen and
    // closed.
    QTRY_VERIFY(!driver.seen().empty() && !frmMessage->isVisible());
    QVERIFY(waitCursor);
    const SeenMessage& seen = driver.seen().front();
    QCOMPARE(seen.mode, msgtError);
    QCOMPARE(seen.title, QStringLiteral("Ошибка!"));
    QCOMPARE(seen.errorText, error);
    // The failure goes only to the message window: nothing is opened and no box appears.
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_boxes.isEmpty());
}

void ReportPagesTest::workbookNothingOpensShowsDefaultError()
{
    // Shadows the recording opener for this test, so every open reports failure.
    ScopedSeam<bool(const QString&)> nothingOpens(WorkbookOpener::seam(),
                                                  [](const QString&) { return false; });
    QTest::mouseClick(button("btnExportExcel"), Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(m_boxes.front().startsWith("error: "));
    // The single error box must name the workbook that could not be opened.
    QVERIFY(m_boxes.front().contains(m_workbook));
}

TRIMELON_QTEST_MAIN(ReportPagesTest)
#include "report_pages_test.moc"
