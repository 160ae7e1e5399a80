// The Windows services of the client under Windows (or Wine): the named mutex taken
// twice and by a second process, the interface language in the registry, the
// keyboard layouts as far as the system switches them, the workbook handed to the
// shell by its association, and the monitors.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <utility>

#include <windows.h>

#include "windows/platform/keyboard_layout.h"
#include "windows/platform/language_setting.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/screens.h"
#include "windows/platform/single_instance.h"
#include "windows/platform/workbook_opener.h"

namespace {

// The roles this program takes when it starts itself (a second client, a program
// the shell opens a workbook with), chosen by the environment.
constexpr const char* CheckInstanceRole = "TRIMELON_TEST_CHECK_INSTANCE"; // value: the box file
constexpr const char* OpenedLogRole = "TRIMELON_TEST_OPENED_LOG";         // value: the log file

const QString MutexName = QStringLiteral("Тримелон проверка %1").arg(::GetCurrentProcessId());

// Starts this program again with the environment variable set and waits for it;
// its exit code, or -1 when it did not end.
int RunSelf(const char* role, const QString& value, const QString& mutexName)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(role), value);
    env.insert(QStringLiteral("TRIMELON_TEST_MUTEX"), mutexName);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QString RegistryText(const wchar_t* key, const QString& name)
{
    wchar_t value[256] = {};
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, key, reinterpret_cast<LPCWSTR>(name.utf16()), RRF_RT_REG_SZ,
                       nullptr, value, &size) != ERROR_SUCCESS)
        return QStringLiteral("(none)");
    return QString::fromWCharArray(value);
}

void SetRegistryText(const QString& key, const QString& name, const QString& text,
                     HKEY root = HKEY_CURRENT_USER)
{
    HKEY handle = nullptr;
    ::RegCreateKeyExW(root, reinterpret_cast<LPCWSTR>(key.utf16()), 0, nullptr, 0, KEY_WRITE, nullptr,
                      &handle, nullptr);
    ::RegSetValueExW(handle, name.isEmpty() ? nullptr : reinterpret_cast<LPCWSTR>(name.utf16()), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(text.utf16()), static_cast<DWORD>((text.size() + 1) * 2));
    ::RegCloseKey(handle);
}

} // namespace

class PlatformWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void mutexTakenTwice();
    void secondStartEndsOnlyWhenAnotherHolds_data();
    void secondStartEndsOnlyWhenAnotherHolds();
    void languageInTheRegistry();
    void keyboardLayouts_data();
    void keyboardLayouts();
    void workbookGoesToItsAssociatedProgram();
    void monitorsAndWorkAreas();
};

void PlatformWindowsTest::mutexTakenTwice()
{
    {
        SingleInstanceLock first(MutexName);
        QVERIFY(first.tryLock());
        QVERIFY(first.tryLock()); // held already: still held
        SingleInstanceLock second(MutexName);
        QVERIFY(!second.tryLock());
        QVERIFY(second.heldElsewhere());
        SingleInstanceLock otherName(MutexName + QStringLiteral(" другой"));
        QVERIFY(otherName.tryLock());
    }
    // Gone with its holder.
    SingleInstanceLock later(MutexName);
    QVERIFY(later.tryLock());
}

void PlatformWindowsTest::secondStartEndsOnlyWhenAnotherHolds_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("another instance holds the mutex") << true;
    QTest::newRow("no instance runs") << false;
}

// The second process runs CheckSingleInstance: with the mutex held here it shows
// the box and ends with 0 at once; otherwise it goes on (and ends with 5).
void PlatformWindowsTest::secondStartEndsOnlyWhenAnotherHolds()
{
    QFETCH(bool, held);
    QTemporaryDir work;
    const QString mutexName = MutexName + (held ? QStringLiteral(" занят") : QStringLiteral(" свободен"));
    SingleInstanceLock running(mutexName);
    if (held)
        QVERIFY(running.tryLock());
    const QString boxFile = work.filePath(QStringLiteral("окно.txt"));
    QCOMPARE(RunSelf(CheckInstanceRole, boxFile, mutexName), held ? 0 : 5);
    QFile box(boxFile);
    if (held) {
        QVERIFY(box.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(box.readAll()), QStringLiteral("Внимание! Программа уже запущена."));
    } else {
        QVERIFY(!box.exists());
    }
}

void PlatformWindowsTest::languageInTheRegistry()
{
    const QString name = LanguageSetting::KeyName();
    QCOMPARE(name, QStringLiteral("windows_platform_windows_test.exe"));
    SetRegistryText(QStringLiteral("Software\\i18n"), name, QStringLiteral("en"));
    QCOMPARE(LanguageSetting::Record(QStringLiteral("ru")), QString());
    QCOMPARE(RegistryText(L"Software\\i18n", name), QStringLiteral("ru"));
    QCOMPARE(LanguageSetting::Recorded(), QStringLiteral("ru"));
}

void PlatformWindowsTest::keyboardLayouts_data()
{
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("indicator");
    QTest::newRow("Russian") << KeyboardLayout::LangRussian << "РУ";
    QTest::newRow("English (US)") << KeyboardLayout::LangEnglishUS << "EN";
    QTest::newRow("Russian again") << KeyboardLayout::LangRussian << "РУ";
}

