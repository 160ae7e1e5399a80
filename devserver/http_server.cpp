/*
 * Runs the HTTP/1.1 connection loop. Run polls the listening socket and a wake pipe, accepts each
 * connection, records its descriptor in m_open under m_mutex and hands it to a detached thread.
 * Serve reads a header block, parses the request line and headers, reads a body framed by
 * Content-Length, calls the handler (gzipping the answer when enabled) and writes the answer with
 * SendAnswer, looping while the connection is kept alive. ServeTls does the handshake and relays
 * decrypted bytes over a socket pair to a Serve of its own, so one parser handles both kinds. Stop
 * sets m_stopping and writes the pipe; Run then shuts every open descriptor and waits on
 * m_allClosed, which Closed signals when m_open empties.
 */
#include "devserver/http_server.h"

#include "devserver/answer_gzip.h"
#include "records/ascii_text.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>

namespace devserver {
namespace {

// Largest header block accepted. A buffer past this size without a blank line, or with its blank
// line beyond this offset, gets 431 and the connection closes.
constexpr std::size_t MaxHeaderBytes = 64 * 1024;
// At this many entries in m_open, new connections get a 503 and are closed. A TLS connection also
// registers the inner end of its socket pair, so it takes two entries.
constexpr std::size_t MaxConnections = 1000;

// Strips spaces and tabs from both ends and a trailing carriage return from header names and
// values. For example, " text/html\r" becomes "text/html".
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Loops until every byte is written and retries on EINTR. MSG_NOSIGNAL makes a closed peer yield
// an error instead of SIGPIPE. It returns false on any error or zero-byte send.
bool SendAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads more bytes into `buffer`, waiting at most `seconds`; false on timeout,
// end of stream or error.
bool ReadMore(int fd, std::string& buffer, int seconds)
{
    // Both a timeout (r == 0) and a poll error end with false, which callers treat as the end of
    // the connection.
    pollfd p{fd, POLLIN, 0};
    while (true) {
        const int r = poll(&p, 1, seconds * 1000);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        break;
    }
    // Takes whatever one recv returns, up to 16 KB; callers loop until they have the bytes they
    // need. A zero return means the peer closed.
    char chunk[16384];
    while (true) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

// Status line and headers of an answer, with its blank line.
std::string HeadOf(const HttpResponse& r)
{
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " ";
    out += ReasonPhrase(r.status);
    out += "\r\n";
    for (const auto& [name, value] : r.headers)
        out += name + ": " + value + "\r\n";
    // Content-Length is measured through Body(), so a shared body counts too. A 204 or 304 gets
    // none, matching HasBody.
    const bool noBody = r.status == 204 || r.status == 304;
    if (!noBody)
        out += "Content-Length: " + std::to_string(r.Body().size()) + "\r\n";
    if (r.close)
        out += "Connection: close\r\n";
    out += "\r\n";
    return out;
}

// Must agree with HeadOf: an answer without Content-Length must also be sent without a body.
bool HasBody(const HttpResponse& r) { return r.status != 204 && r.status != 304; }

// Sends the head and the body with one gathering write (more while the socket
// takes only part), without copying the body.
bool SendAnswer(int fd, const HttpResponse& r, bool withBody)
{
    // head stays alive for the whole loop because parts[0] views it.
    const std::string head = HeadOf(r);
    // For HEAD, or for a 204 or 304, the body part is empty and is left out of the vector.
    std::string_view parts[2] = {head, withBody && HasBody(r) ? r.Body() : std::string_view()};
    std::size_t first = 0;
    while (first < 2) {
        iovec io[2];
        int count = 0;
        // Only non-empty parts, from the first one not yet fully sent, go into the vector.
        for (std::size_t i = first; i < 2; ++i)
            if (!parts[i].empty())
                io[count++] = {const_cast<char*>(parts[i].data()), parts[i].size()};
        if (count == 0)
            break;
        msghdr message{};
        message.msg_iov = io;
        message.msg_iovlen = static_cast<std::size_t>(count);
        const ssize_t n = sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // Skips over what the kernel took. For example, with a 100-byte head, a 5000-byte body and
        // n = 1500, the head is dropped and the body goes on from byte 1400 in the next sendmsg.
        std::size_t sent = static_cast<std::size_t>(n);
        while (first < 2 && sent >= parts[first].size()) {
            sent -= parts[first].size();
            parts[first] = {};
            ++first;
        }
        if (first < 2)
            parts[first].remove_prefix(sent);
    }
    return true;
}

// Takes the earliest queued OpenSSL error as text, then clears the rest of the queue so later
// reasons are not mixed with stale entries.
std::string OpenSslReason()
{
    const unsigned long code = ERR_get_error();
    char text[256] = "unknown reason";
    if (code != 0)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

// Writes in chunks of at most 1 MiB because SSL_write takes an int length. Any non-positive return
// ends with false.
bool TlsWriteAll(SSL* ssl, std::string_view data)
{
    while (!data.empty()) {
        const int n = SSL_write(ssl, data.data(),
                                static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Passes bytes between the TLS connection and the plain end of the socket pair
// until either side ends.
void RelayTls(SSL* ssl, int tlsFd, int plainFd)
{
    char buffer[16384];
    while (true) {
        pollfd p[2] = {{tlsFd, POLLIN, 0}, {plainFd, POLLIN, 0}};
        // Bytes OpenSSL has already decrypted and buffered do not show as readable on the socket,
        // so poll could block forever on them. SSL_pending forces the read branch instead.
        if (SSL_pending(ssl) > 0) {
            p[0].revents = POLLIN;
        } else if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[0].revents != 0) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) {
                // No application data was ready yet, so the loop goes back and polls again.
                if (SSL_get_error(ssl, n) == SSL_ERROR_WANT_READ)
                    continue;
                return;
            }
            if (!SendAll(plainFd, std::string_view(buffer, static_cast<std::size_t>(n))))
                return;
        }
        if (p[1].revents != 0) {
            // A zero recv means Serve closed its end of the pair, which ends the relay.
            const ssize_t n = recv(plainFd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || !TlsWriteAll(ssl, std::string_view(buffer, static_cast<std::size_t>(n))))
                return;
        }
    }
}

} // namespace

// Owns the SSL_CTX and frees it in its destructor, so a context from a failed EnableTls is
// released when the unique_ptr goes out of scope.
struct HttpServer::TlsContext {
    SSL_CTX* context = nullptr;
    ~TlsContext()
    {
        if (context)
            SSL_CTX_free(context);
    }
};

void HttpServer::EnableTls(const std::string& certFile, const std::string& keyFile)
{
    auto tls = std::make_unique<TlsContext>();
    tls->context = SSL_CTX_new(TLS_server_method());
    if (!tls->context)
        throw std::runtime_error("TLS: " + OpenSslReason());
    // Only TLS 1.2 and 1.3 can be negotiated.
    SSL_CTX_set_min_proto_version(tls->context, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(tls->context, TLS1_3_VERSION);
    if (SSL_CTX_use_certificate_chain_file(tls->context, certFile.c_str()) != 1)
        throw std::runtime_error("TLS certificate " + certFile + ": " + OpenSslReason());
    if (SSL_CTX_use_PrivateKey_file(tls->context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("TLS key " + keyFile + ": " + OpenSslReason());
    if (SSL_CTX_check_private_key(tls->context) != 1)
        throw std::runtime_error("TLS key " + keyFile + " does not belong to " + certFile);
    // m_tls is set only after every check has passed, so a failure leaves any earlier context in
    // place. Run picks ServeTls for connections accepted after this.
    m_tls = std::move(tls);
}

std::string HttpRequest::Header(std::string_view name) const
{
    // Linear scan in arrival order. With duplicate names, the first one wins.
    for (const auto& [n, v] : headers)
        if (SameTextAscii(n, name))
            return v;
    return {};
}

std::string_view ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Unknown";
    }
}

std::string ErrorBody(int status, std::string_view text)
{
    // An empty text takes the reason phrase; for example, ErrorBody(404, "") gives errorText "Not
    // Found".
    if (text.empty())
        text = ReasonPhrase(status);
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '"': escaped += "\\\""; break;
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\t': escaped += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                escaped += buf;
            } else {
                escaped += c;
            }
        }
    }
    return "{\r\n\"errorCode\":" + std::to_string(status) + ",\r\n\"errorText\":\"" + escaped + "\"\r\n}";
}

// JSON error answer. The connection stays open unless the caller sets close.
HttpResponse ErrorAnswer(int status, std::string_view text)
{
    HttpResponse r;
    r.status = status;
    r.headers.emplace_back("Content-Type", "application/json");
    r.body = ErrorBody(status, text);
    return r;
}

HttpServer::HttpServer(HttpHandler handler, std::size_t maxBody)
    : m_handler(std::move(handler)), m_maxBody(maxBody)
{
    // The wake pipe lets Stop interrupt Run's poll. Its write end is non-blocking, so Stop never
    // blocks, even when the pipe is full.
    if (pipe(m_wakeFds) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    fcntl(m_wakeFds[1], F_SETFL, O_NONBLOCK);
}

// Closes only the listening socket and the pipe. Connection descriptors are closed by their own
// threads in Closed.
HttpServer::~HttpServer()
{
    if (m_listenFd >= 0)
        close(m_listenFd);
    close(m_wakeFds[0]);
    close(m_wakeFds[1]);
}

void HttpServer::SetTimeouts(int idleSeconds, int readSeconds)
{
    m_idleSeconds = idleSeconds;
    m_readSeconds = readSeconds;
}

int HttpServer::Listen(const std::string& host, int port)
{
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    const int yes = 1;
    // SO_REUSEADDR lets a restart bind the port while old connections linger in TIME_WAIT.
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // IPv4 only: host must be a dotted numeric address, since inet_pton does not resolve names.
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
        throw std::runtime_error("bad listening address " + host);
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " +
                                 std::strerror(errno));
    if (listen(m_listenFd, 128) != 0)
        throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
    // getsockname reports the port the kernel picked when port was 0.
    socklen_t len = sizeof addr;
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

void HttpServer::Stop()
{
    // The flag is set before the write, so Run sees it once woken. Only an atomic store and
    // write(2) run here. The result is ignored, because a pipe already holding a byte still wakes
    // Run.
    m_stopping = true;
    const char c = 'x';
    [[maybe_unused]] const ssize_t n = write(m_wakeFds[1], &c, 1);
}

void HttpServer::Run()
{
    while (!m_stopping) {
        pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}};
        const int r = poll(p, 2, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // A wake byte or the flag ends accepting, even when a connection is also pending.
        if (p[1].revents != 0 || m_stopping)
            break;
        if ((p[0].revents & POLLIN) == 0)
            continue;
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int yes = 1;
        // TCP_NODELAY sends small answers at once instead of holding them to coalesce with later
        // writes.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        {
            std::lock_guard lock(m_mutex);
            // At the limit, the client gets a 503 with Connection: close and the descriptor is
            // closed without starting a thread.
            if (m_open.size() >= MaxConnections) {
                auto busy = ErrorAnswer(503);
                busy.close = true;
                SendAnswer(fd, busy, true);
                close(fd);
                continue;
            }
            // Registered before its thread starts, so the shutdown loop below reaches it and
            // Closed finds it to erase.
            m_open.insert(fd);
        }
        if (m_tls)
            std::thread([this, fd] { ServeTls(fd); }).detach();
        else
            std::thread([this, fd] { Serve(fd); }).detach();
    }
    // Wake every connection thread and wait until all have left.
    std::unique_lock lock(m_mutex);
    // shutdown rather than close: it wakes threads blocked in poll or recv while each thread keeps
    // its descriptor and closes it in Closed. The wait is capped at 10 seconds.
    for (const int fd : m_open)
        shutdown(fd, SHUT_RDWR);
    m_allClosed.wait_for(lock, std::chrono::seconds(10), [this] { return m_open.empty(); });
}

