// The REST client over a scripted transport: what it sends, how it reads the answers,
// how it fails, and the keep-alive with a fake clock and a hand-driven scheduler.
#include "server_link/rest_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "records/app_records.h"
#include "records/data_records.h"

namespace {

// Sent holds one request as the client handed it to the transport.
struct Sent {
    std::string method;
    std::string target;
    std::string body;
};

// Answers requests from a script; records what was sent.
class ScriptedTransport : public HttpTransport {
public:
    // The requests are recorded in the order they arrived. Answers are consumed from the front of
    // the queue.
    std::vector<Sent> sent;
    std::deque<HttpResponse> answers;
    std::function<void()> onRequest; // runs inside each request
    // inside counts the calls currently in Request. maxInside keeps the highest count ever seen,
    // which shows whether two requests overlapped.
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    std::mutex mutex;

    HttpResponse Request(std::string_view method, std::string_view target, std::string_view body,
                         std::string_view) override
    {
        const int now = ++inside;
        int seen = maxInside.load();
        // The compare-exchange loop raises maxInside only upward. A failed exchange reloads seen,
        // and the loop stops once the stored maximum is at least now. For example, a second
        // concurrent call with now = 2 lifts the value from 1 to 2.
        while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
        }
        // The hook runs before the mutex is taken and while the call is still counted as inside,
        // so a hook that blocks holds no lock the other threads need.
        if (onRequest)
            onRequest();
        HttpResponse answer;
        {
            // The keep-alive and the reads may call from other threads, so sent and answers are
            // touched only under the mutex.
            std::lock_guard guard(mutex);
            sent.push_back({std::string(method), std::string(target), std::string(body)});
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            } else {
                // With the script exhausted, the answer looks like no answer at all: status 0 plus
                // an error text.
                answer.status = 0;
                answer.error = "no answer scripted";
            }
        }
        --inside;
        return answer;
    }
    std::string Address() const override { return "127.0.0.1:8078"; }
};

HttpResponse Answer(int status, std::string body = {}, std::string location = {})
{
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    r.location = std::move(location);
    return r;
}

class FakeClock : public Clock {
public:
    // Signatures carry ms >> 8 as eight hex digits. This start value therefore shows up as
    // "0001f3a2" in the targets checked below.
    std::uint64_t ms = 0x0001f3a2ull << 8;
    // The login time stamp is tied to this local UTC value. Moving utc later moves the server time
    // that Add and Update stamp.
    TDateTime utc = 45000.5;
    std::uint64_t TickMs() override { return ms; }
    TDateTime NowUtc() override { return utc; }
};

// The scheduler only records what it was asked to do, and tests fire the task by hand. Stop clears
// the task, so a null task means the keep-alive is stopped.
class ManualScheduler : public Scheduler {
public:
    std::chrono::milliseconds period{0};
    std::function<void()> task;
    int starts = 0;
    int stops = 0;
    void Start(std::chrono::milliseconds p, std::function<void()> t) override
    {
        period = p;
        task = std::move(t);
        ++starts;
    }
    void Stop() override
    {
        task = nullptr;
        ++stops;
    }
};

constexpr const char* Nonce = "d4f1c0a96b7e2f3a58c1e0b4a7d6923f0e5b8c7a1d2f3e4b5c6a7d8e9f0a1b2c";

// The client owns the transport and the scheduler through the unique_ptrs moved into it. The raw
// pointers stay valid only as long as client lives.
struct Fixture {
    std::unique_ptr<TSQLModel> model = CreateModel();
    ScriptedTransport* transport = nullptr;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ManualScheduler* scheduler = nullptr;
    std::unique_ptr<TSQLHttpClient> client;

    Fixture()
    {
        auto t = std::make_unique<ScriptedTransport>();
        auto s = std::make_unique<ManualScheduler>();
        transport = t.get();
        scheduler = s.get();
        client = std::make_unique<TSQLHttpClient>(std::move(t), *model, clock, std::move(s));
    }
    // New answers go behind any still queued, so a test can script several calls ahead.
    void Script(std::initializer_list<HttpResponse> answers)
    {
        for (const auto& a : answers)
            transport->answers.push_back(a);
    }
    // Timestamp (2024-05-15 12:34:45 on the server) and a login of Admin/synopse that
    // gives session 1234567 with a 10-minute timeout.
    void LogIn()
    {
        // The answers follow the login order: the time stamp, then the server nonce, then the
        // session "1234567+…" with timeout 10. Clearing sent afterwards lets tests index their own
        // requests from 0.
        Script({Answer(200, "135847004333"), Answer(200, std::string("{\"result\":\"") + Nonce + "\"}"),
                Answer(200, "{\"result\":\"1234567+0123456789abcdef0123456789abcdef\",\"logonid\":1,"
                            "\"logonname\":\"Admin\",\"logondisplay\":\"Admin\",\"logongroup\":1,"
                            "\"timeout\":10,\"server\":\"x\",\"version\":\"\"}")});
        ASSERT_TRUE(client->SetUser("Admin", "synopse"));
        transport->sent.clear();
    }
};

