#pragma once
// The HTTP transport under the REST client: HTTP/1.1, plain or over TLS, to one host
// and port, reads over one kept-alive connection (libcurl, one easy handle reused),
// asking for the compressed answers libcurl can decode.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "server_link/compression_choice.h"

// Connect, send and receive limits in milliseconds; 0 takes the framework's
// defaults (connect 60,000, send 30,000, receive 30,000).
struct HttpTimeouts {
    long connectMs = 0;
    long sendMs = 0;
    long receiveMs = 0;
};

// The least progress an exchange must make: when fewer than `bytes` move within
// `window`, it fails as a stalled one, so a server that stops sending without
// closing the connection, or sends a trickle, cannot hold the caller for good.
struct HttpStallLimit {
    long bytes = 1024;
    std::chrono::seconds window{60};
};

// How the transport reaches the server: plain HTTP, or HTTPS with the server's
// certificate and host name always verified.
struct HttpSecurity {
    bool tls = false;   // https
    std::string caFile; // a PEM bundle trusted instead of the system's store ("" the system's)
    std::string pin;    // the server key's pin, "sha256//<base64>" ("" none)
};

struct HttpResponse {
    int status = 0;           // 0 when no answer came (network error, timeout)
    std::string body;         // the answer's body; SIMDJSON padding reserved after it
    std::string location;     // the "Location" header, if any
    std::string contentType;  // the "Content-Type" header, if any
    std::string error;        // when status is 0: why no answer came, in Russian
    bool requestSent = false; // the request, or a part of it, went out: when no answer
                              // came, the server may have acted on it all the same
    bool untrusted = false;   // when status is 0: the server failed the connection's
                              // security checks (its certificate, plain HTTP where
                              // TLS was asked, a redirect to plain HTTP)
    bool undecodable = false; // when status is 0: the answer came in an encoding that
                              // could not be decoded (a damaged compressed stream)
};

// Whether a request may change what the server holds: every method but GET. Such
// a request is never sent twice, and a lost answer leaves its outcome unknown.
inline bool IsWriteMethod(std::string_view method) { return method != "GET"; }

// One request/answer exchange. Implementations never throw: a failure gives
// status 0 with the error text.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // `target` is the request target with its leading "/" (e.g. "/root/Recs/5?...").
    virtual HttpResponse Request(std::string_view method, std::string_view target, std::string_view body,
                                 std::string_view contentType = "application/json; charset=UTF-8") = 0;
    // "host:port" of the server, for the texts of failures ("" when not known).
    virtual std::string Address() const { return {}; }
};

// The libcurl transport. Sends Content-Length and Content-Type on every request,
// "Keep-Alive: 20000" and a User-Agent holding "mORMot". Whether a request asks for a
// compressed answer (the Accept-Encoding of the codecs libcurl decodes: gzip,
// deflate, ...) or sends no Accept-Encoding, as the framework's client does, is
// `compression`'s choice (server_link/compression_choice.h), made per request from
// the answers this transport received before. A compressed answer is decoded as it
// arrives, also one the server sent unasked, so only the decoded body is kept.
// Request bodies go uncompressed.
// Reads (GET) share one kept-alive connection. Every other method goes out on a
// connection of its own, closed after the answer: libcurl sends a request again
// when a reused connection dies before the answer, and a write sent twice may be
// stored twice.
// With `security.tls` every exchange goes over TLS (1.2 or later) and nothing else:
// no fallback to plain HTTP, and an answer that redirects to a plain "http:" address
// is refused as untrusted.
// An exchange fails (status 0) when it makes less progress than `stall` asks for
// (libcurl's low-speed limit); the window is never shorter than the receive
// timeout, since the server may think that long before its first byte.
class CurlTransport final : public HttpTransport {
public:
    CurlTransport(std::string host, std::string port, HttpTimeouts timeouts = {}, HttpStallLimit stall = {},
                  HttpSecurity security = {}, CompressionMode compression = CompressionMode::Auto);
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    HttpResponse Request(std::string_view method, std::string_view target, std::string_view body,
                         std::string_view contentType = "application/json; charset=UTF-8") override;

    const HttpTimeouts& Timeouts() const { return m_timeouts; }
    // The mode it was made with (a second connection to the same server takes it too).
    CompressionMode Compression() const;
    // The limit in force (the window widened to the receive timeout).
    const HttpStallLimit& StallLimit() const { return m_stall; }
    std::string Address() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_host;
    std::string m_port;
    HttpTimeouts m_timeouts;
    HttpStallLimit m_stall;
    HttpSecurity m_security;
};

// The limits a mode of Connect uses: 0 gives the defaults, any other mode the long
// administrative ones (send 1,000,000, receive 500,000, connect 500,000).
HttpTimeouts TimeoutsForMode(unsigned mode);
// The effective values after the defaults are applied.
HttpTimeouts EffectiveTimeouts(const HttpTimeouts& timeouts);
