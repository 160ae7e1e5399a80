// A cancelled work on one session: the worker's exchange ends in the middle of an
// answer that trickles or stalls, the keep-alive and a canceller race the worker
// on the same client, and the session goes on afterwards. Built with
// -DTRIMELON_SANITIZE=thread these cases are the data-race check of the server link.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "records/model.h"
#include "server_link/cancel_token.h"
#include "server_link/rest_client.h"
#include "tests/support/dev_server.h"
#include "tests/support/stalling_relay.h"

using trimelon::testing::DevServer;
using trimelon::testing::StallingRelay;
using namespace std::chrono_literals;

namespace {

// The keep-alive every few milliseconds instead of every half hour, counting its pings.
class RapidKeepAlive final : public Scheduler {
public:
    explicit RapidKeepAlive(std::atomic<int>& pings) : m_pings(pings) { }
    void Start(std::chrono::milliseconds, std::function<void()> task) override
    {
        m_inner.Start(2ms, [this, task = std::move(task)] {
            task();
            ++m_pings;
        });
    }
    void Stop() override { m_inner.Stop(); }

private:
    ThreadScheduler m_inner;
    std::atomic<int>& m_pings;
};

const std::string OrganisationsSql = "SELECT ID, Name FROM MO";

} // namespace

TEST(CancelRace, ACancelEndsAnAnswerThatTricklesOrStallsAndTheSessionGoesOn)
{
    DevServer server({"--seed", "demo"});
    StallingRelay relay(server.port());
    auto model = CreateModel();
    // A stalled exchange would fail by itself only after 30 s: the cancel is what ends it.
    TSQLHttpClient client(std::make_unique<CurlTransport>("127.0.0.1", relay.portText(), HttpTimeouts{},
                                                          HttpStallLimit{1024, 30s}),
                          *model, std::make_shared<SystemClock>(), std::make_unique<ThreadScheduler>());
    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));

    for (const auto fault : {StallingRelay::Fault::Trickle, StallingRelay::Fault::Stall}) {
        SCOPED_TRACE(fault == StallingRelay::Fault::Trickle ? "trickle" : "stall");
        relay.setFault(fault);
        const int before = relay.requests();
        CancelToken token;
        std::unique_ptr<TSQLTable> answer;
        ServerFailure failure;
        std::thread worker([&] {
            const CancelScope scope(token);
            answer = client.ExecuteList(OrganisationsSql);
            failure = client.LastFailure();
        });
        // the request is at the relay and (trickle) its answer has begun
        while (relay.requests() == before)
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(1500ms);
        token.Cancel();
        worker.join();

        EXPECT_EQ(answer, nullptr);
        EXPECT_EQ(failure.kind, ServerFailure::Kind::NoAnswer);
        EXPECT_EQ(failure.message, CancelledExchangeCause);
        EXPECT_TRUE(client.HasSession());

        relay.setFault(StallingRelay::Fault::None);
        EXPECT_NE(client.ExecuteList(OrganisationsSql), nullptr);
        EXPECT_FALSE(client.LastFailure().Failed());
    }
}

TEST(CancelRace, AThreadOutsideTheScopeIsNotCancelled)
{
    DevServer server;
    auto model = CreateModel();
    TSQLHttpClient client("127.0.0.1", server.portText(), *model);
    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));
    CancelToken token;
    token.Cancel();
    {
        const CancelScope scope(token);
        EXPECT_EQ(client.ExecuteList(OrganisationsSql), nullptr);
        EXPECT_EQ(client.LastFailure().message, CancelledExchangeCause);
    }
    std::unique_ptr<TSQLTable> other;
    std::thread([&] { other = client.ExecuteList(OrganisationsSql); }).join();
    EXPECT_NE(other, nullptr);
}

TEST(CancelRace, WorkerKeepAliveAndCancelShareOneSession)
{
    DevServer server({"--seed", "demo"});
    auto model = CreateModel();
    std::atomic<int> pings{0};
    TSQLHttpClient client(std::make_unique<CurlTransport>("127.0.0.1", server.portText()), *model,
                          std::make_shared<SystemClock>(), std::make_unique<RapidKeepAlive>(pings));
    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));

    std::mt19937 random(19);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        CancelToken token;
        int answered = 0;
        ServerFailure ended;
        std::thread worker([&] {
            const CancelScope scope(token);
            while (client.ExecuteList(OrganisationsSql) != nullptr)
                ++answered;
            ended = client.LastFailure();
        });
        std::thread canceller([&, wait = std::chrono::milliseconds(random() % 40)] {
            std::this_thread::sleep_for(wait);
            token.Cancel();
        });
        canceller.join();
        worker.join();
        EXPECT_EQ(ended.message, CancelledExchangeCause);
        // the window's next call finds the session as it was
        EXPECT_NE(client.ExecuteList(OrganisationsSql), nullptr);
        EXPECT_TRUE(client.HasSession());
    }
    EXPECT_GT(pings.load(), 0);
}

TEST(CancelRace, ACancelledWorkEndsAKeepAliveExchangeThatHoldsTheLock)
{
    DevServer server;
    auto relay = std::make_unique<StallingRelay>(server.port());
    auto model = CreateModel();
    std::atomic<int> pings{0};
    TSQLHttpClient client(std::make_unique<CurlTransport>("127.0.0.1", relay->portText(), HttpTimeouts{},
                                                          HttpStallLimit{1024, 30s}),
                          *model, std::make_shared<SystemClock>(), std::make_unique<RapidKeepAlive>(pings));
    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));
    // The next ping stalls and holds the session's lock for the whole stall limit.
    const int before = relay->requests();
    relay->setFault(StallingRelay::Fault::Stall);
    while (relay->requests() == before)
        std::this_thread::sleep_for(5ms);

    CancelToken token;
    std::atomic<bool> ended{false};
    ServerFailure failure;
    std::thread worker([&] {
        const CancelScope scope(token);
        EXPECT_EQ(client.ExecuteList(OrganisationsSql), nullptr);
        failure = client.LastFailure();
        ended = true;
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(ended); // waiting for the lock
    const auto cancelled = std::chrono::steady_clock::now();
    token.Cancel();
    worker.join();
    // not a speed figure (cancel_bench has those): far below the 30 s the ping would hold the lock
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 10s);
    EXPECT_EQ(failure.message, CancelledExchangeCause);
    EXPECT_TRUE(client.HasSession());
    relay.reset(); // closes the stalled connections, so the keep-alive stops at once
}

TEST(CancelRace, ASessionLostOnTheWorkerStopsTheKeepAliveAndANewLoginWorks)
{
    auto server = std::make_unique<DevServer>();
    const std::string port = server->portText();
    auto model = CreateModel();
    std::atomic<int> pings{0};
    TSQLHttpClient client(std::make_unique<CurlTransport>("127.0.0.1", port), *model,
                          std::make_shared<SystemClock>(), std::make_unique<RapidKeepAlive>(pings));
    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));
    server.reset();
    server = std::make_unique<DevServer>(std::vector<std::string>{"--port", port});

    ServerFailure failure;
    std::thread worker([&] {
        CancelToken token;
        const CancelScope scope(token);
        while (client.ExecuteList(OrganisationsSql) != nullptr) {
        }
        failure = client.LastFailure();
    });
    worker.join();
    EXPECT_TRUE(failure.SessionEnded()) << failure.Reason();
    EXPECT_FALSE(client.HasSession());
    const int stopped = pings.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(pings.load(), stopped);

    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));
    EXPECT_NE(client.ExecuteList(OrganisationsSql), nullptr);
}
