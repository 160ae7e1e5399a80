// The exact requests the client sends, as a loopback relay between the client and
// the development server records them: login, a query, an add, an update, a delete,
// the blob call, the keep-alive and the logout; and what the start-up and each
// supervisor's login send.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "records/data_records.h"
#include "server_link/rest_client.h"
#include "tests/server_link/link_fixture.h"
#include "tests/support/dev_server.h"
#include "tests/support/sockets.h"

using trimelon::testing::CloseSocket;
using trimelon::testing::PollSockets;
using trimelon::testing::WatchForInput;

namespace {

// Relays every connection to 127.0.0.1:target and keeps the bytes of both ways.
class RecordingRelay {
public:
    // Binding to port 0 lets the system choose a free loopback port, which getsockname then reads
    // back for port().
    explicit RecordingRelay(int target) : m_target(target)
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_listen, 4) != 0)
            throw std::runtime_error("relay cannot listen");
        socklen_t len = sizeof addr;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // The accept loop starts only after the listening socket is ready.
        m_thread = std::thread([this] { Run(); });
    }
    // m_thread is joined before the pumps because Run is the only thread that appends to m_pumps.
    // Once it has stopped, the vector no longer grows while it is being walked.
    ~RecordingRelay()
    {
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        CloseSocket(m_listen);
        m_thread.join();
        for (std::thread& pump : m_pumps)
            pump.join();
    }
    int port() const { return m_port; }
    // Up returns a copy of everything the client sent, and Down a copy of everything the server
    // answered. Each copy is taken under the lock that Pump uses while appending.
    std::string Up()
    {
        std::lock_guard g(m_mutex);
        return m_up;
    }
    std::string Down()
    {
        std::lock_guard g(m_mutex);
        return m_down;
    }