TEST(RestClient, LoginSequenceAndSignedRequests)
{
    Fixture f;
    f.Script(
        {Answer(200, "135847004333"), Answer(200, std::string("{\"result\":\"") + Nonce + "\"}"),
         Answer(
             200,
             "{\"result\":\"1234567+0123456789abcdef0123456789abcdef\",\"logonname\":\"Admin\",\"timeout\":10}")});
    ASSERT_TRUE(f.client->SetUser("Admin", "synopse"));
    ASSERT_EQ(f.transport->sent.size(), 3u);
    // The login takes three requests: the time stamp, an Auth with the user name alone to get the
    // nonce, and an Auth carrying the proof and the client nonce.
    EXPECT_EQ(f.transport->sent[0].target, "/root/Timestamp");
    EXPECT_EQ(f.transport->sent[1].target, "/root/Auth?UserName=Admin");
    const std::string& step2 = f.transport->sent[2].target;
    // The target is 128 characters longer than the prefix. The last 64 are the client nonce, so
    // the proof is the other 64.
    ASSERT_EQ(step2.size(), std::string("/root/Auth?UserName=Admin&Password=&ClientNonce=").size() + 128);
    const std::string clientNonce = step2.substr(step2.size() - 64);
    EXPECT_EQ(step2, "/root/Auth?UserName=Admin&Password=" +
                         LoginProof("root", Nonce, clientNonce, "Admin", PasswordHashHexa("synopse")) +
                         "&ClientNonce=" + clientNonce);
    EXPECT_EQ(f.client->SessionID(), 1234567u);
    // A 10-minute timeout gives a 300 s period. The cases of the timeout test fit half the timeout
    // capped at 1500 s.
    EXPECT_EQ(f.scheduler->period, std::chrono::seconds(300));

    f.transport->sent.clear();
    // The four answers are used in order by the list, the Retrieve, the ping and the logout.
    f.Script({Answer(200, "[{\"ID\":5}]\n"),
              Answer(200, "{\"ID\":5,\"MO\":0,\"Name\":\"a\",\"Value\":\"b\"}"), Answer(200), Answer(200)});
    EXPECT_NE(f.client->ExecuteList("SELECT ID FROM Recs"), nullptr);
    TSQLOptions options;
    EXPECT_TRUE(f.client->Retrieve(5, options));
    f.scheduler->task(); // the keep-alive
    f.client->SessionClose();
    ASSERT_EQ(f.transport->sent.size(), 4u);
    // The signature starts with the session ID 1234567 in hex (0012d687), followed by the tick ms
    // >> 8 (0001f3a2) and eight more hex digits that differ per request.
    EXPECT_EQ(f.transport->sent[0].target, "/root?session_signature=0012d6870001f3a22d07cd42");
    EXPECT_EQ(f.transport->sent[0].body, "SELECT ID FROM Recs");
    // Only the session and tick part is compared. The rest of this target depends on the request.
    EXPECT_EQ(f.transport->sent[1].target.substr(0, 50),
              "/root/Options/5?session_signature=0012d6870001f3a2");
    EXPECT_EQ(f.transport->sent[2].method, "POST");
    // The keep-alive is a signed POST to CacheFlush/_ping_.
    EXPECT_EQ(f.transport->sent[2].target,
              "/root/CacheFlush/_ping_?session_signature=0012d6870001f3a2def364a2");
    // SessionClose logs out through Auth, naming the session.
    EXPECT_EQ(f.transport->sent[3].target,
              "/root/Auth?UserName=Admin&Session=1234567&session_signature=0012d6870001f3a2ce389acd");
    EXPECT_FALSE(f.client->HasSession());
    EXPECT_EQ(f.scheduler->task, nullptr); // keep-alive stopped with the session
}

