// Several clients at once: 8 sessions send 500 mixed requests each (adds, reads,
// updates, deletes, queries, keep-alives, batches) and nothing may be lost or
// mixed up. Prints the requests per second it measured.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/devserver/wire_client.h"
#include "tests/support/dev_server.h"

using trimelon::testing::DevServer;

namespace {

// Eight clients, numbered 0 to 7; each logs in as its own organisation, MO01 to MO08.
constexpr int Clients = 8;
// Counts only requests actually sent. Passes skipped by `continue` below do not count, so each
// client always sends exactly this many.
constexpr int RequestsPerClient = 500;

// One per client thread and written only by that thread. The test reads it after join, so no
// locking is needed.
struct Tally {
    int requests = 0;
    int failures = 0;
    std::vector<std::int64_t> kept; // IDs of this client's cases still there
    std::string firstFailure;
};

void RunClient(int port, int index, Tally& tally)
{
    // Each thread opens its own connection, so the server sees eight concurrent sessions.
    wire::Client client(port);
    const std::string login = "MO0" + std::to_string(index + 1);
    if (client.Login(login, "PW0" + std::to_string(index + 1)).status != 200) {
        // A failed login charges every request as failed so the test reports it. `requests` stays
        // 0, so the count check fails as well.
        tally.failures = RequestsPerClient;
        tally.firstFailure = "login " + login;
        return;
    }
    // Every Comment this client writes starts with this tag, which lets the count query and the
    // final admin check pick out this client's rows with LIKE.
    const std::string tag = "client " + std::to_string(index);
    // Called exactly once per sent request. Only the first failure text is kept for the report.
    auto check = [&](bool ok, const std::string& what) {
        ++tally.requests;
        if (!ok) {
            ++tally.failures;
            if (tally.firstFailure.empty())
                tally.firstFailure = what;
        }
    };
    // `counter` advances on every pass, skipped or not, and selects one of the seven request kinds
    // in turn. `sent` advances only when a request went out.
    int sent = 0;
    int counter = 0;
    while (sent < RequestsPerClient) {
        switch (counter++ % 7) {
        case 0: { // add
            // `counter` is already incremented here, so adds fall on 1, 8, 15 and so on. Each
            // comment is distinct, e.g. "client 2 case 8".
            const std::string comment = tag + " case " + std::to_string(counter);
            const wire::Answer a = client.Call("POST", "root/Recs",
                                               R"({"Fam":"Тестов","MO":)" + std::to_string(index + 1) +
                                                   R"(,"ZabolKB":"Д","Comment":")" + comment + "\"}");
            const std::string location = a.Header("Location");
            check(a.status == 201 && location.rfind("Recs/", 0) == 0, "add: " + a.body);
            // `substr(5)` drops the "Recs/" prefix: "Recs/42" gives 42.
            if (a.status == 201)
                tally.kept.push_back(std::stoll(location.substr(5)));
            break;
        }
        case 1: { // read back the last one
            // `continue` skips `++sent`, so nothing is counted until something has been added.
            if (tally.kept.empty())
                continue;
            const wire::Answer a = client.Call("GET", "root/Recs/" + std::to_string(tally.kept.back()));
            // Checks that the newest record carries this client's tag and organisation, so answers
            // from other sessions are not mixed in.
            check(a.status == 200 && a.body.find("\"Comment\":\"" + tag + " case") != std::string::npos &&
                      a.body.find("\"MO\":" + std::to_string(index + 1) + ",") != std::string::npos,
                  "read: " + a.body);
            break;
        }
        case 2: { // update
            if (tally.kept.empty())
                continue;
            const wire::Answer a = client.Call("PUT", "root/Recs/" + std::to_string(tally.kept.front()),
                                               R"({"OblUkusa":"Шея"})");
            check(a.status == 200, "update");
            break;
        }
        case 3: { // this client's count, through an inline parameter
            const wire::Answer a = client.Query(
                "SELECT count(*) AS n FROM Recs r WHERE r.MO=:(" + std::to_string(index + 1) +
                "): AND r.Zabol = \"Д\" AND Comment LIKE :('" + tag + " case %'):");
            // The server must see exactly this client's adds minus its deletes at this moment.
            // Other clients write other MO values and tags, so they never match.
            check(a.body == "[{\"n\":" + std::to_string(tally.kept.size()) + "}]\n", "count: " + a.body);
            break;
        }
        case 4: { // keep-alive
            // This keep-alive request is expected to answer 400.
            check(client.Call("POST", "root/CacheFlush/_ping_").status == 400, "ping");
            break;
        }
        case 5: { // delete every third case
            // Case 5 runs when `counter` is 6 mod 7, and `counter % 3 == 0` narrows that to 6, 27,
            // 48 and so on: one delete per 21 passes. With at least three IDs kept, the
            // second-to-last is neither the front (updated) nor the back (read back).
            if (tally.kept.size() < 3 || counter % 3 != 0)
                continue;
            const std::int64_t id = tally.kept[tally.kept.size() - 2];
            const wire::Answer a = client.Call("DELETE", "root/Recs/" + std::to_string(id));
            check(a.status == 200, "delete");
            if (a.status == 200)
                tally.kept.erase(tally.kept.end() - 2);
            break;
        }
        case 6: { // a batch of two adds
            const std::string item = R"("POST",{"Fam":"Пакетов","MO":)" + std::to_string(index + 1) +
                                     R"(,"ZabolKB":"Д","Comment":")" + tag + " case batch\"}";
            const wire::Answer a = client.Call("PUT", "root/Recs/Batch",
                                               "{\"Recs\":[\"automaticTransactionPerRow\",10," + item + "," +
                                                   item + "]}");
            long long first = 0, second = 0;
            // The answer must be exactly two positive, ascending IDs, e.g. "[101,102]". Both are
            // kept.
            const bool ok = a.status == 200 &&
                            std::sscanf(a.body.c_str(), "[%lld,%lld]", &first, &second) == 2 && first > 0 &&
                            second > first;
            check(ok, "batch: " + a.body);
            if (ok) {
                tally.kept.push_back(first);
                tally.kept.push_back(second);
            }
            break;
        }
        }
        ++sent;
    }
}

