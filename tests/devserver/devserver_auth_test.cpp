// Login, signed URLs, session expiry and logout of the development server, checked
// against values computed by hand from the framework's rules.

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <thread>
#include <vector>

#include "devserver/sessions.h"
#include "tests/devserver/wire_client.h"
#include "tests/support/dev_server.h"

using trimelon::testing::DevServer;

namespace {

// The exact error body every refused signed request gets; the tests compare whole bodies against
// it, not only the 403 status.
const std::string InvalidSignature = wire::ErrorBody(403, "URI Authentication Failed: Invalid signature (0)");

// The worked example of the protocol: user Admin, password synopse, fixed nonces.
constexpr const char* ServerNonce = "d4f1c0a96b7e2f3a58c1e0b4a7d6923f0e5b8c7a1d2f3e4b5c6a7d8e9f0a1b2c";
// ResultText has the form "<session id>+<key>", and 1234567 is 0x0012d687, so every expected
// signature below starts with "0012d687": the session id as 8 hex digits.
constexpr const char* ClientNonce = "3c9a0f1e2d4b6a8c0e1f3a5b7c9d1e2f4a6b8c0d2e4f6a8b0c1d3e5f7a9b0c2d";
constexpr const char* ResultText = "1234567+0123456789abcdef0123456789abcdef";

// The password hash is the SHA-256 of "vexo" followed by the password. The login proof is the
// SHA-256 of "root", the server nonce, the client nonce, the user name and that hash, in this
// order; 0xcbf43926 is the standard CRC-32 check value of "123456789".
TEST(DevserverAuth, WorkedExampleValues)
{
    // Both the tests' own client and the server's helpers must give the values
    // computed by hand.
    const std::string hash = "f529eb87e4c83876a60d19b66927b12a7d38f4b780a0f4d289dd0d984727e599";
    EXPECT_EQ(wire::Sha256Hex("vexosynopse"), hash);
    EXPECT_EQ(devserver::PasswordHash("synopse"), hash);
    const std::string proof = "8b1e32e96553d2db0bc5ee337513ed49bbb02b4a5c710c8ebbf105d7f41e291e";
    EXPECT_EQ(wire::Sha256Hex(std::string("root") + ServerNonce + ClientNonce + "Admin" + hash), proof);
    EXPECT_EQ(devserver::LoginProof("root", ServerNonce, ClientNonce, "Admin", hash), proof);
    EXPECT_EQ(devserver::Crc32(0, "123456789"), 0xcbf43926u);
}

TEST(DevserverAuth, WorkedExampleSignatures)
{
    // The session's private key is the CRC-32 of the password hash, chained on the CRC-32 of the
    // login result text.
    const std::uint32_t key = wire::Crc32(wire::Crc32(0, ResultText),
                                          "f529eb87e4c83876a60d19b66927b12a7d38f4b780a0f4d289dd0d984727e599");
    EXPECT_EQ(key, 0x1466959fu);
    struct Case {
        const char* url;
        const char* signature;
    } cases[] = {
        {"root/Recs/5", "0012d6870001f3a2111c77a9"},
        {"root", "0012d6870001f3a22d07cd42"},
        {"root/CacheFlush/_ping_", "0012d6870001f3a2def364a2"},
        {"root/Auth?UserName=Admin&Session=1234567", "0012d6870001f3a2ce389acd"},
        {"root/Recs?select=ID%2CName&where=Flag%3D1", "0012d6870001f3a28b84b85d"},
    };
    for (const auto& c : cases) {
        // Each URL's digest is the CRC-32 of the URL, chained on the CRC-32 of the tick's 8 hex
        // digits, which is itself seeded with the private key.
        const std::uint32_t s = devserver::Crc32(devserver::Crc32(key, "0001f3a2"), c.url);
        // A signature is 24 hex digits: session id, tick (here 0x0001f3a2) and digest, 8 each.
        EXPECT_EQ(std::string("0012d687") + "0001f3a2" + wire::Hex8(s), c.signature) << c.url;
    }
    // The capture of a real server: ДЗО / DZO1.
    const std::uint32_t dzo = wire::Crc32(wire::Crc32(0, "299312+fa16dd1cc412a0d2cb0bfe6d94c3e5b1"),
                                          "73f51248e5ecefd070b8751e45855313a12174c792c48fb262c840527469b5b7");
    // The second argument of the key CRC just above is this hash of the password DZO1.
    EXPECT_EQ(wire::Sha256Hex("vexoDZO1"),
              "73f51248e5ecefd070b8751e45855313a12174c792c48fb262c840527469b5b7");
    EXPECT_EQ(dzo, 0x39db54fdu);
    // The digest of "root" at tick 0x00000f08 under that key, chained as in the loop above.
    EXPECT_EQ(wire::Crc32(wire::Crc32(dzo, "00000f08"), "root"), 0xf94242f9u);
}

// One server is started for the whole suite and shared by its tests, so sessions and their highest
// ticks persist between tests; each test logs in a fresh client to stay independent.
class DevserverAuthServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new DevServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static DevServer* server;
};
DevServer* DevserverAuthServer::server = nullptr;