void PlatformWindowsTest::keyboardLayouts()
{
    QFETCH(int, languageId);
    QFETCH(QString, indicator);
    QString text;
    SetKeyboardLayout(languageId, text);
    QCOMPARE(text, indicator);
    const int active = KeyboardLayout::ActiveLanguage();
    if (active != languageId) {
        // Wine activates only the layouts of its X keyboard; the indicator is what
        // the client promises there.
        const HKL loaded = ::LoadKeyboardLayoutW(
            KeyboardLayout::LayoutName(languageId).toStdWString().c_str(), 0);
        QVERIFY2(loaded != nullptr, "the layout could not even be loaded");
        QSKIP(qPrintable(QStringLiteral("the system loads the layout %1 but keeps %2 active")
                             .arg(KeyboardLayout::LayoutName(languageId))
                             .arg(active, 4, 16, QLatin1Char('0'))));
    }
    QCOMPARE(active, languageId);
}

// A file type of its own is associated with this program for the test; the shell
// starts it with the workbook's path, which it writes into a log.
void PlatformWindowsTest::workbookGoesToItsAssociatedProgram()
{
    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("Рабочий стол Иванова"));
    QVERIFY(QDir().mkpath(folder));
    const QString book = QDir::toNativeSeparators(
        folder + QStringLiteral("/Оперативная информация 13.12.2026.trimtest"));
    QFile file(book);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString log = work.filePath(QStringLiteral("opened.txt"));
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    // The user's own classes, where Windows looks first; Wine reads only the
    // machine's, which its user (an administrator) may write.
    const QString command = QStringLiteral("\"%1\" \"%2\"").arg(program, QStringLiteral("%1"));
    for (const auto& [root, prefix] : {std::pair{HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\")},
                                       std::pair{HKEY_CLASSES_ROOT, QString()}}) {
        SetRegistryText(prefix + QStringLiteral(".trimtest"), QString(), QStringLiteral("Trimelon.Test"),
                        root);
        SetRegistryText(prefix + QStringLiteral("Trimelon.Test\\shell\\open\\command"), QString(), command,
                        root);
    }
    qputenv(OpenedLogRole, log.toUtf8());
    try {
        WorkbookOpener::open(book);
    } catch (const std::runtime_error& error) {
        QFAIL(error.what());
    }
    qunsetenv(OpenedLogRole);
    // The program writes the path once it runs; the file may stand empty for a while.
    const auto opened = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!opened().isEmpty(), 30000);
    QCOMPARE(opened(), book);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\Trimelon.Test");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\.trimtest");
    ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Trimelon.Test");
    ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L".trimtest");

    // A type nothing opens: the client's own words.
    const QString orphan = work.filePath(QStringLiteral("отчёт.trimtest-none"));
    QFile none(orphan);
    QVERIFY(none.open(QIODevice::WriteOnly));
    none.close();
    try {
        WorkbookOpener::open(orphan);
        QFAIL("a file nothing opens must raise");
    } catch (const std::runtime_error& error) {
        QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("нет программы")));
    }
}

void PlatformWindowsTest::monitorsAndWorkAreas()
{
    const QVector<QRect> monitors = Screens::MonitorBounds();
    QVERIFY(!monitors.isEmpty());
    QWidget window;
    window.setGeometry(50, 50, 200, 100);
    window.show();
    const QRect area = Screens::WorkAreaOf(&window);
    QVERIFY(!area.isEmpty());
    QVERIFY2(
        std::any_of(monitors.begin(), monitors.end(), [&area](const QRect& m) { return m.contains(area); }),
        "the work area lies on no monitor");
    if (QGuiApplication::platformName() == QLatin1String("windows")) {
        // The system's own figures for the primary monitor.
        QCOMPARE(monitors.first().size(),
                 QSize(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)));
        QCOMPARE(monitors.size(), ::GetSystemMetrics(SM_CMONITORS));
    }
}

int main(int argc, char** argv)
{
    // The workbook's program: write the path it was given.
    if (const QString log = qEnvironmentVariable(OpenedLogRole); !log.isEmpty() && argc > 1) {
        int count = 0;
        wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
        QFile out(log);
        if (count > 1 && out.open(QIODevice::WriteOnly))
            out.write(QString::fromWCharArray(args[1]).toUtf8());
        ::LocalFree(args);
        return 0;
    }
    // A second client.
    if (const QString boxFile = qEnvironmentVariable(CheckInstanceRole); !boxFile.isEmpty()) {
        QCoreApplication application(argc, argv);
        MessageBoxes::seam().replace([boxFile](MessageBoxes::Kind, const QString& text) {
            QFile file(boxFile);
            if (file.open(QIODevice::WriteOnly))
                file.write(text.toUtf8());
        });
        CheckSingleInstance(qEnvironmentVariable("TRIMELON_TEST_MUTEX"));
        return 5; // the start went on
    }
    // Wine passes no QT_ variables on: the offscreen platform (no display needed), and
    // QtTest's report on the standard output, not the debugger's channel.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
    QApplication application(argc, argv);
    PlatformWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "platform_windows_test.moc"