// The tick sent is never lower than the last one sent: B keeps A's 00005000 after the clock steps
// back, and C goes on from 00005001.
TEST(RestClient, SignatureTickNeverGoesBackwards)
{
    Fixture f;
    f.LogIn();
    f.Script({Answer(200), Answer(200), Answer(200)});
    f.clock->ms = 0x5000ull << 8;
    f.client->Execute("A");
    f.clock->ms = 0x4000ull << 8; // the clock steps back
    f.client->Execute("B");
    f.clock->ms = 0x5001ull << 8;
    f.client->Execute("C");
    auto tick = [&](int i) {
        // The tick is the eight characters before the final eight in the target.
        return f.transport->sent[i].target.substr(f.transport->sent[i].target.size() - 16, 8);
    };
    EXPECT_EQ(tick(0), "00005000");
    EXPECT_EQ(tick(1), "00005000");
    EXPECT_EQ(tick(2), "00005001");
}

TEST(RestClient, NoTimestampNoRequest)
{
    // the time stamp fails: the request itself is not sent; the next one tries again
    Fixture f;
    // Neither a 503 nor a 200 with an empty body yields a time stamp, so the query is not sent
    // either time. The third call gets a time stamp and then sends the query. That makes four
    // requests in all.
    f.Script({Answer(503), Answer(200, ""), Answer(200, "135847004333"), Answer(200, "[{\"a\":1}]")});
    EXPECT_EQ(f.client->ExecuteList("SELECT 1"), nullptr);
    EXPECT_EQ(f.client->ExecuteList("SELECT 1"), nullptr);
    EXPECT_NE(f.client->ExecuteList("SELECT 1"), nullptr);
    ASSERT_EQ(f.transport->sent.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.transport->sent[i].target, "/root/Timestamp");
    // Without a session the query goes to plain /root, with no signature.
    EXPECT_EQ(f.transport->sent[3].target, "/root");
}

