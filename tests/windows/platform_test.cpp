// The stand-ins for the platform services: single instance, keyboard layout, DPI
// arithmetic, the page control with hidden tabs, the workbook opener and the
// mouse-outside test.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#include "window_driver.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/screens.h"
#include "windows/platform/seam.h"
#include "windows/platform/single_instance.h"
#include "windows/platform/workbook_opener.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/page_control.h"

// Each slot checks one platform service, through its seam or with plain widgets. The
// single-instance slots fork, so a second holder is a real second process.
class PlatformTest : public QObject {
    Q_OBJECT
private slots:
    void scopedSeamsRestoreInReverseOrder();
    void singleInstanceHoldsAgainstASecond();
    void singleInstanceIgnoresStaleLockFile();
    void singleInstanceRaceHasOneWinner();
    void singleInstanceEndsOnlyWhenAnotherHolds_data();
    void singleInstanceEndsOnlyWhenAnotherHolds();
    void keyboardLayout_data();
    void keyboardLayout();
    void scaleByDpi_data();
    void scaleByDpi();
    void pageControlKeepsActivePageWhenItsTabHides();
    void workbookOpenerErrors();
    void mouseOutsideEdges_data();
    void mouseOutsideEdges();
};

void PlatformTest::singleInstanceHoldsAgainstASecond()
{
    QTemporaryDir folder;
    {
        // Locks are keyed by name within one folder. A second lock of the same name is refused
        // while the first is held, and a different name in the same folder is granted.
        SingleInstanceLock first(QStringLiteral("Тримелон"), folder.path());
        QVERIFY(first.tryLock());
        SingleInstanceLock second(QStringLiteral("Тримелон"), folder.path());
        QVERIFY(!second.tryLock());
        SingleInstanceLock otherName(QStringLiteral("Другая"), folder.path());
        QVERIFY(otherName.tryLock());
    }
    // The first released its lock when it went away.
    SingleInstanceLock later(QStringLiteral("Тримелон"), folder.path());
    QVERIFY(later.tryLock());
}

void PlatformTest::singleInstanceIgnoresStaleLockFile()
{
    QTemporaryDir folder;
    // A crashed instance leaves its file behind, but no process holds the lock.
    const pid_t child = fork();
    // The child takes the lock and leaves with _exit, which skips the destructor, so the lock file
    // stays behind. The next lock must still be granted, because no living process holds it.
    if (child == 0) {
        SingleInstanceLock crashed(QStringLiteral("Тримелон"), folder.path());
        _exit(crashed.tryLock() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    QCOMPARE(WEXITSTATUS(status), 0);
    SingleInstanceLock next(QStringLiteral("Тримелон"), folder.path());
    // The file left behind exists, so the grant below does not come from a missing file.
    QVERIFY(QFile::exists(next.path()));
    QVERIFY(next.tryLock());
}

void PlatformTest::singleInstanceRaceHasOneWinner()
{
    QTemporaryDir folder;
    int pipeFds[2];
    // The pipe is the start signal: the children block in read until every write end is closed.
    QCOMPARE(pipe(pipeFds), 0);
    constexpr int starters = 8;
    std::vector<pid_t> children;
    for (int i = 0; i < starters; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            // Every child waits for the same start signal, then tries at once and
            // keeps what it got until the parent has counted.
            char go = 0;
            // Each child closes its own copy of the write end; otherwise no read would ever see
            // end of file.
            close(pipeFds[1]);
            if (read(pipeFds[0], &go, 1) < 0)
                _exit(3);
            SingleInstanceLock lock(QStringLiteral("Тримелон"), folder.path());
            const bool won = lock.tryLock();
            // Holding the lock for 300 ms keeps it taken while slower children try, so an early
            // release cannot hand a second win to a later child.
            usleep(300 * 1000);
            _exit(won ? 0 : 1);
        }
        children.push_back(child);
    }
    close(pipeFds[0]);
    close(pipeFds[1]); // end of file starts them all together
    int winners = 0;
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        // Exit 0 means the child won, 1 that it lost, and 3 that its read failed.
        winners += WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    QCOMPARE(winners, 1);
}

// Only "held" ends the second start. A free lock and an unusable folder both let the start go on.
void PlatformTest::singleInstanceEndsOnlyWhenAnotherHolds_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("ends");
    QTest::newRow("another instance holds the lock") << "held" << true;
    QTest::newRow("no instance runs") << "free" << false;
    // A lock file that cannot be made is no sign of a running client.
    QTest::newRow("the lock folder cannot be used") << "unusable" << false;
}