// The timestamp packs a UTC date into bits: the year from bit 26 up, the month minus one in bits
// 22 to 25, the day minus one in bits 17 to 21.
TEST_F(DevserverAuthServer, TimestampIsTheCurrentUtcTimeLog)
{
    wire::Connection c(server->port());
    const wire::Answer a = c.Send("GET", "/root/Timestamp");
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.Header("Content-Type"), "text/plain;charset=utf-8");
    ASSERT_FALSE(a.body.empty());
    EXPECT_EQ(a.body.find_first_not_of("0123456789"), std::string::npos) << a.body;
    const long long v = std::stoll(a.body);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    // For the year 2024, v >> 26 is 2024; the lower bits hold the rest of the date and time.
    EXPECT_EQ(v >> 26, tm.tm_year + 1900);
    EXPECT_EQ(((v >> 22) & 15) + 1, tm.tm_mon + 1);
    EXPECT_EQ(((v >> 17) & 31) + 1, tm.tm_mday);
    // Method names are matched without regard to case.
    EXPECT_EQ(c.Send("GET", "/ROOT/timestamp").status, 200);
}

// Logging in sets no cookie; the session is carried by the "result" text and, after that, by
// signed URLs.
TEST_F(DevserverAuthServer, LoginAnswerCarriesTheSessionAndTheUser)
{
    wire::Client client(server->port());
    const wire::Answer a = client.Login("ДЗО", "DZO1");
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.Header("Set-Cookie"), "");
    // {"result":"<id>+<32 hex>","logonid":..,"logonname":"ДЗО","logondisplay":"ДЗО","logongroup":..,"timeout":10,...}
    EXPECT_EQ(a.body.rfind("{\"result\":\"" + client.result + "\",\"logonid\":", 0), 0u) << a.body;
    EXPECT_NE(a.body.find(",\"logonname\":\"ДЗО\",\"logondisplay\":\"ДЗО\",\"logongroup\":"),
              std::string::npos);
    EXPECT_NE(a.body.find(",\"timeout\":10,"), std::string::npos) << a.body;
    // The private key is the part after '+': 32 lower-case hex digits.
    const std::string key = client.result.substr(client.result.find('+') + 1);
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_GT(client.sessionId, 1u);
    // A signed query on the new session must already work.
    EXPECT_EQ(client.Query("SELECT 1 AS one").body, "[{\"one\":1}]\n");
}

