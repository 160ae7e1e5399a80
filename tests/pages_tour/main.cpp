// pages_tour: walks the main window's pages against a development server.
//
//   pages_tour --check --server [https://]HOST:PORT [--ca-file FILE] --user NAME --password TEXT
//              [--shots DIR]
//
// "https://" before the address goes over TLS, trusting the PEM bundle of --ca-file
// instead of the system's store when given.
// A development tool beside the client, never shipped with it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "server_link/config_file.h"
#include "server_link/connection.h"
#include "tour.h"
#include "windows/dialogs/message_window.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/main/startup.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/screens.h"

namespace {

struct Options {
    bool check = false;
    QString host;
    QString port;
    bool https = false;
    QString caFile;
    QString user;
    QString password;
    QString shots;
};

const char* const Usage =
    "usage: pages_tour --check --server [https://]HOST:PORT [--ca-file FILE] --user NAME --password TEXT "
    "[--shots DIR]\n";

// Walks the arguments from index 1, past the program name. The value lambda takes the next
// argument by advancing i, or sets error when none is left; error is checked after each argument
// so that case stops the walk. Only the presence of the server address and of the user is checked
// at the end; the password may be empty.
bool parse(const QStringList& args, Options& options, QString& error)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        auto value = [&]() -> QString {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return QString();
            }
            return args.at(++i);
        };
        if (arg == "--check") {
            options.check = true;
        } else if (arg == "--server") {
            QString server = value();
            options.https = server.startsWith(QStringLiteral("https://"));
            if (options.https)
                server.remove(0, 8);
            const int colon = server.lastIndexOf(':');
            if (colon <= 0 || colon == server.size() - 1) {
                error = "--server wants HOST:PORT";
                return false;
            }
            options.host = server.left(colon);
            options.port = server.mid(colon + 1);
        } else if (arg == "--ca-file") {
            options.caFile = QFileInfo(value()).absoluteFilePath(); // the tour runs in a scratch folder
        } else if (arg == "--user") {
            options.user = value();
        } else if (arg == "--password") {
            options.password = value();
        } else if (arg == "--shots") {
            options.shots = value();
        } else {
            error = "unknown argument " + arg;
            return false;
        }
        if (!error.isEmpty())
            return false;
    }
    if (!options.check && options.shots.isEmpty()) {
        error = "nothing to do: give --check or --shots";
        return false;
    }
    if (options.host.isEmpty() || options.user.isEmpty()) {
        error = "--server and --user are required";
        return false;
    }
    return true;
}

// Only what the options change is set; the protocol is touched only for https, and the CA file
// only when one was given.
ConnectionTransport transport(const Options& options)
{
    ConnectionTransport transport;
    if (options.https)
        transport.protocol = "https";
    if (!options.caFile.isEmpty())
        transport.caFile = options.caFile.toStdString();
    return transport;
}

// Connects and logs in as the client's login window does; config.xml is written
// into a scratch folder made the current one, so the client's own stays untouched.
bool logIn(const Options& options, QString& error)
{
    // The relative path resolves in the scratch folder, because main makes that folder current
    // before calling here. The file is closed so its bytes are on disk before InitializeUnits and
    // Connect run.
    QFile config(QStringLiteral("config.xml"));
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(QByteArray::fromStdString(ConfigFileText(
            options.host.toStdString(), options.port.toStdString(), 0, transport(options)))) < 0) {
        error = "cannot write config.xml";
        return false;
    }
    config.close();
    InitializeUnits();
    if (!Connect(0)) {
        error = "no server at " + options.host + ":" + options.port + ": " +
                QString::fromStdString(ConnectFailureText());
        return false;
    }
    const LoginResult login = TryLogin(options.user.toStdString(), options.password.toStdString());
    // A refusal reports the user name; any other outcome that is not Accepted reports the reason
    // the login gave.
    if (login.outcome != LoginOutcome::Accepted) {
        error = login.outcome == LoginOutcome::Refused
                    ? "login refused for " + options.user
                    : "login failed: " + QString::fromStdString(login.reason);
        return false;
    }
    return true;
}

} // namespace

// Exit codes: 2 for bad arguments or a missing folder, 1 when the login or any step failed, 0
// otherwise.
int main(int argc, char** argv)
{
    // Called before the QApplication object is built.
    Screens::DisableHighDpiScaling();
    QApplication application(argc, argv);
    UseRussianLocale();
    InitWindowResources();
    Options options;
    QString error;
    if (!parse(application.arguments(), options, error)) {
        std::fprintf(stderr, "pages_tour: %s\n%s", qPrintable(error), Usage);
        return 2;
    }
    // Made absolute while the starting folder is still current; after the switch to the scratch
    // folder, a relative path would land inside the temporary folder.
    if (!options.shots.isEmpty())
        options.shots = QDir(options.shots).absolutePath();
    if (!options.shots.isEmpty() && !QDir().mkpath(options.shots)) {
        std::fprintf(stderr, "pages_tour: cannot make %s\n", qPrintable(options.shots));
        return 2;
    }
    // The scratch folder and config.xml inside it are removed when scratch goes out of scope at
    // the end of main.
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path())) {
        std::fprintf(stderr, "pages_tour: no scratch folder\n");
        return 2;
    }
    // No person at the screen: boxes are printed, the keyboard stays as it is.
    MessageBoxes::seam().replace([](MessageBoxes::Kind kind, const QString& text) {
        std::printf("box %s: %s\n", kind == MessageBoxes::Kind::Error ? "error" : "message",
                    qPrintable(text));
    });
    // The replacement ignores every request, so the keyboard layout is never switched.
    KeyboardLayout::seam().replace([](int) {});

    int failed = 0;
    if (!logIn(options, error)) {
        std::printf("FAIL login: %s\n", qPrintable(error));
        failed = 1;
    } else {
        std::printf("ok login\n");
        // The pointer is not kept; what follows reaches this window only through frmMain, which is
        // later deleted.
        new TfrmMain();
        ClientCreate();
        // Set before frmMessage is created.
        TfrmMessage::setApplicationMainWindow(frmMain);
        frmMessage = new TfrmMessage();
        ClientPrepare();
        CreateSortMenu();
        ShowMainWindow();
        Tour tour(options.shots);
        tour.setLogin(options.user, options.password);
        failed = RunTourSteps(tour);
        // The message window goes first and frmMessage is reset, so nothing is left pointing at a
        // freed window once the main window is deleted.
        delete frmMessage;
        frmMessage = nullptr;
        delete frmMain;
    }
    // Runs after a failed login as well as after the tour.
    FreeConnection();
    return failed == 0 ? 0 : 1;
}
