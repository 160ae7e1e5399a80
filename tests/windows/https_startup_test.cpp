// An https server the client cannot trust, as the user meets it: at start, the one
// message under "Ошибка!" names the failed check and the server, and the program
// ends; at login (the server's certificate changed after the start), the message
// names it the same way, never as a wrong password, and the login page stays.
#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "server_link/config_file.h"
#include "server_link/connection.h"
#include "tests/support/dev_server.h"
#include "tests/support/stalling_relay.h"
#include "tests/support/test_certificates.h"
#include "window_driver.h"
#include "windows/main/main_window.h"
#include "windows/main/startup.h"
#include "windows/widgets/animation_module.h"

using trimelon::testing::DevServer;
using trimelon::testing::StallingRelay;
using trimelon::testing::TestCertificates;

// Each slot runs the whole client through runClient against a dev server whose certificate the
// test CA in the config does not accept. It then checks the messages the modal driver recorded.
// initTestCase must run first, because it sets m_config and m_certificates.
class HttpsStartupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void untrustedServerAtStart();
    void untrustedServerAtLogin();

private:
    // Builds the dev server's command-line arguments from the certificate and key files that
    // m_certificates holds under the given name.
    std::vector<std::string> tlsArgs(const std::string& certificate) const
    {
        return {"--tls-cert", m_certificates->certFile(certificate), "--tls-key",
                m_certificates->keyFile(certificate)};
    }
    void writeConfig(const std::string& port)
    {
        QVERIFY(WriteWholeFile(m_config,
                               QByteArray::fromStdString(ConfigFileText(
                                   "127.0.0.1", port, 0, {"https", m_certificates->file("ca.pem"), {}}))));
    }
    // The error message names the failed check and the server, and is no network failure.
    static void verifyRefusal(const SeenMessage& told, const QString& cause, int port)
    {
        QCOMPARE(told.mode, msgtError);
        QCOMPARE(told.title, QStringLiteral("Ошибка!"));
        QVERIFY2(told.errorText.contains(cause), qPrintable(told.errorText));
        QVERIFY2(told.errorText.contains(QStringLiteral("127.0.0.1:%1").arg(port)),
                 qPrintable(told.errorText));
        QVERIFY(!told.errorText.contains(QStringLiteral("не отвечает")));
    }
    // Runs the client's unit start-up, its main block and its unit shutdown in that order. It
    // returns the main block's exit code, which both tests expect to be 0 even when the client
    // stops on an untrusted server.
    int runClient()
    {
        InitializeUnits();
        const int code = RunMainBlock();
        FinalizeUnits();
        return code;
    }

    QTemporaryDir m_home;
    QString m_config;
    std::unique_ptr<TestCertificates> m_certificates;
};

void HttpsStartupTest::initTestCase()
{
    QVERIFY(UseScratchHome(m_home));
    // The runtime folder is pointed into the scratch home and created there, so the client's
    // runtime files stay inside the temporary folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.filePath("runtime")));
    QDir().mkpath(m_home.filePath("runtime"));
    m_config = m_home.filePath("config.xml");
    m_certificates = std::make_unique<TestCertificates>();
}

void HttpsStartupTest::untrustedServerAtStart()
{
    // The "expired" certificate fails the start-up check. The single Enter queued on the driver
    // answers the one error box, and any further modal window is counted as unexpected.
    DevServer server(tlsArgs("expired"));
    writeConfig(server.portText());
    ModalDriver driver;
    driver.then(PressEnter());
    QCOMPARE(runClient(), 0);
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(driver.seen().size(), std::size_t(1));
    verifyRefusal(driver.seen().front(), QStringLiteral("срок действия сертификата сервера истёк"),
                  server.port());
}

void HttpsStartupTest::untrustedServerAtLogin()
{
    DevServer trusted(tlsArgs("server"));
    DevServer otherName(tlsArgs("wronghost"));
    // The relay forwards to the trusted server at first, so start-up passes. Inside the login
    // handler the trusted server stops and the relay is retargeted to the wrong-host server, so
    // only the login request meets the changed certificate.
    StallingRelay relay(trusted.port());
    writeConfig(relay.portText());

    TfrmMessage* login = nullptr;
    ModalDriver driver;
    driver.then([&](TfrmMessage* window) {
        login = window;
        // the server at that address now shows a certificate for another name
        trusted.stop();
        relay.setTarget(otherName.port());
        TypeText(window->edtLogin, QStringLiteral("дзо"));
        TypeText(window->edtPassword, QStringLiteral("dzo1"));
        // Return is pressed from a zero-delay timer, so this handler returns before the login
        // attempt runs from the login window's event loop.
        QTimer::singleShot(0, window, [window]() { PressKey(window->edtPassword, Qt::Key_Return); });
    });
    bool loginStayed = false;
    driver.then([&](TfrmMessage* box) {
        PressKey(box, Qt::Key_Return);
        // After Enter closes the error box, a 10 ms timer polls until the box is hidden and the
        // login window has stopped animating. It then records whether the login window still shows
        // its login page, and presses Escape to end the client.
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [&, box, timer]() {
            if (box->isVisible() || IsAnimating(login))
                return;
            timer->stop();
            timer->deleteLater();
            loginStayed = login->isVisible() && login->pcMessage->currentWidget() == login->tsLogin;
            PressKey(login, Qt::Key_Escape);
        });
        timer->start(10);
    });
    QCOMPARE(runClient(), 0);
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(driver.seen().size(), std::size_t(2));
    verifyRefusal(driver.seen()[1], QStringLiteral("выдан не на имя «127.0.0.1»"), relay.port());
    QVERIFY(loginStayed);
    // No main window was created, because the login never succeeded.
    QCOMPARE(frmMain, nullptr);
    QCOMPARE(relay.requests(), 0);
}

TRIMELON_QTEST_MAIN(HttpsStartupTest)
#include "https_startup_test.moc"