TEST(DevserverConcurrency, EightClientsLoseNothing)
{
    DevServer server({"--seed", "demo", "--orgs", "8", "--cases", "2000"});
    // One Tally per thread, passed by `std::ref` so each thread fills its own element.
    std::vector<Tally> tallies(Clients);
    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Clients; ++i)
        threads.emplace_back(RunClient, server.port(), i, std::ref(tallies[static_cast<std::size_t>(i)]));
    for (auto& t : threads)
        t.join();
    // The measured time includes thread start-up and the eight logins.
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    int requests = 0;
    for (int i = 0; i < Clients; ++i) {
        const Tally& t = tallies[static_cast<std::size_t>(i)];
        requests += t.requests;
        EXPECT_EQ(t.failures, 0) << "client " << i << ": " << t.firstFailure;
        // Every client must have sent all its requests, with no failures.
        EXPECT_EQ(t.requests, RequestsPerClient) << "client " << i;
    }
    std::printf(
        "devserver concurrency: %d clients x %d requests = %d requests in %.2f s: %.0f requests per second\n",
        Clients, RequestsPerClient, requests, took.count(), requests / took.count());

    // Every case each client kept is there, exactly once, and no other of its own.
    wire::Client admin(server.port());
    // Admin sees every organisation's records, so it can check all clients' rows.
    ASSERT_EQ(admin.Login("Admin", "kvartel").status, 200);
    for (int i = 0; i < Clients; ++i) {
        const Tally& t = tallies[static_cast<std::size_t>(i)];
        // `n` equal to `d` shows no ID appears twice. Both equal to the kept count shows nothing
        // was lost and no stray record carries this client's tag.
        const wire::Answer a = admin.Query(
            "SELECT count(*) AS n, count(DISTINCT ID) AS d FROM Recs WHERE Comment LIKE "
            ":('client " +
            std::to_string(i) + " case %'):");
        EXPECT_EQ(a.body, "[{\"n\":" + std::to_string(t.kept.size()) +
                              ",\"d\":" + std::to_string(t.kept.size()) + "}]\n")
            << "client " << i;
        std::string ids;
        for (const auto id : t.kept)
            ids += (ids.empty() ? "" : ",") + std::to_string(id);
        // Confirms every kept ID still belongs to this client's organisation.
        const wire::Answer owned = admin.Query(
            "SELECT count(*) AS n FROM Recs WHERE MO=" + std::to_string(i + 1) + " AND ID IN (" + ids + ")");
        EXPECT_EQ(owned.body, "[{\"n\":" + std::to_string(t.kept.size()) + "}]\n") << "client " << i;
    }
}

} // namespace
