// The main window after a login as "ДЗО" against the development server with demo
// data: what its creation fills, the period frames, the report buttons with their
// tags, the opening of the result, the no-data box, a report that fails, the
// title and the sort button's two widths, and the fade on close.
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/program_folders.h"
#include "tests/support/dev_server.h"
#include "window_driver.h"
#include "windows/animation_module.h"
#include "windows/client_app.h"
#include "windows/main_window.h"
#include "windows/period_frame.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/platform/language_setting.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/page_control.h"
#include "windows/platform/workbook_opener.h"
#include "windows/report_launch.h"
#include "windows/startup.h"

using trimelon::testing::DevServer;

namespace {

struct ReportCall {
    bool stat = false;
    bool local = true;
    int tag = -1;
    int basis = -1;
    TDateTime first = -1;
    TDateTime last = -1;
};

TDateTime day(int year, int month, int d) { return QDate(1899, 12, 30).daysTo(QDate(year, month, d)); }

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void creationFillsListsAndHidesDataEntry();
    void periodButtonsAndIndependentFrames();
    void calendarButtonsSetTheDate_data();
    void calendarButtonsSetTheDate();
    void reportButtonPassesTagBasisAndDates_data();
    void reportButtonPassesTagBasisAndDates();
    void emptyResultShowsNoData();
    void failingReportShowsItsErrorInMessageWindow();
    void workbookNothingOpensShowsDefaultError();
    void realAppendixOneIsSavedAndOpened();
    void realWorkbookThatCannotBeSavedShowsError();
    void titleHintByLabelWidth_data();
    void titleHintByLabelWidth();
    void sortButtonByGap_data();
    void sortButtonByGap();
    void closeFadesOutAndClosesOnce();

private:
    std::unique_ptr<DevServer> m_server;
    QTemporaryDir m_home;
    QList<ReportCall> m_calls;
    QStringList m_opened;
    QStringList m_boxes;
    std::string m_nextPath;
    QString m_workbook;
};

void MainWindowTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config-home")));
    QVERIFY(QDir::setCurrent(m_home.path()));
    KeyboardLayout::setSwitcher([](int) {});
    PeriodClock::setClock([]() { return QDateTime(QDate(2025, 5, 14), QTime(10, 30)); });  // a Wednesday
    m_server = std::make_unique<DevServer>(std::vector<std::string>{"--seed", "demo", "--orgs", "5", "--cases", "200"});
    QFile config(m_home.filePath("config.xml"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<config><connection><ip>127.0.0.1</ip><port>%1</port><mo_id>0</mo_id>"
                                "</connection></config>")
                     .arg(m_server->port())
                     .toUtf8());
    config.close();

    // The program's folder is a fresh one with the templates, so that the workbooks
    // made here meet no other test's.
    const QString appDir = m_home.filePath("app");
    QVERIFY(QDir().mkpath(appDir + "/data"));
    const QDir templates(qEnvironmentVariable("TRIMELON_BIN_DIR") + "/data");
    for (const QString& name : templates.entryList({"*.xls"}, QDir::Files))
        QVERIFY(QFile::copy(templates.filePath(name), appDir + "/data/" + name));
    SetAppDirForTesting((appDir + "/").toStdString());

    InitializeUnits();
    QVERIFY(Connect(0));
    QVERIFY(Login("ДЗО", "DZO1"));
    QCOMPARE(CurrentMO, 0);
    new TfrmMain();
    TfrmMessage::setApplicationMainWindow(frmMain);
    frmMessage = new TfrmMessage();
    ClientPrepare();
    frmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmMain));

    m_workbook = m_home.filePath("отчёт.xls");
    QFile workbook(m_workbook);
    QVERIFY(workbook.open(QIODevice::WriteOnly));
    workbook.close();
}

void MainWindowTest::init()
{
    m_calls.clear();
    m_opened.clear();
    m_boxes.clear();
    m_nextPath = m_workbook.toStdString();
    ReportFunctions::set(
        [this](bool local, int kind, int basis, TDateTime first, TDateTime last) {
            m_calls.append({true, local, kind, basis, first, last});
            return m_nextPath;
        },
        [this](int mode, int basis, TDateTime first, TDateTime last) {
            m_calls.append({false, false, mode, basis, first, last});
            return m_nextPath;
        });
    WorkbookOpener::setOpener([this](const QString& path) {
        m_opened << path;
        return true;
    });
    MessageBoxes::setHandler([this](MessageBoxes::Kind kind, const QString& text) {
        m_boxes << (kind == MessageBoxes::Kind::Error ? "error: " : "message: ") + text;
    });
}

