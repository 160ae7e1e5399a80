// Connecting, the administrator session around the start-up and every outcome of a
// supervisor's login, against the development server.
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
    ASSERT_NE(Client, nullptr); // both exist all the same
    ASSERT_NE(Model, nullptr);
    EXPECT_FALSE(Login("ДЗО", "DZO1"));
    EXPECT_EQ(CurrentMO, 0);
    FreeConnection();
    EXPECT_EQ(Client, nullptr);
    EXPECT_EQ(Model, nullptr);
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
    bool result;
    const char* sessionUser; // "" no session
    int currentMO;
};

TEST(Connection, EveryOutcomeOfLogin)
{
    const std::string fixture = linktest::WriteSqlFile(
        "INSERT INTO AuthUser (LogonName, DisplayName, PasswordHashHexa, GroupRights) VALUES "
        "('ИВАНОВ', 'ИВАНОВ', '" + PasswordHashHexa("IV1") + "', 2);\n");
    LinkEnv env({"--seed-sql", fixture});
    ASSERT_TRUE(Connect(0));
    const LoginCase cases[] = {
        {"ДЗО accepted", "ДЗО", "DZO1", true, "ДЗО", 0},
        {"РПН accepted", "РПН", "RPN1", true, "РПН", -1},
        {"ДЗО refused", "ДЗО", "WRONG", false, "", 0},
        {"РПН refused", "РПН", "WRONG", false, "", -1},
        {"name not found", "НИКТО", "DZO1", false, "Admin", 0},
        {"trailing blank", "ДЗО ", "DZO1", false, "Admin", 0},
        {"another user of the register", "ИВАНОВ", "IV1", false, "Admin", 0},
        {"the administrator itself", "Admin", "kvartel", false, "Admin", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentMO = 5;
        EXPECT_EQ(Login(c.user, c.password), c.result);
        EXPECT_EQ(CurrentMO, c.currentMO);
        EXPECT_EQ(Client->HasSession(), std::string(c.sessionUser) != "");
        EXPECT_EQ(Client->SessionUser(), c.sessionUser);
        if (Client->HasSession()) { // the session really works
            EXPECT_NE(Client->ExecuteList("SELECT ID FROM MO"), nullptr);
        }
    }
    std::remove(fixture.c_str());
}

TEST(Connection, AdministratorRefused)
{
    const std::string fixture = linktest::WriteSqlFile(
        "UPDATE AuthUser SET PasswordHashHexa = '0000' WHERE LogonName = 'Admin';\n");
    LinkEnv env({"--seed-sql", fixture});
    EXPECT_TRUE(Connect(0)); // the time stamp answered
    EXPECT_FALSE(Client->HasSession());
    CurrentMO = 3;
    EXPECT_FALSE(Login("ДЗО", "DZO1"));
    EXPECT_EQ(CurrentMO, 0);
    EXPECT_FALSE(Client->HasSession());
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
