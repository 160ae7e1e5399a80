// The development server's HTTP layer and process: malformed requests, body
// limits, keep-alive with bodies on GET, start-up failures, shutdown, restart.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/devserver/wire_client.h"
#include "tests/support/dev_server.h"

using trimelon::testing::DevServer;

namespace {

// The server binary is found in the directory named by `TRIMELON_BIN_DIR`.
std::string ServerPath() { return std::string(std::getenv("TRIMELON_BIN_DIR")) + "/trimelon-devserver"; }

// Runs the server program to its end; returns its exit code and its output.
int RunServer(const std::string& args, std::string& output)
{
    // `2>&1` folds the server's error output into what is read, so start-up messages are captured.
    // The arguments go through the shell as given.
    FILE* p = popen((ServerPath() + " " + args + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return -1;
    std::array<char, 4096> buffer{};
    output.clear();
    std::size_t n;
    // Reads in 4096-byte chunks until the process closes its output.
    while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0)
        output.append(buffer.data(), n);
    const int status = pclose(p);
    // `pclose` returns a wait status. A process ended by a signal rather than an exit gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fresh connection answering 200 shows the server process is still serving after the abuse in a
// test.
bool Alive(int port)
{
    wire::Connection c(port);
    return c.Send("GET", "/root/Timestamp").status == 200;
}

// Each case sends one broken request and expects its status, the framework's error body and a
// closed connection. The 70000-byte header line exceeds the server's header limit.
TEST(DevserverHttp, MalformedRequestsGetAnErrorAndTheConnectionEnds)
{
    DevServer server;
    struct Case {
        const char* what;
        std::string bytes;
        int status;
        const char* text;
    } cases[] = {
        {"no request line", "HELLO\r\n\r\n", 400, "Bad Request"},
        {"no HTTP version", "GET /root/Timestamp\r\n\r\n", 400, "Bad Request"},
        {"header without a colon", "GET /root/Timestamp HTTP/1.1\r\nHost\r\n\r\n", 400, "Bad Request"},
        {"length not a number", "GET /root HTTP/1.1\r\nContent-Length: 12x\r\n\r\n", 400, "Bad Request"},
        {"chunked body", "POST /root HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 411,
         "Length Required"},
        {"header block too large",
         "GET /root/Timestamp HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n", 431,
         "Request Header Fields Too Large"},
    };
    // A new connection per case, because the server ends the connection after each error.
    for (const auto& c : cases) {
        wire::Connection connection(server.port());
        const wire::Answer a = connection.Raw(c.bytes);
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_EQ(a.body, wire::ErrorBody(c.status, c.text)) << c.what;
        EXPECT_TRUE(connection.ClosedByServer()) << c.what;
    }
    EXPECT_TRUE(Alive(server.port()));
}

TEST(DevserverHttp, BodiesOverTheLimitAreRefused)
{
    // With a 1000-byte body limit, the first SQL text is 914 bytes (900 plus the 14 around it) and
    // passes. The second is 1014 bytes and is refused.
    DevServer server({"--max-body", "1000"});
    wire::Client client(server.port());
    ASSERT_EQ(client.Login("Admin", "kvartel").status, 200);
    EXPECT_EQ(client.Query("SELECT '" + std::string(900, 'x') + "' AS x").status, 200);
    const wire::Answer big = client.Query("SELECT '" + std::string(1000, 'x') + "' AS x");
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.body, wire::ErrorBody(413, "Payload Too Large"));
    // After refusing the body, the server closes that connection but keeps running.
    EXPECT_TRUE(client.Wire().ClosedByServer());
    EXPECT_TRUE(Alive(server.port()));
}

// Pipelining: both requests go in one write, and the server must split them by their
// Content-Length even though they are GETs.
TEST(DevserverHttp, KeptAliveConnectionsCarryGetBodies)
{
    DevServer server;
    wire::Client client(server.port());
    ASSERT_EQ(client.Login("Admin", "kvartel").status, 200);
    // Two signed GET requests with SQL bodies, sent in one write.
    const std::string first = "/" + client.Sign("root", 7000);
    const std::string second = "/" + client.Sign("root", 7001);
    auto request = [](const std::string& target, const std::string& sql) {
        return "GET " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(sql.size()) +
               "\r\n\r\n" + sql;
    };
    const wire::Answer a = client.Wire().Raw(request(first, "SELECT 1 AS a") +
                                             request(second, "SELECT 2 AS b"));
    EXPECT_EQ(a.body, "[{\"a\":1}]\n");
    // An empty `Raw` sends nothing and reads the second answer, already queued on the same
    // connection.
    const wire::Answer b = client.Wire().Raw("");
    EXPECT_EQ(b.body, "[{\"b\":2}]\n");
    // Answers carry the framework's headers and never a cookie.
    EXPECT_EQ(b.Header("Content-Type"), "application/json");
    // `[{"b":2}]` plus the newline is 10 bytes.
    EXPECT_EQ(b.Header("Content-Length"), "10");
    EXPECT_EQ(b.Header("Set-Cookie"), "");
    // The connection must stay open after both answers.
    EXPECT_FALSE(client.Wire().ClosedByServer(200));
}

// Only the headers are sent first. The server must answer 100 before the body is sent, then 200
// once the SQL arrives.
TEST(DevserverHttp, BodiesWaitingForContinue)
{
    DevServer server;
    wire::Client client(server.port());
    ASSERT_EQ(client.Login("Admin", "kvartel").status, 200);
    const std::string sql = "SELECT 3 AS c";
    const wire::Answer interim = client.Wire().Raw("GET /" + client.Sign("root", 9000) +
                                                   " HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                                                   "Content-Length: " +
                                                   std::to_string(sql.size()) + "\r\n\r\n");
    EXPECT_EQ(interim.status, 100);
    const wire::Answer a = client.Wire().Raw(sql);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "[{\"c\":3}]\n");
}

// Answers far larger than the socket's buffers arrive whole, again from the kept
// answer, with their length announced to HEAD, and anew after a write.
TEST(DevserverHttp, LargeAnswersArriveWhole)
{
    DevServer server;
    wire::Client client(server.port());
    ASSERT_EQ(client.Login("Admin", "kvartel").status, 200);
    // 120000 rows make the expected answer over 4 MiB, which the assert below confirms.
    const int rows = 120000;
    const std::string sql = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<" +
                            std::to_string(rows) + ") SELECT x AS n, printf('%08d', x) || 'Клещ' AS t, " +
                            "(SELECT count(*) FROM MO) AS m FROM c";
    // Builds the exact JSON the query should give, with `m` equal to the number of MO rows. The
    // server starts with none, so `before` uses 0.
    auto expected = [&](int organisations) {
        std::string text = "[";
        // Eight digits plus the terminator fit in 16 bytes, mirroring the SQL's `printf('%08d',
        // x)`.
        char number[16];
        for (int x = 1; x <= rows; ++x) {
            std::snprintf(number, sizeof number, "%08d", x);
            text += (x > 1 ? ",{\"n\":" : "{\"n\":") + std::to_string(x) + ",\"t\":\"" + number +
                    "Клещ\",\"m\":" + std::to_string(organisations) + "}";
        }
        return text + "]\n";
    };
    const std::string before = expected(0);
    ASSERT_GT(before.size(), 4u << 20);
    // The second round must match the first byte for byte.
    for (int round = 0; round < 2; ++round) {
        const wire::Answer a = client.Query(sql);
        EXPECT_EQ(a.status, 200);
        EXPECT_TRUE(a.body == before) << "round " << round << ": " << a.body.size() << " bytes";
    }
    // HEAD with the same SQL body must announce the full length of the GET answer.
    const wire::Answer head = client.Wire().Raw(
        "HEAD /" + client.Sign("root", ++client.tick) +
            " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(sql.size()) + "\r\n\r\n" + sql,
        10000, false);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.Header("Content-Length"), std::to_string(before.size()));
    // Adding one MO row changes `m`, so the next answer must be computed anew, with `m` equal to
    // 1.
    EXPECT_EQ(client.Call("POST", "root", "INSERT INTO MO(Name) VALUES('A')").status, 200);
    const wire::Answer after = client.Query(sql);
    EXPECT_EQ(after.status, 200);
    EXPECT_TRUE(after.body == expected(1)) << after.body.size() << " bytes";
}

