// Reads of one session at once (ExecuteListAtOnce): each on a connection of its
// own and signed by the one session; a server that refuses requests of a session
// at once (the development server's --serial-sessions) gets them one at a time
// and the reads still succeed; a keep-alive refused beside them is no lost
// session; a lost session and a cancel end every read in flight. Built with
// -DTRIMELON_SANITIZE=thread these cases are the data-race check of the lanes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "records/model.h"
#include "server_link/cancel_token.h"
#include "server_link/rest_client.h"
#include "server_link/sql_table.h"
#include "tests/support/dev_server.h"
#include "tests/support/latency_relay.h"
#include "tests/support/stalling_relay.h"

using trimelon::testing::DevServer;
using trimelon::testing::LatencyRelay;
using trimelon::testing::StallingRelay;
using namespace std::chrono_literals;

namespace {

struct Read {
    std::unique_ptr<TSQLTable> answer;
    ServerFailure failure;
};

// `count` reads of one organisation each (ID 1 to count), each on a thread of its
// own under `cancel` (none: not cancellable).
std::vector<Read> ReadAtOnce(TSQLHttpClient& client, int count, const CancelToken* cancel = nullptr)
{
    std::vector<Read> reads(static_cast<std::size_t>(count));
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&client, &reads, cancel, i] {
            CancelToken never;
            const CancelScope scope(cancel ? *cancel : never);
            Read& read = reads[static_cast<std::size_t>(i)];
            read.answer = client.ExecuteListAtOnce(
                "SELECT ID, Name FROM MO WHERE ID = " + std::to_string(i + 1), read.failure);
        });
    for (std::thread& thread : threads)
        thread.join();
    return reads;
}

// Every read answered with its own organisation.
void ExpectAnswered(const std::vector<Read>& reads)
{
    for (std::size_t i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        ASSERT_NE(reads[i].answer, nullptr) << reads[i].failure.Reason();
        EXPECT_FALSE(reads[i].failure.Failed());
        ASSERT_EQ(reads[i].answer->RowCount(), 1);
        EXPECT_EQ(reads[i].answer->GetAsInteger(1, 0), static_cast<std::int64_t>(i + 1));
    }
}

} // namespace

TEST(ReadsAtOnce, RunOnConnectionsOfTheirOwnSignedByTheOneSession)
{
    DevServer server({"--seed", "demo"});
    LatencyRelay relay(server.port(), 100ms);
    auto model = CreateModel();
    TSQLHttpClient client("127.0.0.1", relay.portText(), *model);
    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));
    const int before = relay.connections();
    EXPECT_EQ(client.ConcurrentReads(), MaxConcurrentReads);

    ExpectAnswered(ReadAtOnce(client, 2 * MaxConcurrentReads));
    // more than one connection beside the client's own, never more than the bound
    EXPECT_GE(relay.connections() - before, 2);
    EXPECT_LE(relay.connections() - before, MaxConcurrentReads);
    EXPECT_EQ(client.ConcurrentReads(), MaxConcurrentReads);
    // the client's own connection goes on beside them
    EXPECT_NE(client.ExecuteList("SELECT ID FROM MO"), nullptr);
}

TEST(ReadsAtOnce, AServerThatRefusesThemGetsThemOneAtATimeAndNothingIsSaid)
{
    // each request holds its session 200 ms: reads sent together meet a refusal
    DevServer server({"--seed", "demo", "--serial-sessions", "200"});
    auto model = CreateModel();
    TSQLHttpClient client("127.0.0.1", server.portText(), *model);
    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));

    ExpectAnswered(ReadAtOnce(client, MaxConcurrentReads));
    EXPECT_EQ(client.ConcurrentReads(), 1);
    EXPECT_TRUE(client.HasSession());
    EXPECT_FALSE(client.SessionEnded());
    EXPECT_FALSE(client.LastFailure().Failed());
    ExpectAnswered(ReadAtOnce(client, 3));

    // a new session tries reads at once again
    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));
    EXPECT_EQ(client.ConcurrentReads(), MaxConcurrentReads);
}

TEST(ReadsAtOnce, AKeepAliveRefusedBesideThemIsNoLostSession)
{
    DevServer server({"--seed", "demo", "--serial-sessions", "400"});
    auto model = CreateModel();
    TSQLHttpClient client("127.0.0.1", server.portText(), *model);
    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));

    std::vector<Read> reads;
    std::thread reader([&] { reads = ReadAtOnce(client, 1); });
    std::this_thread::sleep_for(150ms); // the read holds the session on the server
    client.KeepAlive();
    reader.join();

    ExpectAnswered(reads);
    EXPECT_TRUE(client.HasSession());
    EXPECT_FALSE(client.SessionEnded());
    EXPECT_NE(client.ExecuteList("SELECT ID FROM MO"), nullptr);
}

TEST(ReadsAtOnce, ALostSessionEndsEveryReadAndANewLoginMendsIt)
{
    auto server = std::make_unique<DevServer>(std::vector<std::string>{"--seed", "demo"});
    const std::string port = server->portText();
    auto model = CreateModel();
    TSQLHttpClient client("127.0.0.1", port, *model);
    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));
    ExpectAnswered(ReadAtOnce(client, MaxConcurrentReads));

    server.reset();
    server = std::make_unique<DevServer>(std::vector<std::string>{"--seed", "demo", "--port", port});
    for (const Read& read : ReadAtOnce(client, MaxConcurrentReads)) {
        EXPECT_EQ(read.answer, nullptr);
        EXPECT_TRUE(read.failure.SessionEnded()) << read.failure.Reason();
        EXPECT_EQ(read.failure.status, 403);
    }
    EXPECT_TRUE(client.SessionEnded());
    EXPECT_FALSE(client.HasSession());

    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));
    EXPECT_EQ(client.ConcurrentReads(), MaxConcurrentReads);
    ExpectAnswered(ReadAtOnce(client, MaxConcurrentReads));
}

TEST(ReadsAtOnce, ACancelEndsEveryReadInFlight)
{
    DevServer server({"--seed", "demo"});
    StallingRelay relay(server.port());
    auto model = CreateModel();
    // a stalled exchange would end by itself only after ten minutes: the cancel ends it
    TSQLHttpClient client(std::make_unique<CurlTransport>("127.0.0.1", relay.portText(), HttpTimeouts{},
                                                          HttpStallLimit{1024, 600s}),
                          *model, std::make_shared<SystemClock>(), std::make_unique<ThreadScheduler>());
    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));
    relay.setFault(StallingRelay::Fault::Stall);
    const int before = relay.requests();

    CancelToken token;
    std::vector<Read> reads;
    std::thread reader([&] { reads = ReadAtOnce(client, MaxConcurrentReads, &token); });
    while (relay.requests() < before + MaxConcurrentReads)
        std::this_thread::sleep_for(5ms);
    token.Cancel();
    reader.join();

    for (const Read& read : reads) {
        EXPECT_EQ(read.answer, nullptr);
        EXPECT_EQ(read.failure.kind, ServerFailure::Kind::NoAnswer);
        EXPECT_EQ(read.failure.message, CancelledExchangeCause);
    }
    relay.setFault(StallingRelay::Fault::None);
    EXPECT_TRUE(client.HasSession());
    ExpectAnswered(ReadAtOnce(client, MaxConcurrentReads));
}
