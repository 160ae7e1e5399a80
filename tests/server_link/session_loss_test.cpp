// A session lost on the development server: the server is stopped and started
// again on the same port between the login and a query, so it no longer knows
// the client's session. The client says so, sends nothing more for that session,
// and a new login works.
#include <gtest/gtest.h>

#include <memory>

#include "records/model.h"
#include "server_link/rest_client.h"
#include "tests/support/dev_server.h"

using trimelon::testing::DevServer;

TEST(SessionLoss, ARestartedServerEndsTheSessionAndANewLoginWorks)
{
    auto server = std::make_unique<DevServer>();
    const std::string port = server->portText();
    auto model = CreateModel();
    TSQLHttpClient client("127.0.0.1", port, *model);
    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));
    ASSERT_NE(client.ExecuteList("SELECT ID, Name FROM MO"), nullptr);

    server.reset();
    server = std::make_unique<DevServer>(std::vector<std::string>{"--port", port});

    EXPECT_EQ(client.ExecuteList("SELECT ID, Name FROM MO"), nullptr);
    const ServerFailure failure = client.LastFailure();
    EXPECT_TRUE(failure.SessionEnded());
    EXPECT_EQ(failure.status, 403);
    EXPECT_EQ(failure.address, "127.0.0.1:" + port);
    EXPECT_NE(failure.message.find("Authentication Failed"), std::string::npos) << failure.message;
    EXPECT_TRUE(client.SessionEnded());
    EXPECT_FALSE(client.HasSession());
    EXPECT_EQ(client.LastErrorCode(), 403);

    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));
    EXPECT_FALSE(client.SessionEnded());
    EXPECT_NE(client.ExecuteList("SELECT ID, Name FROM MO"), nullptr);
    EXPECT_FALSE(client.LastFailure().Failed());
}

TEST(SessionLoss, AStoppedServerIsNoLostSession)
{
    auto server = std::make_unique<DevServer>();
    const std::string port = server->portText();
    auto model = CreateModel();
    TSQLHttpClient client("127.0.0.1", port, *model);
    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));
    server->stop();

    EXPECT_EQ(client.ExecuteList("SELECT ID, Name FROM MO"), nullptr);
    const ServerFailure failure = client.LastFailure();
    EXPECT_EQ(failure.kind, ServerFailure::Kind::NoAnswer);
    EXPECT_EQ(failure.Reason().rfind("Сервер не отвечает (127.0.0.1:" + port + "): ", 0), 0u)
        << failure.Reason();
    EXPECT_TRUE(client.HasSession()); // nothing says the server forgot it
}