// Each failure is a 403 with a JSON error body. An unknown user is reported under the name
// "Nobody", and only the first word of "Nobody here" survives into that message.
TEST_F(DevserverAuthServer, LoginFailures)
{
    struct Case {
        const char* user;
        const char* password;
        int status;
        std::string body;
    } cases[] = {
        {"ДЗО", "wrong", 403, wire::ErrorBody(403, "ДЗО Authentication Failed: Invalid password (3)")},
        {"Admin", "Kvartel", 403, wire::ErrorBody(403, "Admin Authentication Failed: Invalid password (3)")},
        {"Nobody here", "x", 403, wire::ErrorBody(403, "Nobody Authentication Failed: Unknown user (2)")},
        // Cyrillic letters do not fold: "дзо" is another user.
        {"дзо", "DZO1", 403, wire::ErrorBody(403, "Nobody Authentication Failed: Unknown user (2)")},
    };
    for (const auto& c : cases) {
        wire::Client client(server->port());
        const wire::Answer a = client.Login(c.user, c.password);
        EXPECT_EQ(a.status, c.status) << c.user;
        EXPECT_EQ(a.body, c.body) << c.user;
        EXPECT_EQ(a.Header("Content-Type"), "application/json");
    }
    // Without a user name, or with an empty one, the request is malformed: 400 rather than 403.
    wire::Connection c(server->port());
    EXPECT_EQ(c.Send("GET", "/root/Auth").status, 400);
    EXPECT_EQ(c.Send("GET", "/root/Auth?UserName=").status, 400);
}

// The Latin name "ADMIN" is matched to the user "Admin", as the answer's logonname shows; the
// password check still succeeds.
TEST_F(DevserverAuthServer, LatinLogonNamesFoldButTheProofUsesTheNameAsSent)
{
    wire::Client client(server->port());
    const wire::Answer a = client.Login("ADMIN", "kvartel");
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_NE(a.body.find("\"logonname\":\"Admin\""), std::string::npos);
}

// A request carrying only the user name is the first login step: the answer is {"result":"<64
// hex>"}.
TEST_F(DevserverAuthServer, NonceStepAnswersAndShortClientNonceRestartsIt)
{
    wire::Connection c(server->port());
    const wire::Answer first = c.Send("GET", "/root/Auth?UserName=Whoever");
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(first.body.size(), std::string("{\"result\":\"\"}").size() + 64) << first.body;
    // The prefix {"result":" is 11 characters long, so the nonce begins at offset 11.
    const std::string nonce = first.body.substr(11, 64);
    EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The same nonce for any user; a client nonce of 32 characters or less is a
    // first step again.
    EXPECT_EQ(c.Send("GET", "/root/auth?username=Admin").body, first.body);
    // A 32-character client nonce is not enough for the second step, so the answer is the nonce
    // body again.
    EXPECT_EQ(c.Send("GET", "/root/Auth?UserName=Admin&Password=00&ClientNonce=" + std::string(32, 'a')).body,
              first.body);
}

// Every tampered signature must get exactly InvalidSignature. A correct signature on an unknown
// resource gets 404, which shows that the signature check passed.
TEST_F(DevserverAuthServer, BadSignaturesAreRefused)
{
    wire::Client client(server->port());
    ASSERT_EQ(client.Login("Admin", "kvartel").status, 200);
    wire::Client other(server->port());
    ASSERT_EQ(other.Login("ДЗО", "DZO1").status, 200);

    const std::string good = client.Sign("root/MO/1", 0x3000);
    std::string wrongCrc = good;
    // Changing the last hex digit breaks only the digest.
    wrongCrc.back() = wrongCrc.back() == '0' ? '1' : '0';
    std::string unknownSession = good;
    // The session id is the 8 characters after "session_signature=", which is 18 characters long.
    unknownSession.replace(unknownSession.find("session_signature=") + 18, 8, "00000001");
    std::string otherKey = other.Sign("root/MO/1", 0x2000);
    // A digest made with the other session's key, sent under this client's session id.
    otherKey.replace(otherKey.find("session_signature=") + 18, 8, wire::Hex8(client.sessionId));
    // Older clients write the hex digits in upper case and hash the tick so.
    auto toUpper = [](std::string s) {
        for (auto& ch : s)
            if (ch >= 'a' && ch <= 'f')
                ch = static_cast<char>(ch - 32);
        return s;
    };
    const std::string upperTick = "000020AB";
    // Session id, tick and digest are all upper case, and the digest is computed over the
    // upper-case tick text. This case runs before the good one at tick 0x3000, because 0x20AB is
    // more than 20 below 0x3000.
    const std::string upper = "root/MO/1?session_signature=" + toUpper(wire::Hex8(client.sessionId)) +
                              upperTick +
                              toUpper(wire::Hex8(
                                  wire::Crc32(wire::Crc32(client.privateKey, upperTick), "root/MO/1")));
    // The digest covers "/root/MO/1" but the URL is sent as "root/MO/1", so the texts differ. Both
    // Sign calls use the same tick and give the same string.
    const std::string slash =
        "root/MO/1?session_signature=" +
        client.Sign("/root/MO/1", 0x2002).substr(client.Sign("/root/MO/1", 0x2002).find('=') + 1);
    // Dropping the last character leaves 23 hex digits.
    std::string shortened = good.substr(0, good.size() - 1);

    struct Case {
        const char* what;
        std::string url;
        int status;
    } cases[] = {
        {"unsigned", "root/MO/1", 403},
        {"wrong digest", wrongCrc, 403},
        {"unknown session", unknownSession, 403},
        {"another session's key", otherKey, 403},
        {"signed with the leading slash", slash, 403},
        {"23 hex digits", shortened, 403},
        {"unsigned SQL", "root", 403},
        {"upper-case hex is accepted", upper, 404},
        {"good", good, 404},
    };
    for (const auto& c : cases) {
        const wire::Answer a = client.Wire().Send("GET", "/" + c.url);
        EXPECT_EQ(a.status, c.status) << c.what;
        if (c.status == 403) {
            EXPECT_EQ(a.body, InvalidSignature) << c.what;
        }
    }
}

