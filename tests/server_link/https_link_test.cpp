// The link over https: a whole session through TLS, and every way a server can fail
// the connection's security checks, each refused with its reason before anything
// readable goes out. A relay between client and server counts the HTTP request
// lines it sees in clear.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/data_records.h"
#include "tests/server_link/link_fixture.h"
#include "tests/support/stalling_relay.h"
#include "tests/support/test_certificates.h"

namespace {

using linktest::LinkEnv;
using trimelon::testing::StallingRelay;
using trimelon::testing::TestCertificates;

const TestCertificates& Certificates()
{
    static const TestCertificates certificates;
    return certificates;
}

std::vector<std::string> TlsArgs(const std::string& certificate)
{
    return {"--tls-cert", Certificates().certFile(certificate), "--tls-key",
            Certificates().keyFile(certificate)};
}

void WriteConfig(const LinkEnv& env, const std::string& port, const ConnectionTransport& transport)
{
    std::ofstream out(env.dir + "/config.xml", std::ios::binary);
    out << ConfigFileText("127.0.0.1", port, 0, transport);
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(HttpsLink, ASessionGoesWhollyOverTls)
{
    for (const bool pinned : {false, true}) {
        SCOPED_TRACE(pinned ? "pinned" : "not pinned");
        LinkEnv env(TlsArgs("server"), false);
        StallingRelay relay(env.server->port());
        ConnectionTransport transport{"https", Certificates().file("ca.pem"), std::nullopt};
        if (pinned)
            transport.pin = Certificates().pin("server.pin");
        WriteConfig(env, relay.portText(), transport);

        ASSERT_TRUE(Connect(0)) << ConnectFailureText();
        ASSERT_EQ(TryLogin("ДЗО", "DZO1").outcome, LoginOutcome::Accepted);
        TSQLMestoUkusa place;
        place.Name = "Шея «защищённая»";
        const std::int64_t id = Client->Add(place);
        ASSERT_GT(id, 0);
        const auto list = Client->ExecuteList("SELECT ID, Name FROM MestoUkusa WHERE ID = " +
                                              std::to_string(id));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->RowCount(), 1);
        EXPECT_EQ(list->Get(1, list->FieldIndex("Name")), place.Name);
        TSQLMestoUkusa again;
        ASSERT_TRUE(Client->Retrieve(id, again));
        EXPECT_EQ(again.Name, place.Name);
        {
            // the administrative commands' own session takes the same way
            const auto admin = NewServerClient(0);
            EXPECT_EQ(OpenSession(*admin, AdminUserName, AdminPassword).outcome, LoginOutcome::Accepted);
        }
        FreeConnection(); // the logout goes the same way
        EXPECT_EQ(relay.requests(), 0) << "a request went out readable";
    }
}

// Each case: the server's side, the client's config.xml, and what the refusal
// must name. Nothing readable reaches the server, the start-up message and the
// login both give the cause with the server's address, and the login is never
// taken for a wrong password.
TEST(HttpsLink, ServersThatFailTheChecksAreRefusedWithTheCause)
{
    struct Case {
        const char* name;
        std::vector<std::string> serverArgs;
        ConnectionTransport transport;
        const char* cause;
        int clearRequests = 0; // requests the config itself sends in clear
    };
    const auto& c = Certificates();
    const std::string ca = c.file("ca.pem");
    const std::vector<Case> cases = {
        {"unknown authority", TlsArgs("unknown"), {"https", ca, {}}, "неизвестным центром сертификации"},
        {"the system's store", TlsArgs("server"), {"https", {}, {}}, "неизвестным центром сертификации"},
        {"expired", TlsArgs("expired"), {"https", ca, {}}, "срок действия сертификата сервера истёк"},
        {"wrong host name", TlsArgs("wronghost"), {"https", ca, {}}, "выдан не на имя «127.0.0.1»"},
        {"pin mismatch", TlsArgs("server"), {"https", ca, c.pin("other.pin")}, "не совпадает с закреплённым"},
        {"plain HTTP on the https port", {}, {"https", ca, {}}, "не по защищённому протоколу TLS"},
        // config.xml asks for plain http: the time stamp's request (at start-up and at
        // login) goes in clear, and no other
        {"https on the plain port", TlsArgs("server"), {"http", {}, {}}, "только защищённые соединения", 2},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        LinkEnv env(t.serverArgs, false);
        StallingRelay relay(env.server->port());
        WriteConfig(env, relay.portText(), t.transport);

        EXPECT_FALSE(Connect(0));
        const std::string startup = ConnectFailureText();
        EXPECT_TRUE(Contains(startup, t.cause)) << startup;
        EXPECT_TRUE(Contains(startup, "127.0.0.1:" + relay.portText())) << startup;
        const LoginResult login = TryLogin("ДЗО", "DZO1");
        EXPECT_EQ(login.outcome, LoginOutcome::Failed);
        EXPECT_TRUE(Contains(login.reason, t.cause)) << login.reason;
        EXPECT_TRUE(Contains(login.reason, "127.0.0.1:" + relay.portText())) << login.reason;
        FreeConnection();
        EXPECT_EQ(relay.requests(), t.clearRequests);
    }
}

// An https server that redirects to a plain address is refused; the client goes to
// neither address in clear.
TEST(HttpsLink, ARedirectToPlainHttpIsRefused)
{
    StallingRelay plainTarget(1); // counts what would come in clear
    LinkEnv env({"--tls-cert", Certificates().certFile("server"), "--tls-key",
                 Certificates().keyFile("server"), "--redirect-to",
                 "http://127.0.0.1:" + plainTarget.portText()},
                false);
    StallingRelay relay(env.server->port());
    WriteConfig(env, relay.portText(), {"https", Certificates().file("ca.pem"), {}});

    EXPECT_FALSE(Connect(0));
    EXPECT_TRUE(Contains(ConnectFailureText(), "перенаправляет на незащищённый адрес"))
        << ConnectFailureText();
    const LoginResult login = TryLogin("ДЗО", "DZO1");
    EXPECT_EQ(login.outcome, LoginOutcome::Failed);
    EXPECT_TRUE(Contains(login.reason, "перенаправляет на незащищённый адрес")) << login.reason;
    FreeConnection();
    EXPECT_EQ(relay.requests(), 0);
    EXPECT_EQ(plainTarget.requests(), 0);
}

} // namespace
