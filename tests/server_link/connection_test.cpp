// Connecting, the connection settings, and every outcome of a supervisor's login
// (accepted, refused, failed), against the development server.
#include <gtest/gtest.h>

#include "records/app_records.h"
#include "server_link/server_options.h"
#include "tests/server_link/link_fixture.h"
#include "tests/support/closed_port.h"

namespace {

using linktest::LinkEnv;

int ClosedPort() { return trimelon::testing::ClosedLoopbackPort(); }

TEST(Connection, UnreachableServer)
{
    LinkEnv env;
    env.WriteConfig(std::to_string(ClosedPort()));
    EXPECT_FALSE(Connect(0));
    EXPECT_EQ(ConnectionSettingsProblem(), ""); // a network failure, not the file's
    ASSERT_NE(Client, nullptr);                 // both exist all the same
    ASSERT_NE(Model, nullptr);
    const LoginResult login = TryLogin("ДЗО", "DZO1");
    EXPECT_EQ(login.outcome, LoginOutcome::Failed);
    EXPECT_NE(login.reason.find("не ответил"), std::string::npos) << login.reason;
    EXPECT_EQ(CurrentMO, 0);
    FreeConnection();
    EXPECT_EQ(Client, nullptr);
    EXPECT_EQ(Model, nullptr);
}

// Address and port as editors that lay XML out write them, and values that name no
// server: the first connect, the others are the file's fault, not the network's.
TEST(Connection, SettingsOfTheFile)
{
    LinkEnv env;
    const std::string port = env.server->portText();
    struct Case {
        const char* name;
        std::string ip;
        std::string port;
        bool connects;
        const char* problem; // part of ConnectionSettingsProblem, "" none
    } cases[] = {
        {"blanks around", " 127.0.0.1 ", " " + port + " ", true, ""},
        {"own indented lines", "\r\n\t\t\t127.0.0.1\r\n\t\t", "\n\t\t\t" + port + "\n\t\t", true, ""},
        {"port letters", "127.0.0.1", "abc", false, "порт сервера «abc» — не число от 1 до 65535"},
        {"port 0", "127.0.0.1", "0", false, "порт сервера «0»"},
        {"port too big", "127.0.0.1", "99999", false, "порт сервера «99999»"},
        {"empty ip", " ", port, false, "не указан адрес сервера"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(env.dir + "/config.xml", std::ios::binary | std::ios::trunc)
            << "<config><connection><ip>" << c.ip << "</ip><port>" << c.port
            << "</port><mo_id>0</mo_id></connection></config>";
        EXPECT_EQ(Connect(0), c.connects);
        EXPECT_EQ(ConfigReadProblem(), "");
        const std::string problem = ConnectionSettingsProblem();
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(problem.rfind("config.xml: ", 0), 0u) << problem;
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
}

TEST(Connection, ConnectLeavesNoSessionAndMakesTheFolders)
{
    LinkEnv env;
    ASSERT_TRUE(Connect(0));
    EXPECT_FALSE(Client->HasSession());
    EXPECT_TRUE(std::filesystem::is_directory(env.dir + "/data"));
    EXPECT_TRUE(std::filesystem::is_directory(env.dir + "/export"));
    // the start-up's version query goes out unsigned and is refused: 1.8
    EXPECT_FLOAT_EQ(GetServerVersion(), 1.8f);
    EXPECT_EQ(Client->LastErrorCode(), 403);
}

TEST(Connection, ConnectReadsTheConfigurationAgain)
{
    LinkEnv env;
    env.WriteConfig(std::to_string(ClosedPort()));
    InitializeServerLink();
    EXPECT_EQ(ProgramTitle, "Тримелон");
    env.WriteConfig(env.server->portText(), 7);
    EXPECT_TRUE(Connect(0));
    EXPECT_EQ(ServerPort, env.server->portText());
    EXPECT_EQ(CurrentMO, 7);
}

struct LoginCase {
    const char* name;
    const char* user;
    const char* password;
    LoginOutcome outcome;
    const char* sessionUser; // "" no session
    int currentMO;
};

// The attempts run one after another on one connection, so a refused attempt after
// an accepted one shows that the earlier session does not stay open.
TEST(Connection, EveryOutcomeOfLogin)
{
    const std::string fixture = linktest::WriteSqlFile(
        "INSERT INTO AuthUser (LogonName, DisplayName, PasswordHashHexa, GroupRights) VALUES "
        "('ИВАНОВ', 'ИВАНОВ', '" +
        PasswordHashHexa("IV1") + "', 2);\n");
    LinkEnv env({"--seed-sql", fixture});
    ASSERT_TRUE(Connect(0));
    using enum LoginOutcome;
    const LoginCase cases[] = {
        {"ДЗО accepted", "ДЗО", "DZO1", Accepted, "ДЗО", 0},
        {"РПН accepted", "РПН", "RPN1", Accepted, "РПН", -1},
        {"ДЗО refused", "ДЗО", "WRONG", Refused, "", 0},
        {"РПН refused", "РПН", "WRONG", Refused, "", -1},
        {"ДЗО again", "ДЗО", "DZO1", Accepted, "ДЗО", 0},
        {"name not found", "НИКТО", "DZO1", Refused, "", 0},
        {"trailing blank", "ДЗО ", "DZO1", Refused, "", 0},
        {"lower case", "дзо", "DZO1", Refused, "", 0},
        {"РПН again", "РПН", "RPN1", Accepted, "РПН", -1},
        {"another user of the register", "ИВАНОВ", "IV1", Refused, "", 0},
        {"the administrator itself", AdminUserName, AdminPassword, Refused, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentMO = 5;
        const LoginResult result = TryLogin(c.user, c.password);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.reason, "");
        EXPECT_EQ(CurrentMO, c.currentMO);
        EXPECT_EQ(Client->HasSession(), std::string(c.sessionUser) != "");
        EXPECT_EQ(Client->SessionUser(), c.sessionUser);
        if (Client->HasSession()) { // the session really works
            EXPECT_NE(Client->ExecuteList("SELECT ID FROM MO"), nullptr);
        }
    }
    EXPECT_TRUE(Login("ДЗО", "DZO1"));
    EXPECT_FALSE(Login("ДЗО", "WRONG"));
    std::remove(fixture.c_str());
}

// A server that fails the login, or is gone by the time of the login: the attempt
// failed (with the reason for the user), it was not refused.
TEST(Connection, LoginOnAFailingServer)
{
    struct Case {
        const char* name;
        std::vector<std::string> serverArgs;
        bool stopBeforeLogin;
        const char* reason; // part of the reason
    } cases[] = {
        {"login answered with 500",
         {"--fail-auth", "500"},
         false,
         "ответил на вход ошибкой 500 (Login failed on purpose"},
        {"login answered with 503", {"--fail-auth", "503"}, false, "ошибкой 503"},
        {"server stopped after the start", {}, true, "не ответил на вход"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkEnv env(c.serverArgs);
        ASSERT_TRUE(Connect(0));
        if (c.stopBeforeLogin)
            env.server->stop();
        for (const char* user : {"ДЗО", "РПН"}) {
            CurrentMO = 5;
            const LoginResult result = TryLogin(user, "DZO1");
            EXPECT_EQ(result.outcome, LoginOutcome::Failed);
            EXPECT_EQ(result.reason.rfind("Сервер 127.0.0.1:" + env.server->portText() + " ", 0), 0u)
                << result.reason;
            EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
            EXPECT_FALSE(Client->HasSession());
            EXPECT_EQ(CurrentMO, std::string(user) == "РПН" ? -1 : 0);
        }
    }
}

// The register's administrator account plays no part in the start or the login.
TEST(Connection, AdministratorAccountPlaysNoPart)
{
    const std::string fixture = linktest::WriteSqlFile(
        "UPDATE AuthUser SET PasswordHashHexa = '0000' WHERE LogonName = 'Admin';\n");
    LinkEnv env({"--seed-sql", fixture});
    EXPECT_TRUE(Connect(0));
    EXPECT_FALSE(Client->HasSession());
    EXPECT_EQ(TryLogin("ДЗО", "DZO1").outcome, LoginOutcome::Accepted);
    std::remove(fixture.c_str());
}

TEST(Connection, NoServerMessage)
{
    const std::string text = GetNoServerMessage();
    EXPECT_EQ(text, "Удаленный сервер не отвечает. \n\rПроверьте поключение к интернету.");
    // 65 characters, the line feed 31st and the carriage return 32nd
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    ASSERT_EQ(starts.size(), 65u);
    EXPECT_EQ(text[starts[30]], '\n');
    EXPECT_EQ(text[starts[31]], '\r');
}

TEST(Connection, FinalizationSavesTheConfiguration)
{
    LinkEnv env;
    ASSERT_TRUE(Connect(0));
    ASSERT_TRUE(Login("РПН", "RPN1"));
    FinalizeServerLink();
    EXPECT_EQ(Client, nullptr);
    std::ifstream in(env.dir + "/config.xml", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, ConfigFileText("127.0.0.1", env.server->portText(), -1));
}

TEST(Connection, UnwritableConfigurationStillClosesTheSession)
{
    LinkEnv env;
    ASSERT_TRUE(Connect(0));
    ASSERT_TRUE(Login("ДЗО", "DZO1"));
    std::filesystem::remove(env.dir + "/config.xml");
    std::filesystem::create_directories(env.dir + "/config.xml/blocked"); // cannot be replaced
    EXPECT_THROW(FinalizeServerLink(), ConfigWriteError);
    // freed all the same: freeing the client is what sends the logout
    EXPECT_EQ(Client, nullptr);
    EXPECT_EQ(Model, nullptr);
    ProgramTitle = "Тримелон";
}

} // namespace