void HttpServer::Serve(int fd)
{
    std::string buffer;
    while (!m_stopping) {
        // Header block.
        std::size_t headerEnd = std::string::npos;
        // Bytes left from a pipelined previous request count as a started request, so they get the
        // read timeout rather than the idle one.
        bool started = !buffer.empty();
        bool ok = true;
        // A blank line found past MaxHeaderBytes keeps the loop going, and the size check then
        // answers 431.
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos || headerEnd > MaxHeaderBytes) {
            if (buffer.size() > MaxHeaderBytes) {
                auto tooLarge = ErrorAnswer(431);
                tooLarge.close = true;
                SendAnswer(fd, tooLarge, true);
                ok = false;
                break;
            }
            // The idle timeout applies before the first byte of a request, and the read timeout
            // once it has started.
            if (!ReadMore(fd, buffer, started ? m_readSeconds : m_idleSeconds)) {
                ok = false;
                break;
            }
            started = true;
            // 0x16 opens a TLS handshake record, so waiting for CRLFCRLF would only run into the
            // timeout.
            if (buffer.front() == 0x16)
                break; // no HTTP head will come
        }
        if (!ok)
            break;
        if (buffer.front() == 0x16) {
            // a TLS handshake on this plain port: refused at once, as a plain answer the
            // client's TLS layer reports as such
            auto tls = ErrorAnswer(400, "A TLS handshake was sent to a plain HTTP port");
            tls.close = true;
            SendAnswer(fd, tls, true);
            break;
        }

        HttpRequest req;
        HttpResponse bad;
        bool malformed = false;
        std::string_view head(buffer.data(), headerEnd);
        // The request line is method, target and version split by single spaces. For example, "GET
        // /a HTTP/1.1" gives sp1 = 3 and sp2 = 6, so the method is "GET" and the target is "/a".
        const std::size_t lineEnd = head.find("\r\n");
        const std::string_view requestLine = head.substr(0, lineEnd);
        const std::size_t sp1 = requestLine.find(' ');
        const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
        if (sp1 == std::string_view::npos || sp2 == std::string_view::npos || sp1 == 0 ||
            requestLine.substr(sp2 + 1).substr(0, 5) != "HTTP/") {
            malformed = true;
        } else {
            req.method = std::string(requestLine.substr(0, sp1));
            req.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
        }
        // HTTP/1.0 defaults to close and any other version to keep-alive. A Connection header
        // overrides either below.
        bool keepAlive = !malformed && requestLine.substr(sp2 + 1) != "HTTP/1.0";
        // lineEnd is npos when the head holds only the request line (the final CRLFCRLF is outside
        // head), so no header lines are parsed.
        std::size_t pos = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
        while (!malformed && pos < head.size()) {
            std::size_t e = head.find("\r\n", pos);
            if (e == std::string_view::npos)
                e = head.size();
            const std::string_view line = head.substr(pos, e - pos);
            const std::size_t colon = line.find(':');
            // A line without a colon, or with an empty name, makes the whole request a 400.
            if (colon == std::string_view::npos || colon == 0) {
                malformed = true;
                break;
            }
            req.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                     std::string(Trim(line.substr(colon + 1))));
            pos = e + 2;
        }
        std::size_t length = 0;
        if (!malformed) {
            const std::string connection = req.Header("Connection");
            if (SameTextAscii(connection, "close"))
                keepAlive = false;
            else if (SameTextAscii(connection, "keep-alive"))
                keepAlive = true;
            // Any Transfer-Encoding is refused with 411, since bodies are framed only by
            // Content-Length.
            if (!req.Header("Transfer-Encoding").empty()) {
                bad = ErrorAnswer(411);
                malformed = true;
            }
            const std::string cl = req.Header("Content-Length");
            if (!cl.empty()) {
                std::size_t value = 0;
                for (const char c : cl) {
                    // Only decimal digits are accepted. Stopping once value passes 2^48 keeps
                    // value * 10 from overflowing, so "12a" or a 20-digit length is malformed.
                    if (c < '0' || c > '9' || value > (static_cast<std::size_t>(1) << 48)) {
                        malformed = true;
                        break;
                    }
                    value = value * 10 + static_cast<std::size_t>(c - '0');
                }
                length = value;
                if (!malformed && length > m_maxBody) {
                    bad = ErrorAnswer(413);
                    malformed = true;
                }
            }
        }
        // bad keeps its default status 200 unless 411 or 413 was chosen, so every other parse
        // failure becomes 400. Each ends the connection, since the rest of the stream can no
        // longer be framed.
        if (malformed) {
            if (bad.status == 200)
                bad = ErrorAnswer(400);
            bad.close = true;
            SendAnswer(fd, bad, true);
            break;
        }
        // Drops the head and its blank line. What remains is the body start and perhaps the next
        // pipelined request.
        buffer.erase(0, headerEnd + 4);
        // A client that waits for leave to send its body gets it.
        if (buffer.size() < length && SameTextAscii(req.Header("Expect"), "100-continue") &&
            !SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
            break;
        // Reads until the whole declared body is buffered, each wait bounded by the read timeout.
        // Bytes past length stay in buffer for the next request.
        while (buffer.size() < length) {
            if (!ReadMore(fd, buffer, m_readSeconds)) {
                ok = false;
                break;
            }
        }
        if (!ok)
            break;
        req.body = buffer.substr(0, length);
        buffer.erase(0, length);

        HttpResponse res;
        try {
            // A handler exception becomes a 500 whose errorText is the exception's message, and
            // the connection stays usable.
            res = m_handler(req);
            if (m_gzip && req.method != "HEAD" && AcceptsGzip(req))
                GzipAnswer(res);
        } catch (const std::exception& e) {
            res = ErrorAnswer(500, e.what());
        } catch (...) {
            res = ErrorAnswer(500);
        }
        // While stopping, every answer closes its connection so the thread ends after it.
        if (!keepAlive || m_stopping)
            res.close = true;
        // HEAD: the headers of the answer a GET would get, without its body.
        if (!SendAnswer(fd, res, req.method != "HEAD") || res.close)
            break;
    }
    // Lingering close: end our side, then read what the client still sends for
    // a moment, so that an answer sent before its unread body is not lost to a
    // connection reset.
    shutdown(fd, SHUT_WR);
    {
        // The drain stops after 500 ms, after 4 MiB, at end of stream or on Stop, whichever comes
        // first. Polling in 100 ms steps lets the deadline be checked.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        char sink[16384];
        std::size_t drained = 0;
        while (!m_stopping && drained < (static_cast<std::size_t>(4) << 20) &&
               std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = recv(fd, sink, sizeof sink, 0);
            if (n <= 0)
                break;
            drained += static_cast<std::size_t>(n);
        }
    }
    Closed(fd);
}

