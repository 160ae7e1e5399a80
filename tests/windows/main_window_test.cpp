// The main window after a login as "ДЗО" against the development server with demo
// data, built afresh for each case: what its creation and load fill, a real
// report saved and opened or failing to save, the title and the sort button's
// two widths, and the fade on close. The report pages alone are checked in
// report_pages_test.cpp.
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
#include <QVariantAnimation>
#include <optional>

#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/program_folders.h"
#include "tests/support/dev_server.h"
#include "tests/support/scratch_folder.h"
#include "window_driver.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/main/side_menu.h"
#include "windows/main/startup.h"
#include "windows/main/title_bar.h"
#include "windows/pages/about_page.h"
#include "windows/pages/case_form.h"
#include "windows/pages/case_form_pages.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/settings_page.h"
#include "windows/pages/statistics_page.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/platform/language_setting.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/workbook_opener.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/button_tag.h"
#include "windows/widgets/page_control.h"
#include "windows/widgets/period_frame.h"

using trimelon::testing::DevServer;

namespace {

} // namespace

// init installs recording seams for opening workbooks and for message boxes, then opens a fresh
// main window. cleanup closes that window before dropping the seams, and checks that no override
// cursor was left behind. The server, the scratch home and the fixed clock live for the whole test
// case.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void creationFillsListsAndHidesDataEntry();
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
    QStringList m_opened;
    QStringList m_boxes;
    // These seams are optional members so that init can emplace fresh ones for each case and
    // cleanup can reset them.
    std::optional<ScopedSeam<bool(const QString&)>> m_opener;
    std::optional<ScopedSeam<void(MessageBoxes::Kind, const QString&)>> m_boxHandler;
    std::unique_ptr<ScopedSeam<QDateTime()>> m_clock;
};

void MainWindowTest::initTestCase()
{
    QVERIFY(UseScratchHome(m_home));
    // The day clock returns one fixed moment for the whole run, so code that reads it sees the
    // same day on every run.
    m_clock = std::make_unique<ScopedSeam<QDateTime()>>(
        DayClock::seam(), []() { return QDateTime(QDate(2025, 5, 14), QTime(10, 30)); }); // a Wednesday

    // The program's folder is a fresh one with the templates, so that the workbooks
    // made here meet no other test's.
    const QString appDir = m_home.filePath("app");
    QVERIFY(QDir().mkpath(appDir + "/data"));
    const QDir templates(qEnvironmentVariable("TRIMELON_BIN_DIR") + "/data");
    // Only the *.xls templates are copied. SetAppDirForTesting is given the folder with a trailing
    // slash.
    for (const QString& name : templates.entryList({"*.xls"}, QDir::Files))
        QVERIFY(QFile::copy(templates.filePath(name), appDir + "/data/" + name));
    SetAppDirForTesting((appDir + "/").toStdString());

    m_server = std::make_unique<DevServer>(
        std::vector<std::string>{"--seed", "demo", "--orgs", "5", "--cases", "200"});
    QVERIFY(ConnectAsSupervisor(m_home, *m_server));
    // Connecting as supervisor leaves CurrentMO at 0.
    QCOMPARE(CurrentMO, 0);
}

void MainWindowTest::init()
{
    m_opened.clear();
    m_boxes.clear();
    m_opener.emplace(WorkbookOpener::seam(), RecordOpenedInto(m_opened));
    m_boxHandler.emplace(MessageBoxes::seam(), RecordBoxesInto(m_boxes));
    QVERIFY(OpenMainWindow());
}

