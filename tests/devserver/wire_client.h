/*
 * Talks to the development server over one TCP connection. Connection writes a request and parses
 * the status line, the headers and a Content-Length body out of a buffer that keeps any bytes read
 * past the current answer. Client adds the session on top: Login runs the two-step nonce handshake
 * and stores the session ID and a CRC32 key made from the session result and the SHA-256 password
 * hash. Call then signs each URL with that key and a tick that grows by one per request. Until
 * Login succeeds, sessionId and privateKey are 0, and URLs are signed with those zeros.
 */
#pragma once
// A small HTTP/1.1 client of the development server's tests, written apart from
// the client library so that a misunderstanding shared by both cannot hide: one
// kept-alive socket, raw requests, and the framework's login and URL signature
// computed with OpenSSL and zlib directly.

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zlib.h>

namespace wire {

// Writes the digest as lower-case hex, high nibble first: 64 characters for SHA-256.
inline std::string Sha256Hex(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += Digits[digest[i] >> 4];
        out += Digits[digest[i] & 15];
    }
    return out;
}

// Continues zlib's CRC32 from seed, so calls chain: the result of one call seeds the next.
inline std::uint32_t Crc32(std::uint32_t seed, std::string_view text)
{
    return static_cast<std::uint32_t>(
        crc32(seed, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// Gives eight lower-case hex digits with leading zeros, so 0x1001 becomes 00001001.
inline std::string Hex8(std::uint32_t v)
{
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// Query value encoding of the framework's clients: letters, digits and "-_."
// kept, blank as "+", every other byte as %XX in upper case.
inline std::string UrlEncode(std::string_view text)
{
    // For example, "x y@" becomes "x+y%40", and each byte of a UTF-8 letter is escaped on its own.
    std::string out;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", u);
            out += buf;
        }
    }
    return out;
}

struct Answer {
    int status = 0; // 0: no answer (connection closed or timed out)
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string Header(std::string_view name) const
    {
        // Names compare ignoring ASCII case and the first match wins. A missing header gives an
        // empty string, the same as an empty value.
        for (const auto& [n, v] : headers) {
            if (n.size() != name.size())
                continue;
            bool same = true;
            for (std::size_t i = 0; i < n.size() && same; ++i)
                same = std::tolower(static_cast<unsigned char>(n[i])) ==
                       std::tolower(static_cast<unsigned char>(name[i]));
            if (same)
                return v;
        }
        return {};
    }
};

// The framework's error body for a status and text.
inline std::string ErrorBody(int status, std::string_view text)
{
    // The CRLFs between the members are part of the bytes the tests compare.
    return "{\r\n\"errorCode\":" + std::to_string(status) + ",\r\n\"errorText\":\"" + std::string(text) +
           "\"\r\n}";
}

// Owns one socket. It is not copyable, since two copies would close the same descriptor.
class Connection {
public:
    explicit Connection(int port) : m_port(port) { Open(); }
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends bytes as they are and reads one answer (`withBody` false: an answer
    // to HEAD, whose Content-Length announces no body).
    Answer Raw(std::string_view bytes, int timeoutMs = 10000, bool withBody = true)
    {
        // A connection closed by Close or by a failed read is reopened here, so a test can go on
        // after the server dropped it.
        if (m_fd < 0)
            Open();
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL turns writing to a closed peer into an error instead of SIGPIPE. A
            // failed send stops sending, and Read still runs.
            const ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        return Read(timeoutMs, withBody);
    }

    // A request as the framework's 1.18 client writes it (Content-Length always).
    Answer Send(std::string_view method, std::string_view target, std::string_view body = {})
    {
        std::string r = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\n";
        r += "Host: 127.0.0.1:" + std::to_string(m_port) + "\r\n";
        r += "Accept: */*\r\nUser-Agent: Mozilla/5.0 (Linux; mORMot 1.18 test)\r\n";
        r += "Keep-Alive: 20000\r\nConnection: Keep-Alive\r\n";
        r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        r += "Content-Type: application/json; charset=UTF-8\r\n\r\n";
        r += body;
        return Raw(r);
    }

    // True when the server has closed the connection (reads end of stream).
    bool ClosedByServer(int timeoutMs = 2000)
    {
        if (m_fd < 0)
            return true;
        // No data within the timeout counts as still open. Otherwise one byte is peeked, leaving
        // it for Read, and only a zero-byte read (end of stream) means closed.
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        char c;
        return recv(m_fd, &c, 1, MSG_PEEK) == 0;
    }

    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
        // Clearing the buffer keeps bytes of the old connection from prefixing an answer on a new
        // one.
        m_buffer.clear();
    }

private:
    void Open()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(m_port));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("cannot connect to the development server");
        const int yes = 1;
        // Sends each small request at once instead of holding it back to merge with later writes.
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }

    // Appends one recv of up to 64 KiB to the buffer. It returns false on timeout, error or end of
    // stream.
    bool Fill(int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        char chunk[65536];
        const ssize_t n = recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        m_buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    Answer Read(int timeoutMs, bool withBody)
    {
        Answer a;
        std::size_t end;
        // A timeout or close before the blank line ending the headers closes the connection and
        // returns status 0 with no headers.
        while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos)
            if (!Fill(timeoutMs)) {
                Close();
                return a;
            }
        const std::string head = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 4);
        std::size_t line = head.find("\r\n");
        const std::string status = head.substr(0, line);
        // The code is the three digits after "HTTP/1.1 "; in "HTTP/1.1 404 Not Found" they sit at
        // 9 to 11, hence the size check of 12.
        if (status.size() >= 12)
            a.status = std::stoi(status.substr(9, 3));
        while (line != std::string::npos) {
            const std::size_t next = head.find("\r\n", line + 2);
            // Each header runs from after one CRLF to the next, and the last runs to the end of
            // the head. Lines without a colon are skipped, and blanks after the colon are dropped.
            const std::string h = head.substr(line + 2, next == std::string::npos ? std::string::npos
                                                                                  : next - line - 2);
            const std::size_t colon = h.find(':');
            if (colon != std::string::npos) {
                std::size_t v = colon + 1;
                while (v < h.size() && h[v] == ' ')
                    ++v;
                a.headers.emplace_back(h.substr(0, colon), h.substr(v));
            }
            line = next;
        }
        const std::string length = a.Header("Content-Length");
        // No Content-Length, or an answer to HEAD, means no body. If the connection ends before
        // the announced length arrives, the body is shorter.
        const std::size_t size = length.empty() || !withBody ? 0 : std::stoul(length);
        while (m_buffer.size() < size)
            if (!Fill(timeoutMs))
                break;
        a.body = m_buffer.substr(0, size);
        // Bytes past the body stay in the buffer as the start of the next answer.
        m_buffer.erase(0, std::min(size, m_buffer.size()));
        return a;
    }

    int m_port;
    int m_fd = -1;
    std::string m_buffer;
};