void MainWindowTest::cleanup()
{
    ReportFunctions::set({}, {});
    WorkbookOpener::setOpener({});
    MessageBoxes::setHandler({});
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void MainWindowTest::cleanupTestCase()
{
    delete frmMessage;
    delete frmMain;
    FinalizeUnits();
    m_server.reset();
}

void MainWindowTest::creationFillsListsAndHidesDataEntry()
{
    QCOMPARE(frmMain->pcMain->visibleTabCaptions(), (QStringList{"Статистика", "Экспорт"}));
    QVERIFY(frmMain->pnlStatWork->isVisible());
    QVERIFY(!frmMain->pnlMenu->isVisible());
    QCOMPARE(frmMain->cbbCurrentYear->count(), 9);
    QCOMPARE(frmMain->cbbCurrentYear->itemText(0), QStringLiteral("Все года"));
    QCOMPARE(frmMain->cbbCurrentYear->currentIndex(), 0);  // the option was added with 0
    QCOMPARE(frmMain->cbbMestoUkusa->count(), 16);          // the demo dictionary of bite places
    QVERIFY(frmMain->cbbFam->count() > 0);
    QCOMPARE(OrderBy, std::string(" ORDER BY r.id ASC"));
    QCOMPARE(RequiredControls.size(), 9);
    QCOMPARE(OptionalControls.size(), 9);
    QCOMPARE(Tag(frmMain->btnObrab), 10);
    QCOMPARE(Tag(frmMain->btnInfoAdmin), 7);
    QCOMPARE(LanguageSetting::Recorded(), QStringLiteral("ru"));
    QCOMPARE(KeyboardLayout::lastRequested() != 0, true);
}

void MainWindowTest::periodButtonsAndIndependentFrames()
{
    TfrOP* stat = frmMain->frStatOP;
    TfrOP* exportFrame = frmMain->frExportOP;
    ResetPeriod(stat->dedtBegin, stat->dedtEnd);
    ResetPeriod(exportFrame->dedtBegin, exportFrame->dedtEnd);
    QTest::mouseClick(stat->btnWeek, Qt::LeftButton);
    QCOMPARE(stat->dedtBegin->date(), QDate(2025, 5, 7));  // Wednesday a week ago
    QCOMPARE(stat->dedtEnd->date(), QDate(2025, 5, 14));
    QCOMPARE(exportFrame->dedtBegin->date(), QDate(2025, 1, 1));  // the other frame keeps its period
    QTest::mouseClick(exportFrame->btnToday, Qt::LeftButton);
    QCOMPARE(exportFrame->dedtBegin->date(), QDate(2025, 5, 14));
    QCOMPARE(exportFrame->dedtEnd->date(), QDate(2025, 5, 14));
    QCOMPARE(stat->dedtBegin->date(), QDate(2025, 5, 7));
    QCOMPARE(stat->FirstDay(), day(2025, 5, 7));

    // Enter in the basis list moves on to the first day.
    stat->cbbOPSelector->setFocus();
    QVERIFY(WaitFor([&]() { return stat->cbbOPSelector->hasFocus(); }));
    PressKey(stat->cbbOPSelector, Qt::Key_Return);
    QVERIFY(stat->dedtBegin->hasFocus());
}

void MainWindowTest::calendarButtonsSetTheDate_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("firstDay");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Сегодня") << "btnCalendarToday" << day(2025, 5, 14) << "14.05.2025";
    // An emptied date is the date 0, shown empty, and goes to the report as it is.
    QTest::newRow("Очистить") << "btnCalendarClear" << 0.0 << "";
}

void MainWindowTest::calendarButtonsSetTheDate()
{
    QFETCH(QString, button);
    QFETCH(double, firstDay);
    QFETCH(QString, shown);
    TfrOP* frame = frmMain->frStatOP;
    frame->dedtBegin->setDate(QDate(2024, 3, 3));
    QCalendarWidget* calendar = frame->dedtBegin->calendarWidget();
    QVERIFY(calendar != nullptr);
    auto* pressed = calendar->findChild<QToolButton*>(button);
    QVERIFY(pressed != nullptr);
    QTest::mouseClick(pressed, Qt::LeftButton);
    QCOMPARE(frame->FirstDay(), firstDay);
    QCOMPARE(frame->dedtBegin->text().trimmed(), shown);
    QTest::mouseClick(frmMain->btnStatPril1, Qt::LeftButton);
    QCOMPARE(m_calls.size(), 1);
    QCOMPARE(m_calls.front().first, firstDay);
}