TEST(RestClient, FailuresAreResultsNotExceptions)
{
    struct Case {
        const char* name;
        HttpResponse answer;
    } cases[] = {
        {"no answer", Answer(0)},
        {"forbidden", Answer(403, "{\r\n\"errorCode\":403,\r\n\"errorText\":\"Forbidden\"\r\n}")},
        {"bad request", Answer(400, "{\r\n\"errorCode\":400,\r\n\"errorText\":\"Bad Request\"\r\n}")},
        {"200 with text that is no JSON", Answer(200, "<html>")},
        {"200 cut off", Answer(200, "[{\"ID\":1,\"Name\":\"ab")},
        {"200 empty", Answer(200, "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.LogIn();
        // Eight copies of the answer cover every call below: seven requests at most.
        for (int i = 0; i < 8; ++i)
            f.transport->answers.push_back(c.answer);
        EXPECT_EQ(f.client->ExecuteList("SELECT ID FROM Recs"), nullptr);
        TSQLOptions options;
        options.Name = "stale";
        options.ID = 9;
        EXPECT_FALSE(f.client->Retrieve(5, options));
        // A failed Retrieve clears the record, wiping the stale ID and Name as well.
        EXPECT_EQ(options.ID, 0);
        EXPECT_EQ(options.Name, "");
        options.Name = "x";
        EXPECT_FALSE(f.client->Retrieve("Name = ?", {"x"}, options));
        EXPECT_EQ(options.ID, 0);
        EXPECT_EQ(f.client->Add(options), 0);
        // The writes are checked only for answers other than 200.
        if (c.answer.status != 200) {
            options.ID = 3;
            EXPECT_FALSE(f.client->Update(options));
            EXPECT_FALSE(f.client->Delete("Options", 3));
            EXPECT_FALSE(f.client->Execute("DELETE FROM Options"));
        }
    }
}

TEST(RestClient, TheReasonOfTheLastFailure)
{
    using Kind = ServerFailure::Kind;
    // A status of 0 carries the transport's own error text, which ends up in the reason.
    HttpResponse refused = Answer(0);
    refused.error = "соединение не установлено";
    const struct {
        const char* name;
        HttpResponse answer;
        Kind kind;
        const char* reason;
    } cases[] = {
        {"a table", Answer(200, "[{\"ID\":1}]"), Kind::None, ""},
        {"an empty table", Answer(200, "{\"fieldCount\":1,\"values\":[\"ID\"],\"rowCount\":0}"), Kind::None,
         ""},
        {"no answer", refused, Kind::NoAnswer,
         "Сервер не отвечает (127.0.0.1:8078): соединение не установлено"},
        {"an error answer", Answer(400, "{\r\n\"errorCode\":400,\r\n\"errorText\":\"Bad Request\"\r\n}"),
         Kind::ErrorAnswer, "Сервер ответил: 400 Bad Request"},
        {"an exception of the server",
         Answer(
             500,
             "{\r\n\"errorCode\":500,\r\n\"error\":\r\n{\"ESQLite3Exception\":{\"Message\":\"busy\"}}\r\n}"),
         Kind::ErrorAnswer, "Сервер ответил: 500 {\"ESQLite3Exception\":{\"Message\":\"busy\"}}"},
        {"an error without a body", Answer(405), Kind::ErrorAnswer, "Сервер ответил: 405 Method Not Allowed"},
        {"a plain refusal of a write", Answer(403, "{\"errorCode\":403,\"errorText\":\"Forbidden\"}"),
         Kind::ErrorAnswer, "Сервер ответил: 403 Forbidden"},
        {"no JSON", Answer(200, "<html>"), Kind::BadAnswer,
         "Ответ сервера (127.0.0.1:8078) не удалось прочитать: ответ (6 байт) не является "
         "таблицей результатов"},
        {"empty", Answer(200, ""), Kind::BadAnswer,
         "Ответ сервера (127.0.0.1:8078) не удалось прочитать: пустой ответ на запрос"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.LogIn();
        f.Script({c.answer});
        // The result is ignored. The failure is read back through LastFailure.
        f.client->ExecuteList("SELECT ID FROM Recs");
        const ServerFailure failure = f.client->LastFailure();
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.Reason(), c.reason);
        // LastFailure and LastErrorCode both reflect the answer's status, 0 and 200 included. None
        // of these cases ends the session.
        EXPECT_EQ(failure.status, c.answer.status);
        EXPECT_TRUE(f.client->HasSession());
        EXPECT_EQ(f.client->LastErrorCode(), c.answer.status);
    }
}

// The server answers a signed request as one of a session it does not know
// (restarted, expired): the session is dropped, the keep-alive stops, and every
// later request fails with the same reason without being sent, until a new login.
TEST(RestClient, ALostSessionIsNoticedOnceAndStopsTheKeepAlive)
{
    // Both wordings of the 403 with "Invalid signature" count as a lost session.
    const char* refusals[] = {
        "{\r\n\"errorCode\":403,\r\n\"errorText\":\"URI Authentication Failed: Invalid signature (0)\"\r\n}",
        "{\r\n\"errorCode\":403,\r\n\"errorText\":\"Authentication Failed: Invalid signature (0)\"\r\n}",
    };
    for (const char* refusal : refusals) {
        SCOPED_TRACE(refusal);
        Fixture f;
        f.LogIn();
        const int stops = f.scheduler->stops;
        f.Script({Answer(403, refusal)});
        EXPECT_EQ(f.client->ExecuteList("SELECT ID FROM Recs"), nullptr);
        ServerFailure failure = f.client->LastFailure();
        EXPECT_TRUE(failure.SessionEnded());
        EXPECT_EQ(failure.status, 403);
        EXPECT_NE(failure.Reason().find("Invalid signature (0)"), std::string::npos) << failure.Reason();
        EXPECT_TRUE(f.client->SessionEnded());
        EXPECT_FALSE(f.client->HasSession());
        // The keep-alive is stopped exactly once, when the loss is noticed.
        EXPECT_EQ(f.scheduler->stops, stops + 1);
        EXPECT_EQ(f.scheduler->task, nullptr);

        TSQLOptions options;
        EXPECT_FALSE(f.client->Retrieve(5, options));
        EXPECT_EQ(f.client->Add(options), 0);
        EXPECT_TRUE(f.client->LastFailure().SessionEnded());
        // Only the failed query reached the transport. The later calls failed without sending
        // anything.
        EXPECT_EQ(f.transport->sent.size(), 1u); // nothing more was sent

        // a new login: no logout for the lost session, then the two login steps
        f.Script({Answer(200, std::string("{\"result\":\"") + Nonce + "\"}"),
                  Answer(200, "{\"result\":\"555+ab\",\"logonname\":\"Admin\",\"timeout\":10}"),
                  Answer(200, "[{\"ID\":1}]")});
        ASSERT_TRUE(f.client->SetUser("Admin", "synopse"));
        EXPECT_EQ(f.transport->sent[1].target, "/root/Auth?UserName=Admin");
        EXPECT_FALSE(f.client->SessionEnded());
        EXPECT_NE(f.scheduler->task, nullptr);
        EXPECT_NE(f.client->ExecuteList("SELECT ID FROM Recs"), nullptr);
        EXPECT_FALSE(f.client->LastFailure().Failed());
    }
}

TEST(RestClient, TheKeepAliveNoticesALostSessionAndLeavesTheLastFailureAlone)
{
    Fixture f;
    f.LogIn();
    // the ping answered as usual (400 from a server without services): the
    // failure of the query before it stays the last failure
    f.Script({Answer(0), Answer(400, "{\"errorCode\":400,\"errorText\":\"Bad Request\"}")});
    EXPECT_EQ(f.client->ExecuteList("SELECT 1"), nullptr);
    // The 400 from the ping overwrites neither LastFailure nor LastErrorCode.
    f.scheduler->task();
    EXPECT_EQ(f.client->LastFailure().kind, ServerFailure::Kind::NoAnswer);
    EXPECT_EQ(f.client->LastErrorCode(), 0);
    EXPECT_TRUE(f.client->HasSession());

    // the ping finds the session lost: no more pings; the GUI thread's next call
    // fails at once and stops the keep-alive's timer
    const int stops = f.scheduler->stops;
    f.Script({Answer(
        403, "{\"errorCode\":403,\"errorText\":\"URI Authentication Failed: Invalid signature (0)\"}")});
    // The task is fired through a copy, as a timer would keep firing it. The second firing sends
    // nothing: the three requests are the query and two pings, of which only the first reached the
    // server… more precisely, sent holds the query plus one ping per firing that was actually
    // sent.
    auto task = f.scheduler->task;
    task();
    EXPECT_FALSE(f.client->HasSession());
    task();
    EXPECT_EQ(f.transport->sent.size(), 3u);
    EXPECT_EQ(f.scheduler->stops, stops);
    EXPECT_FALSE(f.client->Execute("DELETE FROM Recs"));
    EXPECT_TRUE(f.client->LastFailure().SessionEnded());
    // The GUI-thread call is what stops the keep-alive, not the ping that found the session lost.
    EXPECT_EQ(f.scheduler->stops, stops + 1);
    EXPECT_EQ(f.transport->sent.size(), 3u);
}

TEST(RestClient, AddReadsTheIdFromLocation)
{
    struct Case {
        int status;
        const char* location;
        std::int64_t id;
    } cases[] = {
        {201, "Options/123", 123},
        {201, "root/Options/77", 77},
        {201, "Options/", 0},
        {200, "Options/5", 0},
        {201, "", 0},
        {201, "Options/-4", -4},
    };
    // The ID is taken from the last segment of Location, and only for status 201. A missing number
    // gives 0, and a negative number is read as is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        Fixture f;
        f.LogIn();
        f.Script({Answer(c.status, "", c.location)});
        TSQLOptions options;
        options.Name = "O'Brien \"Д\"";
        EXPECT_EQ(f.client->Add(options), c.id);
        EXPECT_EQ(f.transport->sent[0].method, "POST");
        // Double quotes are escaped in the JSON body. Single quotes and Cyrillic go through
        // unchanged, and no ID is sent.
        EXPECT_EQ(f.transport->sent[0].body, "{\"MO\":0,\"Name\":\"O'Brien \\\"Д\\\"\",\"Value\":\"\"}");
    }
}

TEST(RestClient, AddAndUpdateStampTheServerTime)
{
    Fixture f;
    f.LogIn();                               // server 2024-05-15 12:34:45 at local 45000.5
    f.clock->utc = 45000.5 + 61.0 / 86400.0; // 61 s later
    f.Script({Answer(201, "", "Work/1"), Answer(200)});
    TSQLWork work;
    work.Mark = 2;
    ASSERT_EQ(f.client->Add(work), 1);
    // The server logged in at 12:34:45, and 61 s have passed locally, so both stamps are 12:35:46.
    const TTimeLog expected = PackTimeLog({2024, 5, 15, 12, 35, 46, 0});
    EXPECT_EQ(work.Created, expected);
    EXPECT_EQ(work.Modified, expected);
    f.clock->utc += 10.0 / 86400.0;
    // Update moves only Modified, 10 s later to 12:35:56, and leaves Created out of the body.
    ASSERT_TRUE(f.client->Update(work));
    EXPECT_EQ(work.Created, expected);
    EXPECT_EQ(work.Modified, PackTimeLog({2024, 5, 15, 12, 35, 56, 0}));
    EXPECT_EQ(f.transport->sent[1].method, "PUT");
    EXPECT_EQ(f.transport->sent[1].target.substr(0, 12), "/root/Work/1");
    EXPECT_EQ(f.transport->sent[1].body.find("Created"), std::string::npos);
    // ID 0: no request at all
    TSQLWork fresh;
    EXPECT_FALSE(f.client->Update(fresh));
    EXPECT_EQ(f.transport->sent.size(), 2u);
}

TEST(RestClient, RetrieveByConditionSelectsTheSimpleFields)
{
    Fixture f;
    f.LogIn();
    // The second answer is a table with no rows, so that Retrieve fails and clears the record.
    f.Script(
        {Answer(200, "[{\"ID\":1,\"MO\":0,\"Name\":\"version\",\"Value\":\"1.8\"}]\n"),
         Answer(200, "{\"fieldCount\":4,\"values\":[\"ID\",\"MO\",\"Name\",\"Value\"],\"rowCount\":0}\n")});
    TSQLOptions options;
    EXPECT_TRUE(f.client->Retrieve("Name=?", {"version"}, options));
    // Parameters are written inline as :('…'):. Without a LIMIT in the condition, " LIMIT 1" is
    // appended.
    EXPECT_EQ(f.transport->sent[0].body,
              "SELECT ID,MO,Name,Value FROM Options WHERE Name=:('version'): LIMIT 1");
    EXPECT_EQ(options.ID, 1);
    EXPECT_EQ(options.Value, "1.8");
    EXPECT_FALSE(f.client->Retrieve("Name = ? and MO = ? LIMIT 1", {"O'x", 5}, options));
    EXPECT_EQ(f.transport->sent[1].body,
              "SELECT ID,MO,Name,Value FROM Options WHERE Name = :('O''x'): and MO = :(5): LIMIT 1");
    EXPECT_EQ(options.ID, 0);
    EXPECT_EQ(options.Value, "");
}

TEST(RestClient, SelectClauses)
{
    TSQLMestoUkusa m;
    struct Case {
        const char* fields;
        const char* where;
        const char* sql;
    } cases[] = {
        {"", "", "SELECT ID,Name FROM MestoUkusa"},
        {"", "Name=1", "SELECT ID,Name FROM MestoUkusa WHERE Name=1"},
        {"Name", "order by Name", "SELECT Name FROM MestoUkusa order by Name"},
        {"*", "LIMIT 5", "SELECT * FROM MestoUkusa LIMIT 5"},
        {"", "JOIN x ON 1", "SELECT ID,Name FROM MestoUkusa JOIN x ON 1"},
        {"", "Limited=1", "SELECT ID,Name FROM MestoUkusa WHERE Limited=1"},
    };
    // Empty fields select ID plus the simple fields. A clause beginning with "order by", "LIMIT"
    // or "JOIN" is appended without WHERE. "Limited=1" still gets WHERE, since it is a condition
    // rather than a LIMIT clause.
    for (const auto& c : cases)
        EXPECT_EQ(SelectSql(m, c.fields, c.where), c.sql);
}

TEST(RestClient, FillWalksTheRowsByColumnName)
{
    auto table = TSQLTable::Parse(
        "[{\"RowID\":4,\"name\":\"a\",\"Other\":1},{\"RowID\":5,\"name\":null,\"Other\":2}]");
    TSQLMestoUkusa m;
    // Columns are matched by name: "name" fills Name, and RowID fills ID. "Other" matches nothing
    // and is skipped. A null value leaves the text empty.
    TSQLRecordFill fill(m, std::move(table));
    ASSERT_TRUE(fill.FillOne());
    EXPECT_EQ(m.ID, 4);
    EXPECT_EQ(m.Name, "a");
    ASSERT_TRUE(fill.FillOne());
    EXPECT_EQ(m.ID, 5);
    EXPECT_EQ(m.Name, "");
    EXPECT_FALSE(fill.FillOne());
    // FillRewind goes back to the first row after the rows have run out.
    fill.FillRewind();
    EXPECT_TRUE(fill.FillOne());
    EXPECT_TRUE(fill.Mapped().test(0));
    // With no table at all, FillOne simply returns false.
    TSQLRecordFill none(m, static_cast<const TSQLTable*>(nullptr));
    EXPECT_FALSE(none.FillOne());
}

TEST(RestClient, BatchBodyAndResults)
{
    Fixture f;
    f.LogIn();
    TSQLRestBatch batch("MestoUkusa", 100);
    TSQLMestoUkusa a;
    a.Name = "РУКА";
    TSQLMestoUkusa b;
    b.ID = 7;
    b.Name = "НОГА";
    batch.Add(*f.client, a);
    batch.Update(*f.client, b);
    // The body starts with the table name, automaticTransactionPerRow and the row count of 100. An
    // Add appears as POST with no ID, and an Update as PUT with RowID. An empty batch is just the
    // header.
    EXPECT_EQ(batch.Body(),
              "{\"MestoUkusa\":[\"automaticTransactionPerRow\",100,\"POST\",{\"Name\":\"РУКА\"},"
              "\"PUT\",{\"RowID\":7,\"Name\":\"НОГА\"}]}");
    EXPECT_EQ(TSQLRestBatch("MO", 100).Body(), "{\"MO\":[\"automaticTransactionPerRow\",100]}");
    // Three sends are scripted. The first returns [11,200] as given. A lone "OK" yields 200 for
    // each of the two rows. A 500 makes BatchSend fail.
    f.Script({Answer(200, "[11,200]"), Answer(200, "[\"OK\"]"), Answer(500, "{}")});
    std::vector<std::int64_t> results;
    ASSERT_TRUE(f.client->BatchSend(batch, &results));
    EXPECT_EQ(f.transport->sent[0].method, "PUT");
    EXPECT_EQ(f.transport->sent[0].target.substr(0, 22), "/root/MestoUkusa/Batch");
    EXPECT_EQ(results, (std::vector<std::int64_t>{11, 200}));
    ASSERT_TRUE(f.client->BatchSend(batch, &results));
    EXPECT_EQ(results, (std::vector<std::int64_t>{200, 200}));
    EXPECT_FALSE(f.client->BatchSend(batch, &results));
}

TEST(RestClient, CallBackUrls)
{
    Fixture f;
    f.LogIn();
    // CallBack returns the status, 0 included, and copies the body only when given somewhere to
    // put it.
    f.Script({Answer(200, "{\"result\":true}"), Answer(404), Answer(0)});
    std::string answer;
    EXPECT_EQ(f.client->CallBack("DELETE", "blob", 301, "Recs", &answer), 200);
    EXPECT_EQ(answer, "{\"result\":true}");
    EXPECT_EQ(f.client->CallBack("GET", "stat", 0, "", nullptr), 404);
    EXPECT_EQ(f.client->CallBack("GET", "x", 0, "Recs", nullptr), 0);
    // The URL is /root, then the table and ID when set, then the method name. With ID 0 the ID is
    // left out.
    EXPECT_EQ(f.transport->sent[0].method, "DELETE");
    EXPECT_EQ(f.transport->sent[0].target.substr(0, 20), "/root/Recs/301/blob?");
    EXPECT_EQ(f.transport->sent[1].target.substr(0, 11), "/root/stat?");
    EXPECT_EQ(f.transport->sent[2].target.substr(0, 12), "/root/Recs/x");
}

TEST(RestClient, LoginFailuresLeaveNoSession)
{
    const std::string okNonce = std::string("{\"result\":\"") + Nonce + "\"}";
    struct Case {
        const char* name;
        std::vector<HttpResponse> answers;
    } cases[] = {
        {"refused proof",
         {Answer(200, okNonce), Answer(403, "{\r\n\"errorCode\":403,\r\n\"errorText\":\"x\"\r\n}")}},
        {"no nonce", {Answer(400, "Bad Request")}},
        {"nonce not JSON", {Answer(200, "xyz")}},
        {"session id 0", {Answer(200, okNonce), Answer(200, "{\"result\":\"0+abc\",\"timeout\":10}")}},
        {"other signature scheme",
         {Answer(200, okNonce), Answer(200, "{\"result\":\"5+abc\",\"algo\":\"sha256\"}")}},
        {"no answer", {Answer(0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.LogIn();
        for (const auto& a : c.answers)
            f.transport->answers.push_back(a);
        // SetUser first logs out the open session, so that answer has to come before the case's
        // own answers.
        f.transport->answers.push_front(Answer(200)); // the logout of the open session
        // Every case, the other signature scheme included, ends with no session and with the
        // keep-alive stopped.
        EXPECT_FALSE(f.client->SetUser("Admin", "x"));
        EXPECT_FALSE(f.client->HasSession());
        EXPECT_EQ(f.transport->sent[0].target.substr(0, 42), "/root/Auth?UserName=Admin&Session=1234567&");
        EXPECT_EQ(f.scheduler->task, nullptr);
    }
}

TEST(RestClient, TimeoutFromTheLoginAnswerSetsTheKeepAliveInterval)
{
    struct Case {
        const char* timeoutMember;
        long long seconds;
        int minutes;
    } cases[] = {{",\"timeout\":10", 300, 10},
                 {",\"timeout\":60", 1500, 60},
                 {"", 1500, 60},
                 {",\"timeout\":0", 1500, 60},
                 {",\"timeout\":2", 60, 2},
                 {",\"timeout\":1.5", 60, 2},
                 {",\"timeout\":\"10\"", 300, 10},
                 {",\"timeout\":null", 1500, 60},
                 // beyond a 32-bit number of minutes: the longest timeout, not a wrapped one
                 {",\"timeout\":3000000000", 1500, 2147483647},
                 {",\"timeout\":1e300", 1500, 2147483647},
                 {",\"timeout\":-1e300", 1500, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeoutMember);
        Fixture f;
        f.Script({Answer(200, "135847004333"), Answer(200, std::string("{\"result\":\"") + Nonce + "\"}"),
                  Answer(200, std::string("{\"result\":\"77+ab\",\"logonname\":\"Admin\"") + c.timeoutMember +
                                  "}")});
        ASSERT_TRUE(f.client->SetUser("admin", "p"));
        EXPECT_EQ(f.scheduler->period, std::chrono::seconds(c.seconds));
        EXPECT_EQ(f.client->SessionTimeoutMinutes(), c.minutes);
        // SetUser was called as "admin", yet both the session user and the logout use "Admin".
        EXPECT_EQ(f.client->SessionUser(), "Admin"); // the server's spelling is kept
        f.Script({Answer(200)});
        f.client->SessionClose();
        EXPECT_EQ(f.transport->sent.back().target.substr(0, 37), "/root/Auth?UserName=Admin&Session=77&");
    }
}

TEST(RestClient, KeepAliveWaitsForARequestInProgress)
{
    // A GUI-thread request is inside the transport; the keep-alive fired from another
    // thread must not enter the transport until it is done.
    Fixture f;
    f.LogIn();
    std::mutex m;
    std::condition_variable cv;
    bool inside = false;
    bool release = false;
    // Only the first request blocks: it sets inside, wakes the test, and waits until release. The
    // ping then passes straight through the hook.
    f.transport->onRequest = [&] {
        std::unique_lock lock(m);
        if (!inside) {
            inside = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
        }
    };
    f.Script({Answer(200, "[{\"a\":1}]"), Answer(200)});
    std::thread gui([&] { EXPECT_NE(f.client->ExecuteList("SELECT 1"), nullptr); });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return inside; });
    }
    auto task = f.scheduler->task;
    std::atomic<bool> pingDone{false};
    std::thread timer([&] {
        task();
        pingDone = true;
    });
    // give the timer thread a chance to run into the lock; it must not get past it
    for (int i = 0; i < 100 && !pingDone; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(pingDone);
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    gui.join();
    timer.join();
    // A maximum of 1 shows the query and the ping never overlapped in the transport.
    EXPECT_EQ(f.transport->maxInside.load(), 1);
    ASSERT_EQ(f.transport->sent.size(), 2u);
    EXPECT_EQ(f.transport->sent[1].target.substr(0, 28), "/root/CacheFlush/_ping_?sess");
}

TEST(RestClient, ThreadSchedulerRunsAndStops)
{
    ThreadScheduler scheduler;
    std::atomic<int> runs{0};
    scheduler.Start(std::chrono::milliseconds(1), [&] { ++runs; });
    // At least three periodic runs happen before the stop.
    while (runs < 3)
        std::this_thread::yield();
    scheduler.Stop();
    const int after = runs;
    // No run happens in the 20 ms after Stop returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(runs, after);
    scheduler.Stop(); // idle stop is harmless
}

} // namespace

namespace {

TEST(HttpTimeouts, EachModeOfConnect)
{
    struct Case {
        unsigned mode;
        long connect, send, receive;
    } cases[] = {
        {0, 60000, 30000, 30000},     // the framework's defaults
        {1, 500000, 1000000, 500000}, // the import
        {3, 500000, 1000000, 500000}, // the version
        {2, 500000, 1000000, 500000}, // any other administrative mode
    };
    for (const auto& c : cases) {
        // TimeoutsForMode chooses the values for a connect mode, and EffectiveTimeouts gives what
        // is actually used. Mode 0 keeps the defaults, and modes 1 to 3 all get the same longer
        // limits.
        const HttpTimeouts t = EffectiveTimeouts(TimeoutsForMode(c.mode));
        EXPECT_EQ(t.connectMs, c.connect) << c.mode;
        EXPECT_EQ(t.sendMs, c.send) << c.mode;
        EXPECT_EQ(t.receiveMs, c.receive) << c.mode;
    }
}

} // namespace
