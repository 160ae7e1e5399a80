/*
 * Runs a loopback HTTP relay. An acceptor thread polls the listening socket beside the wake pair
 * and starts one serve thread per client connection. Each serve thread cuts whole messages out of
 * the byte stream with takeMessage and looks up a fault for the request's method and path under
 * the shared mutex, which also records the request. It then answers the client itself, drops the
 * connection, stalls, or forwards the request to its own server connection and relays the one
 * reply. The destructor sets m_stop and writes one byte into the wake pair, which ends the poll of
 * every thread.
 */
#include "tests/support/fault_relay.h"

#include "tests/support/sockets.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

namespace trimelon::testing {

namespace {

// The body sent with status 200 for Fault::Html, in place of the server's answer.
constexpr std::string_view HtmlPage = "<!DOCTYPE html><html><head><title>Proxy</title></head>"
                                      "<body><h1>Service temporarily unavailable</h1></body></html>";

// Loops because send may take only part of the data. MSG_NOSIGNAL keeps a closed peer from raising
// SIGPIPE on Linux. A failed send ends quietly, so a vanished peer shows up as the next read
// ending.
void sendAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// Resolves host and port with getaddrinfo (any family, stream sockets) and tries each address in
// turn until one connects. It returns -1 when resolving fails or no address connects, and frees
// the address list either way.
int connectTo(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            CloseSocket(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

// Waits for bytes on `fd` and appends them; false at the end of the stream or when
// the relay stops (its wake pair becomes readable).
bool readMore(int fd, int wake, std::string& into)
{
    for (;;) {
        pollfd fds[2] = {WatchForInput(fd), WatchForInput(wake)};
        if (PollSockets(fds, 2, -1) < 0)
            return false;
        // The wake socket is checked before the data, so a stopping relay returns false even when
        // bytes are waiting.
        if (fds[1].revents != 0)
            return false;
        if (fds[0].revents == 0)
            continue;
        // One recv per call; the caller loops until it holds as much as it needs.
        char buffer[16384];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        into.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
}

// Lower-cases a copy so the header name matches in any case. The CRLF in the search is always
// there because the request or status line comes first. 17 is the length of "\r\ncontent-length:",
// and stoull skips the spaces after the colon. With no such header the result is 0, a message of
// its head alone.
std::size_t contentLength(std::string_view head)
{
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos)
        return 0;
    return static_cast<std::size_t>(std::stoull(lower.substr(at + 17)));
}

// Takes one whole message (head and Content-Length body) from the front of
// `buffer`, reading more from `fd` as needed; nothing when the stream ends first.
std::optional<std::string> takeMessage(int fd, int wake, std::string& buffer)
{
    std::size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos)
        if (!readMore(fd, wake, buffer))
            return std::nullopt;
    // The message is the head, the 4 bytes of the blank line, then the body: with headEnd 100 and
    // Content-Length 20 it is 124 bytes.
    const std::size_t size = headEnd + 4 + contentLength(std::string_view(buffer).substr(0, headEnd + 2));
    while (buffer.size() < size)
        if (!readMore(fd, wake, buffer))
            return std::nullopt;
    // Bytes past this message stay in buffer for the next call, such as a request sent right
    // behind it.
    std::string message = buffer.substr(0, size);
    buffer.erase(0, size);
    return message;
}

// Builds a complete HTTP/1.1 response with an exact Content-Length, so the client can frame it on
// a connection that stays open.
std::string answer(int status, std::string_view reason, std::string_view type, std::string_view body)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
           "\r\nServer: relay\r\nContent-Type: " + std::string(type) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// errorAnswer(403, "Forbidden") gives the body {"errorCode":403,"errorText":"Forbidden"}. The
// reason is put in unescaped, so it must hold no quote or backslash.
std::string errorAnswer(int status, std::string_view reason)
{
    return answer(status, reason, "application/json; charset=UTF-8",
                  "{\"errorCode\":" + std::to_string(status) + ",\"errorText\":\"" + std::string(reason) +
                      "\"}");
}

} // namespace

FaultRelay::FaultRelay(int targetPort, std::string targetHost)
    : m_target(targetPort), m_targetHost(std::move(targetHost))
{
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listen, 16) != 0 || !MakeWakePair(m_wake)) {
        CloseSocket(m_listen);
        throw std::runtime_error("the fault relay cannot listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

FaultRelay::~FaultRelay()
{
    m_stop = true;
    const char byte = 0;
    send(m_wake[1], &byte, 1, 0); // never read: every wait of every thread ends
    // The acceptor is joined first, so no thread is added to m_connections while this loop walks
    // it.
    m_acceptor.join();
    for (std::thread& connection : m_connections)
        connection.join();
    CloseSocket(m_listen);
    CloseSocket(m_wake[0]);
    CloseSocket(m_wake[1]);
}

// Rules are appended and faultFor searches them from the back, so the latest matching rule wins
// until clearFaults drops them all.
void FaultRelay::setFault(const std::string& method, const std::string& pathPattern, Fault fault)
{
    std::lock_guard lock(m_mutex);
    m_rules.push_back({method, std::regex(pathPattern), fault});
}

void FaultRelay::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

// Matches the recorded "METHOD path" strings: the method must match exactly up to its space, and
// the pattern is searched in the rest. For example, count("PUT", "^/root/") counts "PUT /root/1"
// but not "GET /root/1". The regex is built before the lock is taken.
int FaultRelay::count(const std::string& method, const std::string& pathPattern) const
{
    const std::regex path(pathPattern);
    std::lock_guard lock(m_mutex);
    const std::string prefix = method + " ";
    return static_cast<int>(std::count_if(m_seen.begin(), m_seen.end(), [&](const std::string& seen) {
        return seen.starts_with(prefix) &&
               std::regex_search(seen.begin() + static_cast<long>(prefix.size()), seen.end(), path);
    }));
}

std::vector<std::string> FaultRelay::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_seen;
}

// Records every request, including those a fault then drops, so count() sees what reached the
// relay rather than what reached the server.
FaultRelay::Fault FaultRelay::faultFor(const std::string& method, const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_seen.push_back(method + " " + path);
    for (auto rule = m_rules.rbegin(); rule != m_rules.rend(); ++rule)
        if (rule->method == method && std::regex_search(path, rule->path))
            return rule->fault;
    return Fault::None;
}

void FaultRelay::acceptLoop()
{
    while (!m_stop) {
        pollfd fds[2] = {WatchForInput(m_listen), WatchForInput(m_wake[0])};
        if (PollSockets(fds, 2, -1) < 0 || fds[1].revents != 0)
            return;
        const int client = accept(m_listen, nullptr, nullptr);
        if (client < 0)
            continue;
        // A new serve thread is registered under the mutex. The destructor joins it only after the
        // acceptor has ended.
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, client] { serve(client); });
    }
}