void MainWindowTest::reportButtonPassesTagBasisAndDates_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("stat");
    QTest::addColumn<int>("tag");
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

void MainWindowTest::reportButtonPassesTagBasisAndDates()
{
    QFETCH(QString, button);
    QFETCH(bool, stat);
    QFETCH(int, tag);
    TfrOP* frame = stat ? frmMain->frStatOP : frmMain->frExportOP;
    TfrOP* other = stat ? frmMain->frExportOP : frmMain->frStatOP;
    other->cbbOPSelector->setCurrentIndex(0);
    other->dedtBegin->setDate(QDate(2020, 1, 1));
    // The period goes as it stands, even backwards; the action reads the frame
    // when it runs.
    frame->cbbOPSelector->setCurrentIndex(2);
    frame->dedtBegin->setDate(QDate(2024, 6, 30));
    frame->dedtEnd->setDate(QDate(2024, 6, 1));
    auto* pressed = frmMain->findChild<QToolButton*>(button);
    QVERIFY(pressed != nullptr);
    QTest::mouseClick(pressed, Qt::LeftButton);

    QCOMPARE(m_calls.size(), 1);
    const ReportCall& call = m_calls.front();
    QCOMPARE(call.stat, stat);
    QCOMPARE(call.local, false);
    QCOMPARE(call.tag, tag);
    QCOMPARE(call.basis, 2);
    QCOMPARE(call.first, day(2024, 6, 30));
    QCOMPARE(call.last, day(2024, 6, 1));
    QCOMPARE(m_opened, QStringList{m_workbook});
    QVERIFY(m_boxes.isEmpty());
}

void MainWindowTest::emptyResultShowsNoData()
{
    m_nextPath.clear();
    QTest::mouseClick(frmMain->btnStatPril3, Qt::LeftButton);
    QCOMPARE(m_calls.size(), 1);
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_boxes, QStringList{"message: Данные отсутствуют"});
}

void MainWindowTest::failingReportShowsItsErrorInMessageWindow()
{
    const QString error = QStringLiteral("Не удалось сохранить книгу /нет/папки/приложение №1 14.05.2025.xls");
    bool waitCursor = false;
    ReportFunctions::set(
        [error, &waitCursor](bool, int, int, TDateTime, TDateTime) -> std::string {
            waitCursor = QApplication::overrideCursor() != nullptr &&
                         QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            throw std::runtime_error(error.toStdString());
        },
        {});
    ModalDriver driver;
    driver.then(PressEnter());
    QTest::mouseClick(frmMain->btnStatPril1, Qt::LeftButton);
    QVERIFY(WaitFor([&]() { return !driver.seen().empty() && !frmMessage->isVisible(); }));
    QVERIFY(waitCursor);
    const SeenMessage& seen = driver.seen().front();
    QCOMPARE(seen.mode, msgtError);
    QCOMPARE(seen.title, QStringLiteral("Ошибка!"));
    QCOMPARE(seen.errorText, error);
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_boxes.isEmpty());
}

void MainWindowTest::workbookNothingOpensShowsDefaultError()
{
    WorkbookOpener::setOpener([](const QString&) { return false; });
    QTest::mouseClick(frmMain->btnExportExcel, Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(m_boxes.front().startsWith("error: "));
    QVERIFY(m_boxes.front().contains(m_workbook));
}

void MainWindowTest::realAppendixOneIsSavedAndOpened()
{
    ReportFunctions::set({}, {});
    frmMain->frStatOP->cbbOPSelector->setCurrentIndex(0);
    frmMain->frStatOP->dedtBegin->setDate(QDate(2015, 1, 1));
    frmMain->frStatOP->dedtEnd->setDate(QDate::currentDate());
    QTest::mouseClick(frmMain->btnStatPril1, Qt::LeftButton);
    QCOMPARE(m_boxes, QStringList());
    QCOMPARE(m_opened.size(), 1);
    const QFileInfo saved(m_opened.front());
    QVERIFY(saved.exists());
    QVERIFY(saved.size() > 0);
    QCOMPARE(saved.absolutePath(), m_home.filePath("app/export"));
    QCOMPARE(saved.fileName(),
             QStringLiteral("приложение №1 %1.xls").arg(QDate::currentDate().toString("dd.MM.yyyy")));
}

void MainWindowTest::realWorkbookThatCannotBeSavedShowsError()
{
    // The export folder replaced by a plain file: no workbook can be saved there,
    // whoever runs the test.
    ReportFunctions::set({}, {});
    const QString exportDir = m_home.filePath("app/export");
    QVERIFY(QDir(exportDir).removeRecursively());
    QFile blocker(exportDir);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    frmMain->frStatOP->dedtBegin->setDate(QDate(2015, 1, 1));
    frmMain->frStatOP->dedtEnd->setDate(QDate::currentDate());
    ModalDriver driver;
    driver.then(PressEnter());
    QTest::mouseClick(frmMain->btnStatPril1, Qt::LeftButton);
    QVERIFY(WaitFor([&]() { return !driver.seen().empty() && !frmMessage->isVisible(); }));
    QVERIFY(QFile::remove(exportDir));
    QVERIFY(QDir().mkpath(exportDir));
    const SeenMessage& seen = driver.seen().front();
    QCOMPARE(seen.mode, msgtError);
    QCOMPARE(seen.title, QStringLiteral("Ошибка!"));
    QVERIFY2(seen.errorText.contains(QStringLiteral("приложение №1")), qPrintable(seen.errorText));
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_boxes.isEmpty());
}