void MainWindowTest::cleanup()
{
    CloseMainWindow();
    m_opener.reset();
    m_boxHandler.reset();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void MainWindowTest::cleanupTestCase()
{
    FinalizeUnits();
    m_server.reset();
    m_clock.reset();
}

void MainWindowTest::creationFillsListsAndHidesDataEntry()
{
    // With data entry hidden, only the two tabs Статистика and Экспорт are visible, and the side
    // menu panel is not shown.
    QCOMPARE(frmMain->pcMain()->visibleTabCaptions(), (QStringList{"Статистика", "Экспорт"}));
    QVERIFY(frmMain->statisticsPage()->pnlStatWork()->isVisible());
    QVERIFY(!frmMain->pnlMenu()->isVisible());
    QComboBox* year = frmMain->settingsPage()->cbbCurrentYear();
    // The year list holds 9 items, with "Все года" at index 0. Index 0 is selected because the
    // stored option is 0.
    QCOMPARE(year->count(), 9);
    QCOMPARE(year->itemText(0), QStringLiteral("Все года"));
    QCOMPARE(year->currentIndex(), 0);                                // the option was added with 0
    QCOMPARE(frmMain->casePlacePage()->cbbMestoUkusa()->count(), 16); // the demo dictionary of bite places
    QVERIFY(frmMain->casePatientPage()->cbbFam()->count() > 0);
    QCOMPARE(frmMain->state().OrderBy, std::string(" ORDER BY r.id ASC"));
    QCOMPARE(frmMain->caseForm()->RequiredControls.size(), 9);
    QCOMPARE(frmMain->caseForm()->OptionalControls.size(), 9);
    QCOMPARE(Tag(frmMain->pnlMenu()->btnObrab()), 10);
    QCOMPARE(Tag(frmMain->caseListPage()->btnInfoAdmin()), 7);
    QCOMPARE(LanguageSetting::Recorded(), QStringLiteral("ru"));
    QCOMPARE(KeyboardLayout::lastRequested() != 0, true);
}

void MainWindowTest::realAppendixOneIsSavedAndOpened()
{
    TfrOP* frame = frmMain->statisticsPage()->frStatOP();
    // The report runs from 2015 to today. The workbook must be written under app/export and named
    // "приложение №1" followed by today's date in dd.MM.yyyy form. It is then handed to the
    // recording opener once, with no message box.
    frame->cbbOPSelector->setCurrentIndex(0);
    frame->dedtBegin->setDate(QDate(2015, 1, 1));
    frame->dedtEnd->setDate(QDate::currentDate());
    QTest::mouseClick(frmMain->statisticsPage()->reportButton(StatReportKind::OperativeInfo), Qt::LeftButton);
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
    const QString exportDir = m_home.filePath("app/export");
    // Removing the folder and creating a file with its name makes every save into app/export fail.
    QVERIFY(QDir(exportDir).removeRecursively());
    QFile blocker(exportDir);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TfrOP* frame = frmMain->statisticsPage()->frStatOP();
    frame->dedtBegin->setDate(QDate(2015, 1, 1));
    frame->dedtEnd->setDate(QDate::currentDate());
    ModalDriver driver;
    driver.then(PressEnter());
    QTest::mouseClick(frmMain->statisticsPage()->reportButton(StatReportKind::OperativeInfo), Qt::LeftButton);
    // QTRY_VERIFY keeps processing events until a message was recorded and the message window is
    // no longer visible.
    QTRY_VERIFY(!driver.seen().empty() && !frmMessage->isVisible());
    // The export folder is restored before the checks, so a failing comparison below cannot leave
    // it blocked for later cases.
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
    // 580 and 581 bracket the threshold: at label width 580 no tooltip is set, and at 581 the full
    // title is also put into the tooltip.
    QTest::newRow("580") << 580 << false;
    QTest::newRow("581") << 581 << true;
}

void MainWindowTest::titleHintByLabelWidth()
{
    QFETCH(int, width);
    QFETCH(bool, hint);
    frmMain->lblInfo()->setToolTip(QString());
    frmMain->lblInfo()->setFixedWidth(width);
    QApplication::setApplicationDisplayName(QStringLiteral("Тримелон"));
    SetProgramTitle(QStringLiteral("Тримелон"), 1.95f);
    QCOMPARE(frmMain->lblInfo()->toolTip(), hint ? QStringLiteral("Тримелон v1.95") : QString());
    QCOMPARE(frmMain->lblInfo()->text(), QStringLiteral("Тримелон v1.95"));
    QCOMPARE(frmMain->aboutPage()->lblPO()->text(), QStringLiteral("Тримелон v1.95"));
    QCOMPARE(frmMessage->windowTitle(), QStringLiteral("Тримелон v1.95"));
    // An unchanged title rewrites nothing: a page header stays.
    frmMain->lblInfo()->setText(QStringLiteral("Заголовок страницы"));
    SetProgramTitle(QStringLiteral("Тримелон"), 1.95f);
    QCOMPARE(frmMain->lblInfo()->text(), QStringLiteral("Заголовок страницы"));
    // The label's sizing and text are put back, so the next row and later cases start from the
    // usual title label.
    frmMain->lblInfo()->setMinimumWidth(10);
    frmMain->lblInfo()->setMaximumWidth(QWIDGETSIZE_MAX);
    frmMain->lblInfo()->setText(QStringLiteral("Тримелон v1.95"));
}

void MainWindowTest::sortButtonByGap_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("width");
    // The menu button is placed gap pixels to the right of the sort button's left edge at x 682. A
    // gap of 190 keeps the caption "Сортировка" at width 186. A gap of 189 drops the caption and
    // narrows the button to 54.
    QTest::newRow("190") << 190 << "Сортировка" << 186;
    QTest::newRow("189") << 189 << "" << 54;
}

void MainWindowTest::sortButtonByGap()
{
    QFETCH(int, gap);
    QFETCH(QString, caption);
    QFETCH(int, width);
    QToolButton* sort = frmMain->caseListPage()->btnSort();
    QToolButton* menu = frmMain->caseListPage()->btnMenu();
    sort->move(682, 8);
    menu->move(682 + gap, 8);
    AdjustSortButton(menu, sort);
    QCOMPARE(sort->text(), caption);
    QCOMPARE(sort->width(), width);
}

void MainWindowTest::closeFadesOutAndClosesOnce()
{
    QSignalSpy closed(frmMain, &TfrmMain::closed);
    QTest::mouseClick(frmMain->pnlTitle()->btnClose(), Qt::LeftButton);
    QVariantAnimation* fade = RunningAnimation(frmMain);
    QVERIFY(fade != nullptr);
    // At half the fade's duration the window must still be visible, with an alpha strictly between
    // 0 and 255.
    fade->setCurrentTime(fade->duration() / 2);
    QVERIFY(frmMain->isVisible());
    const int halfway = AlphaBlendValue(frmMain);
    QVERIFY(halfway < 255 && halfway > 0);
    QTest::mouseClick(frmMain->pnlTitle()->btnClose(), Qt::LeftButton); // restarts from where it stands
    // A second click restarts the fade from the current alpha, so the alpha never rises above the
    // halfway value.
    QVERIFY(AlphaBlendValue(frmMain) <= halfway);
    fade = RunningAnimation(frmMain);
    QVERIFY(fade != nullptr);
    fade->setCurrentTime(fade->duration() / 2);
    QVERIFY(frmMain->isVisible());
    fade->setCurrentTime(fade->duration());
    // Once the fade reaches its end, closed is emitted exactly once. Processing further events
    // then confirms that the first click adds no second emission.
    QTRY_COMPARE(closed.size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(closed.size(), 1);
    QVERIFY(!frmMain->isVisible());
    QCOMPARE(AlphaBlendValue(frmMain), 0);
}

TRIMELON_QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
