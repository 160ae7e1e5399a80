#pragma once
// A small HTTP/1.1 server for the development server: one thread per connection,
// keep-alive, every request body delimited by Content-Length (GET included, since
// the framework's clients send SQL in the body of a GET).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devserver/text_block.h"

namespace devserver {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;
    std::string target; // as sent, e.g. "/root/Recs/5?session_signature=..."
    HeaderList headers;
    std::string body;

    // Value of a header by name (ASCII case ignored); empty when absent.
    std::string Header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    HeaderList headers; // Content-Length is added by the server
    std::string body;
    bool close = false; // end the connection after this answer
    // A body shared with the server's kept answers; sent instead of `body` when set.
    std::shared_ptr<const TextBlock> sharedBody{};

    std::string_view Body() const { return sharedBody ? sharedBody->View() : std::string_view(body); }
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// Standard reason phrase of a status ("Bad Request" for 400).
std::string_view ReasonPhrase(int status);

// The framework's error body: {CRLF"errorCode":N,CRLF"errorText":"..."CRLF}.
std::string ErrorBody(int status, std::string_view text);
HttpResponse ErrorAnswer(int status, std::string_view text = {});

class HttpServer {
public:
    HttpServer(HttpHandler handler, std::size_t maxBody);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens on host:port (0 picks a free port); returns the port.
    // Throws std::runtime_error with the system's reason when that fails.
    int Listen(const std::string& host, int port);
    // Accepts connections until Stop; then waits for the open connections to end.
    void Run();
    // Ends Run from any thread (also from a signal handler: it only writes a pipe).
    void Stop();

    // Seconds a kept-alive connection may stay idle, and how long a started
    // request may take to arrive completely.
    void SetTimeouts(int idleSeconds, int readSeconds);

private:
    void Serve(int fd);

    HttpHandler m_handler;
    std::size_t m_maxBody;
    int m_listenFd = -1;
    int m_wakeFds[2] = {-1, -1};
    int m_idleSeconds = 60;
    int m_readSeconds = 30;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_allClosed;
    std::set<int> m_open;
};

} // namespace devserver
