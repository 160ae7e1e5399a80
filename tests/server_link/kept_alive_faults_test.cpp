// Faults on the kept-alive connection of a client to the development server behind
// a relay: a server that trickles on a connection made earlier is told as a
// trickle, not as a connection never made; a write whose connection dies before
// the answer is never sent again, and its outcome is unknown.
#include <gtest/gtest.h>

#include <chrono>

#include "records/data_records.h"
#include "records/model.h"
#include "server_link/rest_client.h"
#include "tests/support/dev_server.h"
#include "tests/support/fault_relay.h"
#include "tests/support/stalling_relay.h"

using trimelon::testing::DevServer;
using trimelon::testing::FaultRelay;
using trimelon::testing::StallingRelay;

namespace {

std::unique_ptr<TSQLHttpClient> ShortLimitedClient(TSQLModel& model, const std::string& port)
{
    return std::make_unique<TSQLHttpClient>(
        std::make_unique<CurlTransport>("127.0.0.1", port, HttpTimeouts{1000, 1000, 1000},
                                        HttpStallLimit{1024, std::chrono::seconds(2)}),
        model, std::make_shared<SystemClock>(), std::make_unique<ThreadScheduler>());
}

} // namespace

TEST(KeptAliveFaults, ATrickleOnAConnectionMadeEarlierIsToldAsATrickle)
{
    DevServer server;
    StallingRelay relay(server.port());
    auto model = CreateModel();
    auto client = ShortLimitedClient(*model, relay.portText());
    ASSERT_TRUE(client->SetUser(AdminUserName, AdminPassword));
    ASSERT_NE(client->ExecuteList("SELECT ID FROM MO"), nullptr);
    relay.setFault(StallingRelay::Fault::Trickle);
    EXPECT_EQ(client->ExecuteList("SELECT ID FROM MO"), nullptr);
    EXPECT_EQ(client->LastFailure().Reason(),
              "Сервер не отвечает (127.0.0.1:" + relay.portText() + "): за 2 с получено меньше 1 КБ");
}

TEST(KeptAliveFaults, AWriteWhoseConnectionDiesIsSentOnce)
{
    DevServer server;
    FaultRelay relay(server.port());
    auto model = CreateModel();
    auto client = ShortLimitedClient(*model, relay.portText());
    ASSERT_TRUE(client->SetUser(AdminUserName, AdminPassword));
    ASSERT_NE(client->ExecuteList("SELECT ID FROM MO"), nullptr); // the kept-alive connection is open

    relay.setFault("POST", "^/root/MO$", FaultRelay::Fault::CloseBeforeForward);
    data::TSQLMO added;
    added.Name = "НЕ ДОШЛА";
    EXPECT_EQ(client->Add(added), 0);
    EXPECT_EQ(relay.count("POST", "^/root/MO$"), 1);
    const ServerFailure failure = client->LastFailure();
    EXPECT_EQ(failure.kind, ServerFailure::Kind::NoAnswer);
    EXPECT_TRUE(failure.outcomeUnknown);
}
