#include "windows/main/startup.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QPointer>
#include <QTextStream>
#include <cmath>
#include <stdexcept>

#include "records/constants.h"
#include "server_link/config_file.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/program_folders.h"
#include "server_link/server_options.h"
#include "sql/value_texts.h"
#include "windows/dialogs/excel_message_box.h"
#include "windows/dialogs/message_window.h"
#include "windows/main/client_app.h"
#include "windows/main/drive_mode.h"
#include "windows/main/error_guard.h"
#include "windows/main/main_window.h"
#include "windows/main/menu_sort.h"
#include "windows/platform/late_error.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/screens.h"
#include "windows/platform/single_instance.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/gray_out.h"

namespace {

const QString OutdatedText = QStringLiteral(
    "Вы используйте устаревшую версию программы, скачайте с сайта ЗОРВИН обновление до версии: ");

// The windows the application object owns: freed at the end of the main block,
// before the units' finalisation.
QList<QPointer<QWidget>>& ownedWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

template <class T> T* own(T* window)
{
    ownedWindows().append(window);
    return window;
}

void freeOwnedWindows()
{
    for (QPointer<QWidget>& window : ownedWindows())
        delete window.data();
    ownedWindows().clear();
    frmMain = nullptr;
    frmMessage = nullptr;
    TfrmMessage::setApplicationMainWindow(nullptr);
}

// The server's version as the outdated-version message shows it, or an empty text
// when this client may run. A version that is no number counts as outdated and is
// shown as the server holds it.
QString OutdatedVersionText()
{
    try {
        const float serverVersion = VersionSource::number()();
        if (serverVersion <= ClientVersion)
            return QString(); // NaN compares false and lands below
        return QString::fromStdString(FloatToText(3, serverVersion));
    } catch (const std::invalid_argument&) {
        return QString::fromStdString(VersionSource::text()());
    }
}

// Answers every plain message box by writing it to the file named by
// TRIMELON_BOX_LOG, one line per box; used by the scripts that drive the client
// without a person at the screen.
void InstallBoxLogFromEnvironment()
{
    const QString path = qEnvironmentVariable("TRIMELON_BOX_LOG");
    if (path.isEmpty())
        return;
    MessageBoxes::seam().replace([path](MessageBoxes::Kind kind, const QString& text) {
        QFile file(path);
        if (file.open(QIODevice::Append | QIODevice::Text)) {
            QTextStream out(&file);
            out << (kind == MessageBoxes::Kind::Error ? "error\t" : "message\t")
                << QString(text).replace('\n', QStringLiteral("\\n")) << '\n';
        }
    });
}

} // namespace

Seam<float()>& VersionSource::number()
{
    static Seam<float()> number(GetServerVersion);
    return number;
}

Seam<std::string()>& VersionSource::text()
{
    static Seam<std::string()> text(
        []() { return OptionValueToText(GetOption("version", TCurrency::FromDouble(1.8), 0)); });
    return text;
}

void InitializeUnits()
{
    TwoDigitYearCenturyWindow = 99;
    InitializeServerLink();
    AnimationDuration = 300;
    GrayOutForms.reset();
}

void FinalizeUnits()
{
    try {
        FinalizeServerLink();
    } catch (const std::exception& error) {
        // The file could not be written; still close the session on the server.
        TellLateError(error.what());
        FreeConnection();
    }
}

int RunMainBlock()
{
    // The application's title until the main window writes its own.
    QApplication::setApplicationDisplayName(QString::fromStdString(ProgramTitle));
    CheckSingleInstance(QString::fromStdString(ProgramTitle));

    frmMessage = own(new TfrmMessage());

    // A config.xml that cannot be read is kept as it is; this run uses the default
    // server, and the user hears of it once.
    if (!ConfigReadProblem().empty())
        frmMessage->ShowModalForm(msgtError, QStringLiteral("Внимание"),
                                  QString::fromStdString(ConfigReadProblem()));

    const bool connected = Connect(0);
    // A folder the system could not name (the desktop, the application data) is told
    // once; the run goes on, and what needs the folder says so where it fails.
    if (!ProgramFoldersProblem().empty())
        frmMessage->ShowModalForm(msgtError, QStringLiteral("Ошибка!"),
                                  QString::fromStdString(ProgramFoldersProblem()));

    if (!connected) {
        // Settings that name no server are the file's fault, and a server that fails
        // its certificate check is no network failure: each says so.
        frmMessage->ShowModalForm(msgtError, QStringLiteral("Ошибка!"),
                                  QString::fromStdString(ConnectFailureText()));
        freeOwnedWindows();
        return 0;
    }

    const QString outdated = OutdatedVersionText();
    if (!outdated.isEmpty()) {
        frmMessage->ShowModalForm(msgtError, QStringLiteral("Внимание"), OutdatedText + outdated);
        freeOwnedWindows();
        return 0;
    }

    if (frmMessage->ShowModalForm(msgtLogin, QStringLiteral("Авторизация"), QString()) != mrOk) {
        freeOwnedWindows();
        return 0;
    }

    own(new TfrmMain());
    ClientCreate();
    TfrmMessage::setApplicationMainWindow(frmMain);
    frmMessage = own(new TfrmMessage());
    ClientPrepare();
    CreateSortMenu();

    QEventLoop loop;
    QObject::connect(frmMain, &TfrmMain::closed, &loop, &QEventLoop::quit);
    ShowMainWindow();
    loop.exec();

    freeOwnedWindows();
    return 0;
}

void ShowMainWindow()
{
    frmMain->show();
    frmMain->activateWindow();
}

void UseRussianLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

// The windows' images live in the static library; this pulls them into the program.
void InitWindowResources() { Q_INIT_RESOURCE(windows); }

int ClientMain(int argc, char** argv)
{
    Screens::DisableHighDpiScaling();
    ChooseFolderLayout();
    InitializeUnits();
    int code = 0;
    {
        TrimelonApplication application(argc, argv);
        UseRussianLocale();
        InitWindowResources();
        // The menu entry's name and icon (found where the program is installed): the
        // desktop shows the program's windows under them.
        QGuiApplication::setDesktopFileName(QStringLiteral("org.trimelon.trimelon"));
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.trimelon.trimelon")));
        InstallBoxLogFromEnvironment();
        InstallDriveFromEnvironment();
        InstallExcelMessageBox();
        try {
            code = RunMainBlock();
        } catch (const std::exception& error) {
            MessageBoxes::showError(QString::fromUtf8(error.what()));
        }
    }
    FinalizeUnits();
    return code;
}