TEST(DevserverHttp, RunawayQueriesAreStopped)
{
    // Queries are limited to half a second here. Both endless recursions must be stopped, and the
    // whole test must finish well under 10 seconds.
    DevServer server({"--query-seconds", "0.5"});
    wire::Client client(server.port());
    ASSERT_EQ(client.Login("Admin", "kvartel").status, 200);
    const auto start = std::chrono::steady_clock::now();
    const wire::Answer endless = client.Query(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c");
    EXPECT_EQ(endless.status, 400);
    EXPECT_EQ(endless.body, wire::ErrorBody(400, "Bad Request"));
    const wire::Answer write = client.Call(
        "POST", "root",
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) INSERT INTO MO(Name) SELECT max(x) FROM c");
    // The endless write is answered 403, not 400 like the read.
    EXPECT_EQ(write.status, 403);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The same connection still serves after both stopped queries.
    EXPECT_EQ(client.Query("SELECT 1 AS x").body, "[{\"x\":1}]\n");
}

TEST(DevserverHttp, RoutesOutsideTheRoot)
{
    DevServer server;
    wire::Connection c(server.port());
    struct Case {
        const char* target;
        int status;
    } cases[] = {{"/", 400}, {"/other/Timestamp", 404}, {"/rootx/Timestamp", 404}, {"/Root/TimeStamp", 200}};
    for (const auto& k : cases) {
        const wire::Answer a = c.Send("GET", k.target);
        EXPECT_EQ(a.status, k.status) << k.target;
    }
    // HEAD gets the headers of GET and no body; the connection stays usable.
    const wire::Answer head = c.Raw("HEAD /root/Timestamp HTTP/1.1\r\nHost: x\r\n\r\n", 10000, false);
    EXPECT_EQ(head.status, 200);
    // Twelve bytes, the same as the GET body checked just below.
    EXPECT_EQ(head.Header("Content-Length"), "12");
    const wire::Answer afterHead = c.Send("GET", "/root/Timestamp");
    EXPECT_EQ(afterHead.status, 200);
    EXPECT_EQ(afterHead.body.size(), 12u);
    // HTTP/1.0 without keep-alive ends the connection after the answer.
    wire::Connection old(server.port());
    EXPECT_EQ(old.Raw("GET /root/Timestamp HTTP/1.0\r\n\r\n").status, 200);
    EXPECT_TRUE(old.ClosedByServer());
}

TEST(DevserverHttp, SurvivesGarbageAndCutRequests)
{
    DevServer server;
    // A fixed seed makes the 200 garbage requests the same on every run.
    std::mt19937 random(12345);
    for (int i = 0; i < 200; ++i) {
        wire::Connection c(server.port());
        std::string bytes;
        const int size = static_cast<int>(random() % 300);
        // Every third request begins with a plausible GET announcing 50 body bytes but sends only
        // "abc", then random bytes. Every second one ends with a blank line. Lengths vary from 0
        // to 299 random bytes.
        if (i % 3 == 0)
            bytes = "GET /root/Auth?UserName=" + std::to_string(i) +
                    " HTTP/1.1\r\nContent-Length: 50\r\n\r\nabc";
        for (int k = 0; k < size; ++k)
            bytes += static_cast<char>(random() % 256);
        if (i % 2 == 0)
            bytes += "\r\n\r\n";
        c.Raw(bytes, 50);
        // Closing before reading the whole answer must not disturb the server.
        c.Close();
    }
    EXPECT_TRUE(Alive(server.port()));
}

TEST(DevserverProcess, StartFailuresExitWithAMessage)
{
    // The running server holds a port, so a second server on that port cannot listen.
    DevServer running;
    char notADatabase[] = "/tmp/trimelon-not-a-db-XXXXXX";
    const int fd = mkstemp(notADatabase);
    ASSERT_GE(fd, 0);
    // 8192 bytes of 'x' make a file that opens but is not a usable database.
    const std::string text(8192, 'x');
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    struct Case {
        std::string args;
        int code;
        const char* message;
    } cases[] = {
        {"--port " + running.portText() + " --db :memory: --seed none", 1, "cannot listen on 127.0.0.1:"},
        {"--port 0 --db /proc/no-such-folder/x.db --seed none", 1, "cannot open the database"},
        {"--port 0 --db " + std::string(notADatabase) + " --seed none", 1, "cannot use the database"},
        {"--port 0 --seed nothing", 2, "--seed takes demo or none"},
        {"--port 70000", 2, "--port needs a whole number"},
        {"--frobnicate", 2, "unknown option"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(RunServer(c.args, output), c.code) << c.args;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.args << ": " << output;
        EXPECT_EQ(output.find("port="), std::string::npos) << c.args;
    }
    unlink(notADatabase);
    std::string help;
    EXPECT_EQ(RunServer("--help", help), 0);
    // The help text must list the demo logins and these options.
    for (const char* login : {"Admin   / kvartel", "ДЗО     / DZO1", "РПН     / RPN1", "MO01", "--seed-sql",
                              "--fail-sql", "--not-expanded", "--version-option", "--no-version-option"})
        EXPECT_NE(help.find(login), std::string::npos) << login;
}

TEST(DevserverProcess, StopsCleanlyOnSigtermAndSigint)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        DevServer server;
        // An idle keep-alive connection is held open while the signal arrives, and the process
        // must still exit with status 0.
        wire::Connection idle(server.port()); // an open keep-alive connection must not hold it
        ASSERT_EQ(idle.Send("GET", "/root/Timestamp").status, 200);
        kill(server.pid(), signal);
        int status = 0;
        ASSERT_EQ(waitpid(server.pid(), &status, 0), server.pid());
        EXPECT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 0) << signal;
        server.stop();
    }
}