// A logged-in framework client: the login handshake and the signed URLs.
class Client {
public:
    explicit Client(int port) : m_connection(port) { }

    Connection& Wire() { return m_connection; }

    // The two-step login; returns the answer of the second step.
    Answer Login(const std::string& user, const std::string& password, const std::string& root = "root")
    {
        // The first step sends the user name alone. An answer that is not 200, or has no result,
        // is returned as is, and nothing is stored.
        const Answer first = m_connection.Send("GET", "/root/Auth?UserName=" + UrlEncode(user));
        const std::string marker = "\"result\":\"";
        const std::size_t at = first.body.find(marker);
        if (first.status != 200 || at == std::string::npos)
            return first;
        // The server nonce is the 64 characters after the marker, and the client nonce is 32
        // random bytes written as 64 hex digits.
        const std::string nonce = first.body.substr(at + marker.size(), 64);
        unsigned char random[32];
        RAND_bytes(random, sizeof random);
        std::string clientNonce;
        for (unsigned char b : random) {
            char buf[3];
            std::snprintf(buf, sizeof buf, "%02x", b);
            clientNonce += buf;
        }
        passwordHash = Sha256Hex("vexo" + password);
        // The proof hashes root, server nonce, client nonce, user and password hash, concatenated
        // in this order.
        const std::string proof = Sha256Hex(root + nonce + clientNonce + user + passwordHash);
        const Answer second = m_connection.Send("GET", "/root/Auth?UserName=" + UrlEncode(user) +
                                                           "&Password=" + proof +
                                                           "&ClientNonce=" + clientNonce);
        const std::size_t r = second.body.find(marker);
        if (second.status == 200 && r != std::string::npos) {
            // The session result is the text up to the next quote.
            result = second.body.substr(r + marker.size(),
                                        second.body.find('"', r + marker.size()) - r - marker.size());
            // The session ID is the decimal number before the first '+', so "12+..." gives 12;
            // without a '+' the whole result is parsed.
            sessionId = static_cast<std::uint32_t>(std::stoul(result.substr(0, result.find('+'))));
            // The private key is the CRC32 of the password hash, seeded with the CRC32 of the
            // result.
            privateKey = Crc32(Crc32(0, result), passwordHash);
        }
        return second;
    }

    // The URL (without its leading "/") with its signature for time tick `tick`.
    std::string Sign(const std::string& url, std::uint32_t tick) const
    {
        const std::string t = Hex8(tick);
        // The checksum runs from the private key over the tick's hex text and then over the URL.
        // With session 5 and tick 0x1001 the parameter reads 0000000500001001, followed by the
        // checksum's eight digits.
        const std::uint32_t s = Crc32(Crc32(privateKey, t), url);
        return url + (url.find('?') == std::string::npos ? "?" : "&") +
               "session_signature=" + Hex8(sessionId) + t + Hex8(s);
    }

    // Sends a signed request with the next tick.
    Answer Call(std::string_view method, const std::string& url, std::string_view body = {})
    {
        // The tick is incremented before signing, so the first call signs 0x1001 and each later
        // call a greater tick.
        return m_connection.Send(method, "/" + Sign(url, ++tick), body);
    }
    // SQL travels as the body of a GET to root, signed like any other call.
    Answer Query(std::string_view sql) { return Call("GET", "root", sql); }

    // These fields hold state from the last successful Login and are public so tests can read or
    // alter it; tick is the last tick used for signing.
    std::string passwordHash;
    std::string result;
    std::uint32_t sessionId = 0;
    std::uint32_t privateKey = 0;
    std::uint32_t tick = 0x1000;

private:
    Connection m_connection;
};

} // namespace wire