void MainWindowTest::titleHintByLabelWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("hint");
    QTest::newRow("580") << 580 << false;
    QTest::newRow("581") << 581 << true;
}

void MainWindowTest::titleHintByLabelWidth()
{
    QFETCH(int, width);
    QFETCH(bool, hint);
    frmMain->lblInfo->setToolTip(QString());
    frmMain->lblInfo->setFixedWidth(width);
    QApplication::setApplicationDisplayName(QStringLiteral("Тримелон"));
    SetProgramTitle(QStringLiteral("Тримелон"), 1.95f);
    QCOMPARE(frmMain->lblInfo->toolTip(), hint ? QStringLiteral("Тримелон v1.95") : QString());
    QCOMPARE(frmMain->lblInfo->text(), QStringLiteral("Тримелон v1.95"));
    QCOMPARE(frmMain->lblPO->text(), QStringLiteral("Тримелон v1.95"));
    QCOMPARE(frmMessage->windowTitle(), QStringLiteral("Тримелон v1.95"));
    // An unchanged title rewrites nothing: a page header stays.
    frmMain->lblInfo->setText(QStringLiteral("Заголовок страницы"));
    SetProgramTitle(QStringLiteral("Тримелон"), 1.95f);
    QCOMPARE(frmMain->lblInfo->text(), QStringLiteral("Заголовок страницы"));
    frmMain->lblInfo->setMinimumWidth(10);
    frmMain->lblInfo->setMaximumWidth(QWIDGETSIZE_MAX);
    frmMain->lblInfo->setText(QStringLiteral("Тримелон v1.95"));
}

void MainWindowTest::sortButtonByGap_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("width");
    QTest::newRow("190") << 190 << "Сортировка" << 186;
    QTest::newRow("189") << 189 << "" << 54;
}

void MainWindowTest::sortButtonByGap()
{
    QFETCH(int, gap);
    QFETCH(QString, caption);
    QFETCH(int, width);
    frmMain->btnSort->move(682, 8);
    frmMain->btnMenu->move(682 + gap, 8);
    AdjustSortButton(frmMain->btnMenu, frmMain->btnSort);
    QCOMPARE(frmMain->btnSort->text(), caption);
    QCOMPARE(frmMain->btnSort->width(), width);
}

void MainWindowTest::closeFadesOutAndClosesOnce()
{
    ScopedAnimationDuration slow(1500);
    QSignalSpy closed(frmMain, &TfrmMain::closed);
    QTest::mouseClick(frmMain->btnClose, Qt::LeftButton);
    QTest::qWait(AnimationDuration / 2);
    QVERIFY(frmMain->isVisible());
    const int halfway = AlphaBlendValue(frmMain);
    QVERIFY(halfway < 255 && halfway > 0);
    QTest::mouseClick(frmMain->btnClose, Qt::LeftButton);  // restarts from where it stands
    QTest::qWait(AnimationDuration / 2);
    QVERIFY(frmMain->isVisible());
    QVERIFY(WaitFor([&]() { return !closed.isEmpty(); }));
    QTest::qWait(100);
    QCOMPARE(closed.size(), 1);
    QVERIFY(!frmMain->isVisible());
    QCOMPARE(AlphaBlendValue(frmMain), 0);
}

TRIMELON_QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