TEST(DevserverProcess, DataSurviveARestartWithAFile)
{
    // The database file lives in a fresh temporary folder so that the second server opens the data
    // the first one wrote.
    char folder[] = "/tmp/trimelon-devserver-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string db = std::string(folder) + "/register.db";
    std::string firstUsers;
    {
        DevServer server({"--db", db});
        wire::Client admin(server.port());
        ASSERT_EQ(admin.Login("Admin", "kvartel").status, 200);
        EXPECT_EQ(admin.Call("POST", "root/MO", R"({"Name":"Сохранённая","Actual":true})").status, 201);
        // The user list from the first run must be the same after the restart.
        firstUsers = admin.Query("SELECT ID, LogonName FROM AuthUser ORDER BY ID").body;
    }
    {
        DevServer server({"--db", db});
        wire::Client admin(server.port());
        ASSERT_EQ(admin.Login("Admin", "kvartel").status, 200);
        EXPECT_EQ(admin.Query("SELECT Name FROM MO").body, "[{\"Name\":\"Сохранённая\"}]\n");
        EXPECT_EQ(admin.Query("SELECT ID, LogonName FROM AuthUser ORDER BY ID").body, firstUsers);
        // After two starts on the same file, the version option appears once.
        EXPECT_EQ(admin.Query("SELECT count(*) FROM Options WHERE Name='version'").body,
                  "[{\"count(*)\":1}]\n");
    }
    std::system(("rm -rf " + std::string(folder)).c_str());
}