void PlatformTest::singleInstanceEndsOnlyWhenAnotherHolds()
{
    QFETCH(QString, situation);
    QFETCH(bool, ends);
    QTemporaryDir work;
    QString folder = work.filePath("runtime");
    QVERIFY(QDir().mkpath(folder));
    if (situation == "unusable") {
        // A plain file at the folder's path makes the lock folder unusable for SingleInstanceLock.
        folder = work.filePath("a-file"); // a file where the folder should be
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The lock object is made in every situation but taken only in "held".
    SingleInstanceLock running(QStringLiteral("Тримелон"), folder);
    if (situation == "held")
        QVERIFY(running.tryLock());

    const QString boxFile = work.filePath("box");
    const pid_t child = fork();
    if (child == 0) {
        // In the child, the message box writes its text to boxFile. The parent reads that file
        // after the child has ended, because the child's memory is gone with it.
        MessageBoxes::seam().replace([boxFile](MessageBoxes::Kind, const QString& text) {
            QFile file(boxFile);
            if (file.open(QIODevice::WriteOnly))
                file.write(text.toUtf8());
        });
        // When another process holds the lock, CheckSingleInstance shows the box and ends the
        // child with 0. Otherwise it returns, and the child ends with 5.
        CheckSingleInstance(QStringLiteral("Тримелон"), folder);
        _exit(5); // the start went on
    }
    int status = 0;
    waitpid(child, &status, 0);
    // WIFEXITED rules out a child killed by a signal, whose WEXITSTATUS would mean nothing.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), ends ? 0 : 5);
    QFile box(boxFile);
    if (ends) {
        QVERIFY(box.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(box.readAll()), QStringLiteral("Внимание! Программа уже запущена."));
    } else {
        QVERIFY(!box.exists());
    }
}

// The layout name is the id in hexadecimal, zero-padded: 1049 is 0x419, giving "00000419". Only
// the Russian row shows "РУ"; every other id, German included, shows "EN".
void PlatformTest::keyboardLayout_data()
{
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("layoutName");
    QTest::addColumn<QString>("indicator");
    QTest::newRow("Russian") << 1049 << "00000419"
                             << "РУ";
    QTest::newRow("English (US)") << 1033 << "00000409"
                                  << "EN";
    QTest::newRow("German") << 1031 << "00000407"
                            << "EN";
    QTest::newRow("five hex digits") << 0x12345 << "000012345"
                                     << "EN";
}

void PlatformTest::keyboardLayout()
{
    QFETCH(int, languageId);
    QFETCH(QString, layoutName);
    QFETCH(QString, indicator);
    QList<int> requests;
    QString text = QStringLiteral("unchanged");
    {
        // The seam records each requested id instead of switching. It is restored at the closing
        // brace, before the checks run.
        ScopedSeam switcher(KeyboardLayout::seam(), [&requests](int id) { requests.append(id); });
        SetKeyboardLayout(languageId, text);
    }
    QCOMPARE(text, indicator);
    QCOMPARE(KeyboardLayout::LayoutName(languageId), layoutName);
    // SetKeyboardLayout asks exactly once per call, with the id as given, and lastRequested keeps
    // that id after the seam is gone.
    QCOMPARE(requests, QList<int>{languageId});
    QCOMPARE(KeyboardLayout::lastRequested(), languageId);
}

// The expected values drop the fraction. 550 × 120 / 96 is 687.5 and 210 × 120 / 96 is 262.5,
// expected as 687 and 262. At 96 the size is unchanged.
void PlatformTest::scaleByDpi_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("scaled");
    QTest::newRow("550 at 96") << 550 << 96 << 550;
    QTest::newRow("550 at 120") << 550 << 120 << 687;
    QTest::newRow("210 at 120") << 210 << 120 << 262;
    QTest::newRow("360 at 144") << 360 << 144 << 540;
    QTest::newRow("280 at 120") << 280 << 120 << 350;
}

void PlatformTest::scaleByDpi()
{
    QFETCH(int, design);
    QFETCH(int, dpi);
    QFETCH(int, scaled);
    QCOMPARE(Screens::ScaleByDpi(design, dpi), scaled);
}