private:
    // The 50 ms poll timeout lets the loop notice m_stop even when no client connects.
    void Run()
    {
        while (!m_stop) {
            pollfd p = WatchForInput(m_listen);
            if (PollSockets(&p, 1, 50) <= 0)
                continue;
            const int client = accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            // Each accepted client connection gets its own new connection to the target. If that
            // connect fails, the client is dropped.
            const int server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<uint16_t>(m_target));
            if (connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                CloseSocket(client);
                CloseSocket(server);
                continue;
            }
            // Reads share one kept-alive connection, but every write has one of its own.
            m_pumps.emplace_back([this, client, server] {
                Pump(client, server);
                CloseSocket(client);
                CloseSocket(server);
            });
        }
    }
    // Pump copies both directions until either side closes or fails. The bytes are recorded before
    // they are forwarded, so anything the client has received is already in m_up or m_down.
    void Pump(int client, int server)
    {
        char buffer[65536];
        while (!m_stop) {
            pollfd p[2] = {WatchForInput(client), WatchForInput(server)};
            if (PollSockets(p, 2, 50) <= 0)
                continue;
            for (int k = 0; k < 2; ++k) {
                // POLLHUP and POLLERR are read too, so that recv returns 0 or an error and the
                // pump ends.
                if (!(p[k].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = recv(p[k].fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return;
                {
                    std::lock_guard g(m_mutex);
                    (k == 0 ? m_up : m_down).append(buffer, static_cast<std::size_t>(n));
                }
                const int to = k == 0 ? server : client;
                // send may write fewer bytes than asked, so the loop continues until all n are
                // passed on. MSG_NOSIGNAL turns a closed peer into an error instead of a signal.
                for (ssize_t done = 0; done < n;) {
                    const ssize_t w = send(to, buffer + done, static_cast<std::size_t>(n - done),
                                           MSG_NOSIGNAL);
                    if (w <= 0)
                        return;
                    done += w;
                }
            }
        }
    }

    int m_target;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::thread> m_pumps; // one a connection, joined at the end
    std::mutex m_mutex;
    std::string m_up;
    std::string m_down;
};

// One recorded HTTP message split into its request or status line, its headers and its body.
struct Message {
    std::string firstLine;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Header returns the first header whose name matches regardless of case. An absent header
    // yields "\x01", which no real value equals, so absence stays distinct from an empty value.
    std::string Header(std::string_view name) const
    {
        for (const auto& [n, v] : headers)
            if (strcasecmp(n.c_str(), std::string(name).c_str()) == 0)
                return v;
        return "\x01"; // absent
    }
};

// Messages are cut at each blank line, and the body length is taken from Content-Length, or 0 when
// that header is absent. A message whose headers have not fully arrived ends the loop, so an
// incomplete message is left out.
std::vector<Message> SplitMessages(const std::string& stream)
{
    std::vector<Message> messages;
    std::size_t at = 0;
    while (at < stream.size()) {
        const std::size_t end = stream.find("\r\n\r\n", at);
        if (end == std::string::npos)
            break;
        Message m;
        std::size_t line = at;
        bool first = true;
        while (line < end) {
            std::size_t eol = stream.find("\r\n", line);
            // The last header line has no CRLF of its own before the blank line, so its end is
            // clipped to the header block's end.
            if (eol > end)
                eol = end;
            const std::string text = stream.substr(line, eol - line);
            if (first) {
                m.firstLine = text;
                first = false;
            } else {
                const std::size_t colon = text.find(':');
                std::string value = text.substr(colon + 1);
                while (!value.empty() && value.front() == ' ')
                    value.erase(0, 1);
                m.headers.emplace_back(text.substr(0, colon), value);
            }
            line = eol + 2;
        }
        const std::string length = m.Header("Content-Length");
        const std::size_t size = length == "\x01" ? 0 : std::stoul(length);
        m.body = stream.substr(end + 4, size);
        // For example, a header block ending at 100 with Content-Length 12 gives a body at
        // 104..115, and the next message starts at 116.
        at = end + 4 + size;
        messages.push_back(std::move(m));
    }
    return messages;
}

// Finds the first "name":" in the text and returns everything up to the next double quote, or
// empty text when the member is absent.
std::string JsonMember(const std::string& json, const std::string& name)
{
    const std::string key = "\"" + name + "\":\"";
    const std::size_t at = json.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + key.size();
    return json.substr(start, json.find('"', start) - start);
}

// One client session produces ten requests in this order: time stamp, two login steps, query, add,
// update, delete, blob call, keep-alive and logout. Each is compared with the line and body it
// must have.
TEST(Wire, RequestsMatchTheFrameworksClientByteForByte)
{
    trimelon::testing::DevServer server;
    RecordingRelay relay(server.port());
    std::int64_t id = 0;
    {
        auto model = CreateModel();
        TSQLHttpClient client("127.0.0.1", std::to_string(relay.port()), *model);
        ASSERT_TRUE(client.SetUser(AdminUserName, AdminPassword));
        ASSERT_NE(client.ExecuteList("SELECT ID,Name FROM MO WHERE Name=:('O''Brien'):"), nullptr);
        TSQLMestoUkusa place;
        place.Name = "Шея \"сзади\"";
        id = client.Add(place);
        ASSERT_GT(id, 0);
        place.Name = "Шея";
        ASSERT_TRUE(client.Update(place));
        ASSERT_TRUE(client.Delete("MestoUkusa", id));
        client.CallBack("DELETE", "blob", 301, "Recs");
        client.KeepAlive();
    } // the client's end sends the logout
    std::vector<Message> requests;
    std::vector<Message> answers;
    // The loop waits up to 200 × 10 ms = 2 s for all ten pairs, since the relay may still be
    // forwarding the last bytes.
    for (int wait = 0; wait < 200; ++wait) { // the relay may still be passing the last bytes on
        requests = SplitMessages(relay.Up());
        answers = SplitMessages(relay.Down());
        if (requests.size() >= 10 && answers.size() >= 10)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(requests.size(), 10u);
    ASSERT_EQ(answers.size(), 10u);

    const std::string hash = PasswordHashHexa(AdminPassword);
    // The first login step's answer carries the server nonce, and the second step's answer carries
    // the result from which the session and its key are derived.
    const std::string nonce = JsonMember(answers[1].body, "result");
    const std::string result = JsonMember(answers[2].body, "result");
    ASSERT_EQ(nonce.size(), 64u);
    const std::uint32_t session = SessionIdFromResult(result);
    const std::uint32_t key = SessionPrivateKey(result, hash);
    ASSERT_NE(session, 0u);

    const std::string& step2 = requests[2].firstLine;
    // 13 is the length of "&ClientNonce=", and the client nonce that follows it is 64 characters
    // long.
    const std::size_t cnAt = step2.find("&ClientNonce=") + 13;
    const std::string clientNonce = step2.substr(cnAt, 64);

    // the signed line of a request: its own tick, our session's digest
    std::uint32_t lastTick = 0;
    // Only the tick is taken from the wire. It skips 18 characters of "session_signature=" plus
    // the first 8 hex digits of its value, and reads the next 8 hex digits. The rest of the line
    // is rebuilt with SignUrl, so a wrong session, key or path still fails. Ticks must not go down
    // from one request to the next.
    auto signedLine = [&](std::size_t i, const std::string& method, const std::string& url) {
        const std::string& line = requests[i].firstLine;
        const std::size_t at = line.find("session_signature=");
        EXPECT_NE(at, std::string::npos) << line;
        if (at == std::string::npos)
            return std::string();
        const auto tick = static_cast<std::uint32_t>(std::stoul(line.substr(at + 26, 8), nullptr, 16));
        EXPECT_GE(tick, lastTick);
        lastTick = tick;
        return method + " /" + SignUrl(url, session, key, tick) + " HTTP/1.1";
    };

    const std::string idText = std::to_string(id);
    const std::string sessionText = std::to_string(session);
    struct Expected {
        std::string line;
        std::string body;
    };
    // The entries are indexed like requests: 0 is the time stamp, 3 is the query, 9 is the logout
    // carrying the session number.
    const Expected expected[] = {
        {"GET /root/Timestamp HTTP/1.1", ""},
        {"GET /root/Auth?UserName=Admin HTTP/1.1", ""},
        {"GET /root/Auth?UserName=Admin&Password=" + LoginProof("root", nonce, clientNonce, "Admin", hash) +
             "&ClientNonce=" + clientNonce + " HTTP/1.1",
         ""},
        {signedLine(3, "GET", "root"), "SELECT ID,Name FROM MO WHERE Name=:('O''Brien'):"},
        {signedLine(4, "POST", "root/MestoUkusa"), "{\"Name\":\"Шея \\\"сзади\\\"\"}"},
        {signedLine(5, "PUT", "root/MestoUkusa/" + idText), "{\"Name\":\"Шея\"}"},
        {signedLine(6, "DELETE", "root/MestoUkusa/" + idText), ""},
        {signedLine(7, "DELETE", "root/Recs/301/blob"), ""},
        {signedLine(8, "POST", "root/CacheFlush/_ping_"), ""},
        {signedLine(9, "GET", "root/Auth?UserName=Admin&Session=" + sessionText), ""},
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        const Message& r = requests[i];
        EXPECT_EQ(r.firstLine, expected[i].line);
        EXPECT_EQ(r.body, expected[i].body);
        // A request with no body must still send Content-Length 0.
        EXPECT_EQ(r.Header("Content-Length"), std::to_string(expected[i].body.size()));
        EXPECT_EQ(r.Header("Content-Type"), "application/json; charset=UTF-8");
        EXPECT_EQ(r.Header("Host"), "127.0.0.1:" + std::to_string(relay.port()));
        // every codec libcurl decodes here; gzip and deflate at least
        EXPECT_NE(r.Header("Accept-Encoding").find("gzip"), std::string::npos);
        EXPECT_NE(r.Header("Accept-Encoding").find("deflate"), std::string::npos);
        // Authentication travels only in the URL, so neither an Authorization header nor a cookie
        // may appear.
        EXPECT_EQ(r.Header("Authorization"), "\x01");
        EXPECT_EQ(r.Header("Cookie"), "\x01");
        EXPECT_NE(r.Header("User-Agent").find("mORMot"), std::string::npos);
    }
    // what the client read back
    EXPECT_EQ(answers[4].firstLine.substr(0, 12), "HTTP/1.1 201");
    EXPECT_EQ(answers[4].Header("Location"), "MestoUkusa/" + idText);
    EXPECT_EQ(answers[9].firstLine.substr(0, 12), "HTTP/1.1 200");
}

// The start-up sends the time stamp and no login; a supervisor's login sends the
// framework's two steps for that user and nothing else; any other name sends nothing.
// A refused password gets 403 at the second step, so no session is opened on the
// server; an accepted one opens exactly one.
TEST(Wire, StartAndLoginSendOnlyTheSupervisorsOwnRequests)
{
    linktest::LinkEnv env;
    // WriteConfig points the program's link at the relay, so every request made by Connect and
    // Login is recorded.
    RecordingRelay relay(env.server->port());
    env.WriteConfig(std::to_string(relay.port()));
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        bool sent;  // the two login steps went out
        int status; // of the second step's answer
    } cases[] = {
        {"ДЗО accepted", "ДЗО", "DZO1", true, 200},
        {"РПН accepted", "РПН", "RPN1", true, 200},
        {"ДЗО refused password", "ДЗО", "WRONG", true, 403},
        {"РПН refused password", "РПН", "WRONG", true, 403},
        {"another user of the register", "MO01", "PW01", false, 0},
        {"the administrator", AdminUserName, AdminPassword, false, 0},
        {"lower case", "дзо", "DZO1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded sizes before each case mark where that case's traffic begins, so the
        // requests of earlier cases are not counted again.
        std::size_t up = relay.Up().size();
        std::size_t down = relay.Down().size();
        // the relay keeps the bytes before it passes them on, so an answered call is complete
        auto sinceLast = [&](std::vector<Message>& requests, std::vector<Message>& answers) {
            requests = SplitMessages(relay.Up().substr(up));
            answers = SplitMessages(relay.Down().substr(down));
            up = relay.Up().size();
            down = relay.Down().size();
        };
        std::vector<Message> requests, answers;

        // Starting the link must send the time stamp alone.
        ASSERT_TRUE(Connect(0));
        sinceLast(requests, answers);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].firstLine, "GET /root/Timestamp HTTP/1.1");

        // Login reports success only when the second step is answered with 200.
        EXPECT_EQ(Login(c.user, c.password), c.status == 200);
        sinceLast(requests, answers);
        if (!c.sent) {
            EXPECT_TRUE(requests.empty());
        } else {
            ASSERT_EQ(requests.size(), 2u);
            ASSERT_EQ(answers.size(), 2u);
            // The user name goes into the URL encoded, since the supervisor names are Cyrillic.
            const std::string base = "GET /root/Auth?UserName=" + UrlEncode(c.user);
            EXPECT_EQ(requests[0].firstLine, base + " HTTP/1.1");
            const std::string nonce = JsonMember(answers[0].body, "result");
            const std::string& step2 = requests[1].firstLine;
            const std::size_t cnAt = step2.find("&ClientNonce=") + 13;
            const std::string clientNonce = step2.substr(cnAt, 64);
            EXPECT_EQ(step2,
                      base + "&Password=" +
                          LoginProof("root", nonce, clientNonce, c.user, PasswordHashHexa(c.password)) +
                          "&ClientNonce=" + clientNonce + " HTTP/1.1");
            EXPECT_EQ(answers[1].firstLine.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status));
        }
        // A session exists only after an accepted login, which is also why the logout below is
        // sent only in the 200 cases.
        EXPECT_EQ(Client->HasSession(), c.status == 200);

        FreeConnection(); // sends the logout of an open session, nothing otherwise
        sinceLast(requests, answers);
        if (c.status == 200) {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_NE(requests[0].firstLine.find("/root/Auth?UserName=" + UrlEncode(c.user) + "&Session="),
                      std::string::npos);
        } else {
            EXPECT_TRUE(requests.empty());
        }
    }
}

} // namespace