TEST(DevserverDemo, SameSeedSameData)
{
    // Concatenates seven tables, each ordered by ID, into one text to compare whole databases.
    auto snapshot = [](const std::string& seed) {
        DevServer server({"--seed", "demo", "--orgs", "12", "--cases", "400", "--random-seed", seed});
        wire::Client admin(server.port());
        EXPECT_EQ(admin.Login("Admin", "kvartel").status, 200);
        std::string all;
        for (const char* table : {"MO", "Recs", "Work", "Remaining", "Obrab", "MestoUkusa", "AuthUser"})
            all += admin.Query(std::string("SELECT * FROM ") + table + " ORDER BY ID").body;
        return all;
    };
    const std::string a = snapshot("7");
    // The same random seed must give identical data; another seed must give different data.
    EXPECT_EQ(a, snapshot("7"));
    EXPECT_NE(a, snapshot("8"));
}

TEST(DevserverDemo, DataArePlausible)
{
    // No `--orgs` is given here, and the checks below expect 40 organisations.
    DevServer server({"--seed", "demo", "--cases", "3000"});
    wire::Client admin(server.port());
    ASSERT_EQ(admin.Login("Admin", "kvartel").status, 200);
    struct Check {
        const char* what;
        const char* sql;
        const char* expected;
    } checks[] = {
        {"40 organisations, a few inactive, two of ДЗО",
         "SELECT count(*) AS n, sum(Actual=0) BETWEEN 1 AND 6 AS fewInactive, sum(Login=\"ДЗО\") AS dzo FROM MO",
         "[{\"n\":40,\"fewInactive\":1,\"dzo\":2}]\n"},
        {"one user per organisation", "SELECT count(*) FROM AuthUser a JOIN MO m ON a.MO = m.ID",
         "[{\"count(*)\":40}]\n"},
        {"16 bite places", "SELECT count(*) FROM MestoUkusa", "[{\"count(*)\":16}]\n"},
        {"every case's dates in order",
         "SELECT count(*) FROM Recs WHERE NOT (DateNapad < DateIzvl AND "
         "date(DateNapad) <= DateObr AND DateObr <= DateIzvl AND Dr < DateNapad)",
         "[{\"count(*)\":0}]\n"},
        {"years from 2015 on", "SELECT min(Created >> 26) FROM Recs", "[{\"min(Created >> 26)\":2015}]\n"},
        {"infections rare, not uniform",
         "SELECT sum(Zabol=\"Д\")*100 < count(*)*10 AND sum(Zabol=\"Д\") > 0 AS ok FROM Recs",
         "[{\"ok\":1}]\n"},
        {"bite place names match the dictionary",
         "SELECT count(*) FROM Recs r JOIN MestoUkusa m ON r.MestoUkusa = m.ID WHERE r.MestoName <> m.Name",
         "[{\"count(*)\":0}]\n"},
        {"marks, stocks and treatments per organisation",
         "SELECT (SELECT count(DISTINCT MO) FROM Work) AS w, (SELECT count(*) FROM Remaining) AS r, "
         "(SELECT count(*) FROM Obrab) AS o",
         "[{\"w\":40,\"r\":40,\"o\":40}]\n"},
        {"version option", "SELECT Value FROM Options WHERE Name='version'", "[{\"Value\":\"1.8\"}]\n"},
        {"typed texts in capitals, as the forms store them",
         "SELECT count(*) FROM Recs WHERE Fam||Im||Ot||MestoName||UkusRegion||UkusLocality||UkusStreet GLOB '*[а-яё]*'",
         "[{\"count(*)\":0}]\n"},
        {"the record search finds names typed in capitals",
         "SELECT count(*) > 0 AS found FROM Recs WHERE Fam LIKE :('ИВАНОВ%'):", "[{\"found\":1}]\n"},
    };
    for (const auto& c : checks)
        EXPECT_EQ(admin.Query(c.sql).body, c.expected) << c.what;
    // Organisation users log in with their demo passwords.
    wire::Client user(server.port());
    // The last of the 40 organisations' users logs in with its demo password.
    EXPECT_EQ(user.Login("MO40", "PW40").status, 200);
}

} // namespace
