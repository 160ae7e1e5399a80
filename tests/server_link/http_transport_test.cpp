// The HTTP transport against a bare socket on 127.0.0.1 that sends one prepared
// answer: bodies of every framing come back whole with room after them, and an
// answer announcing an impossible size ends as a failed exchange, not a crash; a
// server that stalls or trickles fails the exchange under the stall limit.
#include "server_link/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "records/model.h"
#include "server_link/rest_client.h"
#include "tests/support/sockets.h"

using trimelon::testing::CloseSocket;
using trimelon::testing::PeerHasClosed;

namespace {

// A server on 127.0.0.1 for one connection: accepts it, reads the request head and
// hands the socket to `answer`, then closes it.
class OneConnectionServer {
public:
    using Answer = std::function<void(int fd)>;

    explicit OneConnectionServer(Answer answer) : m_answer(std::move(answer))
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(m_listen, 1);
        socklen_t len = sizeof addr;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~OneConnectionServer()
    {
        m_thread.join();
        CloseSocket(m_listen);
    }
    std::string Port() const { return std::to_string(m_port); }

private:
    void Serve()
    {
        const int fd = accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        m_answer(fd);
        CloseSocket(fd);
    }

    Answer m_answer;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

// Sends `answer` whole, then waits for the client to close.
OneConnectionServer::Answer SendWhole(std::string answer)
{
    return [answer = std::move(answer)](int fd) {
        std::size_t sent = 0;
        while (sent < answer.size()) {
            const ssize_t n = send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        shutdown(fd, SHUT_WR);
        char buffer[4096];
        while (recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    };
}

// Sends the head of an answer announcing 100,000 bytes, then `bytesPerStep` bytes
// every 250 ms (none: a stalled server) until the client goes away.
OneConnectionServer::Answer SendSlowly(int bytesPerStep)
{
    return [bytesPerStep](int fd) {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
        send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string step(static_cast<std::size_t>(bytesPerStep), 'x');
        // ends when the client has closed the connection (or after five minutes)
        for (int i = 0; i < 1200; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            if (!step.empty() && send(fd, step.data(), step.size(), MSG_NOSIGNAL) < 0)
                break;
            if (step.empty() && PeerHasClosed(fd))
                break;
        }
    };
}

TEST(HttpTransport, AnswersOfEveryFraming)
{
    const std::string big(3u << 20, 'x'); // large enough for the huge-page reservation
    struct Case {
        const char* name;
        std::string answer;
        int status;
        std::string body;
    } cases[] = {
        {"with its length", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", 200, "abc"},
        {"large, with its length",
         "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big, 200, big},
        {"in chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n3\r\ncde\r\n0\r\n\r\n",
         200, "abcde"},
        {"up to the closing of the connection", "HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\nnone",
         404, "none"},
        {"announcing more than can ever be held",
         "HTTP/1.1 200 OK\r\nContent-Length: 999999999999999\r\n\r\nabc", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OneConnectionServer server(SendWhole(c.answer));
        CurlTransport transport("127.0.0.1", server.Port(), {5000, 5000, 5000});
        const HttpResponse r = transport.Request("GET", "/root", "select 1");
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.body == c.body) << r.body.size() << " bytes";
        if (r.status == 0)
            EXPECT_FALSE(r.error.empty());
        else
            EXPECT_GE(r.body.capacity(), r.body.size() + 64); // room for the JSON parser
    }
}

TEST(HttpTransport, AnExchangeThatMakesNoProgressFails)
{
    const HttpStallLimit shortLimit{1024, std::chrono::seconds(2)};
    for (int bytesPerStep : {0, 1}) {
        SCOPED_TRACE(bytesPerStep == 0 ? "stalled" : "trickling");
        OneConnectionServer server(SendSlowly(bytesPerStep));
        CurlTransport transport("127.0.0.1", server.Port(), {1000, 1000, 1000}, shortLimit);
        const HttpResponse r = transport.Request("GET", "/root", "select 1");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.error, "за 2 с получено меньше 1 КБ");
        EXPECT_EQ(transport.Address(), "127.0.0.1:" + server.Port());
    }
}

TEST(HttpTransport, AStalledServerIsReportedAsNotAnswering)
{
    OneConnectionServer server(SendSlowly(0));
    auto model = CreateModel();
    TSQLHttpClient client(std::make_unique<CurlTransport>("127.0.0.1", server.Port(),
                                                          HttpTimeouts{1000, 1000, 1000},
                                                          HttpStallLimit{1024, std::chrono::seconds(2)}),
                          *model, std::make_shared<SystemClock>(), std::make_unique<ThreadScheduler>());
    EXPECT_EQ(client.ExecuteList("SELECT ID FROM MO"), nullptr);
    const ServerFailure failure = client.LastFailure();
    EXPECT_EQ(failure.kind, ServerFailure::Kind::NoAnswer);
    EXPECT_EQ(failure.Reason(),
              "Сервер не отвечает (127.0.0.1:" + server.Port() + "): за 2 с получено меньше 1 КБ");
}

TEST(HttpTransport, TheStallLimitOfEachMode)
{
    // the window is never shorter than the receive timeout of the mode
    struct Case {
        unsigned mode;
        long bytes;
        long long seconds;
    } cases[] = {{0, 1024, 60}, {1, 1024, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // nothing listens there: the limit is read back, no request is made
        CurlTransport transport("127.0.0.1", "9", TimeoutsForMode(c.mode));
        EXPECT_EQ(transport.StallLimit().bytes, c.bytes);
        EXPECT_EQ(transport.StallLimit().window.count(), c.seconds);
    }
}

} // namespace