// Serves requests one after another on one client connection. The server connection opens at the
// first forwarded request and is reused for the next ones, so each client connection has its own
// server connection.
void FaultRelay::serve(int client)
{
    int server = -1;
    std::string fromClient;
    std::string fromServer;
    for (;;) {
        const std::optional<std::string> request = takeMessage(client, m_wake[0], fromClient);
        if (!request)
            break;
        // The request line is "METHOD target HTTP/1.1". The method ends at the first space and the
        // target at the second, and the query from '?' on is cut off. For example, "GET /root?a=1
        // HTTP/1.1" gives method GET and path /root.
        const std::size_t methodEnd = request->find(' ');
        const std::size_t targetEnd = request->find(' ', methodEnd + 1);
        const std::string method = request->substr(0, methodEnd);
        std::string path = request->substr(methodEnd + 1, targetEnd - methodEnd - 1);
        path = path.substr(0, path.find('?'));
        const Fault fault = faultFor(method, path);
        if (fault == Fault::CloseBeforeForward)
            break;
        if (fault == Fault::Stall) {
            // Reads and discards whatever the client sends and answers nothing, until the client
            // closes or the relay stops.
            while (readMore(client, m_wake[0], fromClient))
                fromClient.clear();
            break;
        }
        if (fault == Fault::Answer400 || fault == Fault::Answer403 || fault == Fault::Answer500 ||
            fault == Fault::Html) {
            sendAll(client, fault == Fault::Answer400   ? errorAnswer(400, "Bad Request")
                            : fault == Fault::Answer403 ? errorAnswer(403, "Forbidden")
                            : fault == Fault::Answer500
                                ? errorAnswer(500, "Internal Server Error")
                                : answer(200, "OK", "text/html; charset=utf-8", HtmlPage));
            // Answered here, so the server connection is left as it is and the next request on
            // this client connection is read.
            continue;
        }
        if (server < 0) {
            server = connectTo(m_targetHost, m_target);
            // A new server connection starts with an empty buffer, so leftovers from a closed one
            // are never taken for its reply.
            fromServer.clear();
        }
        sendAll(server, *request);
        const std::optional<std::string> reply = takeMessage(server, m_wake[0], fromServer);
        // With CloseAfterForward the server has handled the request, but its reply is dropped and
        // the client connection is closed.
        if (!reply || fault == Fault::CloseAfterForward)
            break;
        sendAll(client, *reply);
        // A reply announcing Connection: close ends the server connection, so the next forwarded
        // request opens a fresh one. The match is case-sensitive.
        if (reply->find("\r\nConnection: close") != std::string::npos) {
            CloseSocket(server);
            server = -1;
        }
    }
    if (server >= 0)
        CloseSocket(server);
    CloseSocket(client);
}

} // namespace trimelon::testing
