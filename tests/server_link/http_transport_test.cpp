// The HTTP transport against a bare socket on 127.0.0.1 that sends one prepared
// answer: bodies of every framing come back whole with room after them, and an
// answer announcing an impossible size ends as a failed exchange, not a crash.
#include "server_link/http_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// Accepts one connection, reads the request head and sends `answer`, then closes.
class OneAnswerServer {
public:
    explicit OneAnswerServer(std::string answer)
        : m_answer(std::move(answer))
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
    ~OneAnswerServer()
    {
        m_thread.join();
        close(m_listen);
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
        std::size_t sent = 0;
        while (sent < m_answer.size()) {
            const ssize_t n = send(fd, m_answer.data() + sent, m_answer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        shutdown(fd, SHUT_WR);
        while (recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
        close(fd);
    }

    std::string m_answer;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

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
        OneAnswerServer server(c.answer);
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

} // namespace