// The server keeps the highest tick it has accepted and refuses one more than 20 below it. After
// 5000 is accepted, 4980 passes, but 4979 and the earlier 1000 fail; 5001 raises the highest
// again.
TEST_F(DevserverAuthServer, TimeTicksMayGoBackTwentyUnitsOnly)
{
    wire::Client client(server->port());
    ASSERT_EQ(client.Login("Admin", "kvartel").status, 200);
    struct Step {
        std::uint32_t tick;
        int status;
    } steps[] = {
        {1000, 404}, {1000, 404}, // a replay inside the window is accepted
        {980, 404},               // 20 below the highest
        {979, 403},               // 21 below
        {5000, 404}, {4980, 404}, {1000, 403}, {4979, 403}, {5001, 404},
    };
    for (const auto& s : steps) {
        const wire::Answer a = client.Wire().Send("GET", "/" + client.Sign("root/MO/1", s.tick));
        EXPECT_EQ(a.status, s.status) << "tick " << s.tick;
    }
}

// Logging out needs the session's own user name and a signed request. Another user's name, or the
// right name unsigned, gives 400 and leaves the session working.
TEST_F(DevserverAuthServer, LogoutNeedsTheSessionsOwnNameAndSignature)
{
    wire::Client client(server->port());
    ASSERT_EQ(client.Login("ДЗО", "DZO1").status, 200);
    const std::string id = std::to_string(client.sessionId);
    EXPECT_EQ(client.Call("GET", "root/Auth?UserName=" + wire::UrlEncode("РПН") + "&Session=" + id).status,
              400);
    EXPECT_EQ(
        client.Wire().Send("GET", "/root/Auth?UserName=" + wire::UrlEncode("ДЗО") + "&Session=" + id).status,
        400);
    EXPECT_EQ(client.Query("SELECT 1").status, 200);
    // A successful logout answers 200 with an empty body; from then on the session's signatures
    // are refused.
    const wire::Answer out = client.Call("GET",
                                         "root/Auth?UserName=" + wire::UrlEncode("ДЗО") + "&Session=" + id);
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.body, "");
    const wire::Answer after = client.Query("SELECT 1");
    EXPECT_EQ(after.status, 403);
    EXPECT_EQ(after.body, InvalidSignature);
}

// A signed keep-alive ping answers 400 "Bad Request", while an unsigned one is refused with 403.
TEST_F(DevserverAuthServer, KeepAliveAnswers400AndNeedsASignature)
{
    wire::Client client(server->port());
    ASSERT_EQ(client.Login("РПН", "RPN1").status, 200);
    const wire::Answer ping = client.Call("POST", "root/CacheFlush/_ping_");
    EXPECT_EQ(ping.status, 400);
    EXPECT_EQ(ping.body, wire::ErrorBody(400, "Bad Request"));
    EXPECT_EQ(client.Wire().Send("POST", "/root/CacheFlush/_ping_").status, 403);
}