void PlatformTest::pageControlKeepsActivePageWhenItsTabHides()
{
    // Hiding a tab never changes the active page, even when the hidden tab is the active page's
    // own or when every tab is hidden.
    PageControl control;
    QWidget a, b, c;
    control.addPage(&a, QStringLiteral("A"));
    control.addPage(&b, QStringLiteral("B"));
    control.addPage(&c, QStringLiteral("C"));
    control.setActivePage(&b);
    control.setTabVisible(&b, false);
    QCOMPARE(control.activePage(), &b);
    QCOMPARE(control.visibleTabCaptions(), (QStringList{"A", "C"}));

    control.hideAllTabs();
    QCOMPARE(control.activePage(), &b);
    QVERIFY(control.visibleTabCaptions().isEmpty());

    // Shown again in the order C then A, the captions still follow the order of addPage.
    control.setTabVisible(&c, true);
    control.setTabVisible(&a, true);
    QCOMPARE(control.visibleTabCaptions(), (QStringList{"A", "C"}));
    QCOMPARE(control.activePage(), &b);
    // A click on a tab opens its page.
    control.tabBar()->setCurrentIndex(1);
    QCOMPARE(control.activePage(), &c);
    control.tabBar()->setCurrentIndex(0);
    QCOMPARE(control.activePage(), &a);
}

void PlatformTest::workbookOpenerErrors()
{
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("отчёт.xls"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QStringList opened;
    // The seam is held in an optional so the first replacement can be removed before the second is
    // installed. Reset before emplace keeps the restoring in reverse order, as
    // scopedSeamsRestoreInReverseOrder requires.
    std::optional<ScopedSeam<bool(const QString&)>> opener;
    opener.emplace(WorkbookOpener::seam(), [&opened](const QString& path) {
        opened.append(path);
        return true;
    });
    WorkbookOpener::open(existing);
    QCOMPARE(opened, QStringList{existing});

    // A file that is gone: our own message, the opener is not asked.
    const QString missing = folder.filePath(QStringLiteral("нет.xls"));
    try {
        WorkbookOpener::open(missing);
        QFAIL("a missing file must raise");
    } catch (const std::runtime_error& error) {
        QVERIFY(QString::fromUtf8(error.what()).contains(missing));
    }
    // The count staying at 1 shows the opener was not called for the missing file.
    QCOMPARE(opened.size(), 1);

    // Nothing opens the file type.
    opener.reset();
    opener.emplace(WorkbookOpener::seam(), [](const QString&) { return false; });
    try {
        WorkbookOpener::open(existing);
        QFAIL("an unopened file must raise");
    } catch (const std::runtime_error& error) {
        QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("нет программы")));
    }
}

void PlatformTest::mouseOutsideEdges_data()
{
    QTest::addColumn<QPoint>("offset"); // from the control's top-left corner
    QTest::addColumn<bool>("outside");
    // The control is 100 × 40. The rows show that the right and bottom limits reach one past the
    // last pixel: offsets of 100 across and 40 down count as inside, 101 and 41 as outside, and -1
    // on either axis as outside.
    QTest::newRow("inside") << QPoint(50, 20) << false;
    QTest::newRow("top-left pixel") << QPoint(0, 0) << false;
    QTest::newRow("last column") << QPoint(99, 20) << false;
    QTest::newRow("column just right (R)") << QPoint(100, 20) << false;
    QTest::newRow("one more right") << QPoint(101, 20) << true;
    QTest::newRow("row just below (B)") << QPoint(50, 40) << false;
    QTest::newRow("one more below") << QPoint(50, 41) << true;
    QTest::newRow("left of it") << QPoint(-1, 20) << true;
    QTest::newRow("above it") << QPoint(50, -1) << true;
}

void PlatformTest::mouseOutsideEdges()
{
    QFETCH(QPoint, offset);
    QFETCH(bool, outside);
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    QLabel control(&window);
    control.setGeometry(30, 40, 100, 40);
    window.show();
    // The mapping to global coordinates below is used only once the window is shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint corner = control.mapToGlobal(QPoint(0, 0));
    QCOMPARE(IsMouseOutside(&control, corner + offset), outside);
}

void PlatformTest::scopedSeamsRestoreInReverseOrder()
{
    // The standard function adds one. Each ScopedSeam installs its replacement and, when it ends,
    // puts back whatever was there before, which need not be the standard function.
    Seam<int(int)> seam([](int x) { return x + 1; });
    QCOMPARE(seam(1), 2);
    {
        ScopedSeam outer(seam, [](int x) { return x * 10; });
        QCOMPARE(seam(1), 10);
        {
            ScopedSeam inner(seam, [](int x) { return -x; });
            QCOMPARE(seam(1), -1);
        }
        QCOMPARE(seam(1), 10); // the outer stand-in again, not the standard function
        {
            ScopedSeam empty(seam, {}); // an empty replacement means the standard function
            QCOMPARE(seam(1), 2);
        }
        QCOMPARE(seam(1), 10);
    }
    QCOMPARE(seam(1), 2);
    // Once the last scope has ended, the seam reports itself as not replaced.
    QVERIFY(!seam.isReplaced());
}

TRIMELON_QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
