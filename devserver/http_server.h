#pragma once
// A small HTTP/1.1 server for the development server: one thread per connection,
// keep-alive, every request body delimited by Content-Length (GET included, since
// the framework's clients send SQL in the body of a GET). Optionally over TLS
// (OpenSSL, TLS 1.2 and 1.3) and with gzipped answers for clients that ask.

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

    // Serves https from Run on: the certificate chain and its private key, PEM files.
    // Throws std::runtime_error with OpenSSL's reason when they cannot be used.
    void EnableTls(const std::string& certFile, const std::string& keyFile);
    // Answers of more than 1 KB go gzipped to clients whose Accept-Encoding has gzip.
    void SetGzip(bool on) { m_gzip = on; }

private:
    struct TlsContext;

    void Serve(int fd);
    // One https connection: the handshake, then its bytes relayed to and from a
    // Serve of its own over a socket pair.
    void ServeTls(int fd);
    void Closed(int fd);

    HttpHandler m_handler;
    std::size_t m_maxBody;
    int m_listenFd = -1;
    int m_wakeFds[2] = {-1, -1};
    int m_idleSeconds = 60;
    int m_readSeconds = 30;
    bool m_gzip = false;
    std::unique_ptr<TlsContext> m_tls;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_allClosed;
    std::set<int> m_open;
};

} // namespace devserver