// 0.03 minutes is 1.8 seconds. The idle client is silent for 8 × 400 ms = 3.2 seconds, while the
// busy client pings every 400 ms. Its pings still keep the session alive, even though each one
// answers 400.
TEST(DevserverSessionExpiry, IdleSessionsExpireAndRequestsKeepThemAlive)
{
    // Supervisors' timeout of 0.03 minutes: 1.8 seconds.
    DevServer server({"--timeout-minutes", "0.03"});
    wire::Client idle(server.port());
    ASSERT_EQ(idle.Login("ДЗО", "DZO1").status, 200);
    wire::Client busy(server.port());
    ASSERT_EQ(busy.Login("РПН", "RPN1").status, 200);
    EXPECT_EQ(idle.Query("SELECT 1").status, 200);
    for (int i = 0; i < 8; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(busy.Call("POST", "root/CacheFlush/_ping_").status, 400);
    }
    const wire::Answer expired = idle.Query("SELECT 1");
    EXPECT_EQ(expired.status, 403);
    EXPECT_EQ(expired.body, InvalidSignature);
    EXPECT_EQ(busy.Query("SELECT 1").status, 200);
    // The administrators keep their own 10 minutes.
    wire::Client admin(server.port());
    ASSERT_EQ(admin.Login("Admin", "kvartel").status, 200);
    // The administrator's session is not expired by the short timeout; any status but 403 will do
    // here.
    EXPECT_NE(admin.Query("SELECT 1").status, 403);
}

} // namespace

// Requests of one session on several connections at once, their ticks out of
// order by up to 20 (as the framework's server takes them): all served.
TEST_F(DevserverAuthServer, OneSessionsRequestsAtOnceOnSeveralConnectionsAreServed)
{
    // The first request sets the highest tick to 0x2000. The threads then send ticks whose highest
    // is 0x2005, and the lowest, 0x1ff1, is exactly 20 below it, so all six must pass in whatever
    // order they arrive.
    wire::Client client(server->port());
    ASSERT_EQ(client.Login("ДЗО", "DZO1").status, 200);
    ASSERT_EQ(client.Wire().Send("GET", "/" + client.Sign("root", 0x2000), "SELECT 1").status, 200);
    const std::uint32_t ticks[] = {0x2000, 0x1ff4, 0x2005, 0x1ff1, 0x2001, 0x1ff8};
    std::vector<int> statuses(std::size(ticks));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(ticks); ++i)
        threads.emplace_back([&, i] {
            wire::Connection connection(server->port());
            // Each thread opens its own connection but signs with the same client, so all the
            // requests belong to one session.
            statuses[i] = connection.Send("GET", "/" + client.Sign("root", ticks[i]), "SELECT 1").status;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < statuses.size(); ++i)
        EXPECT_EQ(statuses[i], 200) << "tick " << std::hex << ticks[i];
}

// --serial-sessions: a request of a session that comes while another of it is
// served is refused as a bad signature; once that one is answered, the next passes.
TEST(DevserverAuth, SerialSessionsRefuseARequestBesideAnother)
{
    // The held query is expected to still be in service when the second request arrives 150 ms
    // later, on another connection of the same session.
    DevServer serial({"--serial-sessions", "400"});
    wire::Client client(serial.port());
    ASSERT_EQ(client.Login("ДЗО", "DZO1").status, 200);
    int first = 0;
    std::thread held([&] { first = client.Query("SELECT 1").status; });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    wire::Connection beside(serial.port());
    const wire::Answer refused = beside.Send("GET", "/" + client.Sign("root", 0x1000), "SELECT 1");
    held.join();
    EXPECT_EQ(first, 200);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body, InvalidSignature);
    // Once the held query has been answered, a new signed request of the same session passes on
    // the same connection.
    EXPECT_EQ(beside.Send("GET", "/" + client.Sign("root", 0x1002), "SELECT 1").status, 200);
}