// Closes the descriptor, then erases it under the lock. Whichever call leaves m_open empty wakes
// Run's wait.
void HttpServer::Closed(int fd)
{
    close(fd);
    std::lock_guard lock(m_mutex);
    m_open.erase(fd);
    if (m_open.empty())
        m_allClosed.notify_all();
}

void HttpServer::ServeTls(int fd)
{
    // A plain HTTP request on this port is told so in clear, as nginx does, rather
    // than cut off by a failed handshake.
    pollfd wait{fd, POLLIN, 0};
    unsigned char first = 0;
    // MSG_PEEK reads the first byte without consuming it, so the handshake still sees it. No byte
    // within the idle timeout ends the connection.
    if (poll(&wait, 1, m_idleSeconds * 1000) <= 0 || recv(fd, &first, 1, MSG_PEEK) != 1) {
        Closed(fd);
        return;
    }
    if (first != 0x16) { // not a TLS handshake record
        const std::string_view text = "The plain HTTP request was sent to HTTPS port";
        auto plain = ErrorAnswer(400, text);
        plain.close = true;
        SendAnswer(fd, plain, true);
        // shutdown before Closed, so the 400 is flushed and the peer sees end of stream.
        shutdown(fd, SHUT_RDWR);
        Closed(fd);
        return;
    }
    // SO_RCVTIMEO bounds how long a stalled handshake can block SSL_accept. It is reset to none
    // afterwards, so idle limits then come from Serve's own timeouts on the plain end.
    timeval limit{m_readSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(m_tls->context);
    int pair[2] = {-1, -1};
    // The socket pair gives Serve an ordinary descriptor: pair[0] is served as plain HTTP, and
    // pair[1] carries the decrypted bytes in the relay.
    if (ssl && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1 &&
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
        timeval none{0, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
        bool registered = false;
        {
            std::lock_guard lock(m_mutex);
            // Checked under the lock so that no inner connection is registered once Run has begun
            // shutting the open set down. In that case pair[0] is closed unserved.
            if (!m_stopping) {
                m_open.insert(pair[0]);
                registered = true;
            }
        }
        if (registered) {
            std::thread([this, plain = pair[0]] { Serve(plain); }).detach();
            // Runs on this thread until the client or Serve ends. Closing pair[1] afterwards gives
            // Serve end of stream if it is still reading.
            RelayTls(ssl, fd, pair[1]);
            SSL_shutdown(ssl);
        } else {
            close(pair[0]);
        }
        close(pair[1]);
    }
    // Clears this thread's OpenSSL error queue, because failures on this path are not reported and
    // the thread ends here.
    ERR_clear_error();
    if (ssl)
        SSL_free(ssl);
    Closed(fd);
}

} // namespace devserver
