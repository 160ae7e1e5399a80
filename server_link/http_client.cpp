/*
 * Carries each request over libcurl and turns its outcome into an HttpResponse instead of
 * throwing. A CurlTransport holds one easy handle and one multi handle for its whole life. Request
 * sets the easy handle's options afresh for every exchange and runs it in the multi handle through
 * Perform. During the transfer, OnHeader and OnBody fill the response through the Exchange passed
 * to them as user data. After the transfer, the checks of transport_security.h may replace the
 * answer with an untrusted failure, and a transfer error becomes a Russian cause from
 * NoAnswerCause. Because the handles are reused, calls on one transport must not overlap.
 */
#include "server_link/http_client.h"

#include "server_link/transport_security.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <mutex>

#include "server_link/cancel_token.h"
#include "server_link/huge_pages.h"

namespace {

// Room the JSON parser may read past the end of an answer without copying it.
constexpr std::size_t AnswerPadding = 64;

// EffectiveTimeouts uses these in place of any limit that is 0 or negative.
constexpr long DefaultConnectMs = 60000;
constexpr long DefaultSendMs = 30000;
constexpr long DefaultReceiveMs = 30000;

// curl_global_init is not thread-safe, so it runs once per process, when the first transport is
// made.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Compares a header line's name without regard to case and requires ':' right after it.
// "content-type: x" matches "Content-Type", "Content-Typex: y" does not, and a line no longer than
// the name is rejected.
bool HeaderIs(std::string_view line, std::string_view name)
{
    if (line.size() <= name.size() || line[name.size()] != ':')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) !=
            std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// `nameSize` must be the length of the name already matched. The value starts after the colon,
// with leading blanks removed and the trailing CR LF and spaces cut off.
std::string_view HeaderValue(std::string_view line, std::size_t nameSize)
{
    std::string_view value = line.substr(nameSize + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.remove_suffix(1);
    return value;
}

// Makes room for a body of `bytes`. A large body is asked to lie in huge pages
// where the system allows it: far fewer page faults while it is filled.
void ReserveBody(std::string& body, std::size_t bytes)
{
    body.reserve(bytes);
    // With at least two huge pages reserved, at least one whole aligned page always lies inside
    // the buffer.
    if (bytes < 2 * HugePageSize)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(body.data());
    // `first` rounds the start up to a page boundary and `last` rounds the end down, so only whole
    // pages inside the buffer are advised. With 2 MiB pages, a buffer at 0x1F0000 with capacity
    // 0x500000 ends at 0x6F0000 and gives 0x200000..0x600000.
    const std::uintptr_t first = (start + HugePageSize - 1) / HugePageSize * HugePageSize;
    const std::uintptr_t last = (start + body.capacity()) / HugePageSize * HugePageSize;
    if (last > first)
        AdviseHugePages(reinterpret_cast<void*>(first), last - first);
}

// The user data given to both callbacks of one transfer. It points at the response that Request is
// filling.
struct Exchange {
    HttpResponse* response;
};

// The body grows at least twofold each time, so appends stay amortised, and AnswerPadding spare
// bytes are kept after the data. Returning 0 makes libcurl stop with CURLE_WRITE_ERROR, which
// NoAnswerCause reports as an answer too large to accept.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    std::string& body = exchange->response->body;
    const std::size_t bytes = size * count;
    // no exception may cross libcurl: an answer that finds no room fails the exchange
    try {
        if (body.capacity() < body.size() + bytes + AnswerPadding)
            body.reserve(std::max(body.capacity() * 2, body.size() + bytes + AnswerPadding));
        body.append(data, bytes);
    } catch (const std::exception&) {
        return 0;
    }
    return bytes;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        // a new answer (after a 100 Continue, for example): forget the earlier one
        exchange->response->location.clear();
        exchange->response->contentType.clear();
        exchange->response->body.clear();
    } else if (HeaderIs(line, "Location")) {
        // 8, 12 and 14 are the lengths of "Location", "Content-Type" and "Content-Length".
        exchange->response->location = HeaderValue(line, 8);
    } else if (HeaderIs(line, "Content-Type")) {
        exchange->response->contentType = HeaderValue(line, 12);
    } else if (HeaderIs(line, "Content-Length")) {
        const std::string_view value = HeaderValue(line, 14);
        std::size_t length = 0;
        // At most 15 digits are accepted, which keeps the running total below 10^15. An invalid or
        // longer value only skips the reservation; the body still grows in OnBody.
        bool digits = !value.empty() && value.size() < 16;
        for (char c : value) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            length = length * 10 + static_cast<std::size_t>(c - '0');
        }
        if (digits) {
            // an announced size beyond what can be held fails the exchange here
            // rather than letting the exception cross libcurl
            try {
                ReserveBody(exchange->response->body, length + AnswerPadding);
            } catch (const std::exception&) {
                return 0;
            }
        }
    }
    return bytes;
}

// libcurl's progress callback: a non-zero answer ends the transfer at once.
int OnProgress(void* token, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // This is installed as the callback only when Request has a cancel token, so `token` is not
    // null here.
    return static_cast<const CancelToken*>(token)->Cancelled() ? 1 : 0;
}

// One transfer in the transport's multi handle. libcurl's own loop of
// curl_easy_perform looks at the progress callback only about once a second
// while nothing arrives; this one wakes every 100 ms, so a cancel ends a stalled
// transfer at once. Every exchange goes this way, so that they all share the
// multi handle's kept-alive connection.
CURLcode Perform(CURLM* multi, CURL* handle)
{
    constexpr int WakeMs = 100;
    if (curl_multi_add_handle(multi, handle) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    for (int running = 1; running > 0;) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        // Waits for activity on the transfer's sockets, or at most WakeMs. curl_multi_perform then
        // runs again, which gives the progress callback a chance to cancel.
        if (running > 0 && curl_multi_poll(multi, nullptr, 0, WakeMs, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    // The transfer's own result comes from its DONE message. If no such message is found, `result`
    // keeps CURLE_OK or the multi-handle error set above.
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
            result = message->data.result;
    // Detaching the easy handle lets the next Request add it again, while the multi handle keeps
    // its connection cache between calls.
    curl_multi_remove_handle(multi, handle);
    return result;
}

// "1 КБ" for whole kilobytes, "1000 байт" otherwise.
std::string ByteCount(long bytes)
{
    // 0 also counts as whole kilobytes and gives "0 КБ".
    if (bytes % 1024 == 0)
        return std::to_string(bytes / 1024) + " КБ";
    return std::to_string(bytes) + " байт";
}

// Why an exchange brought no answer, in the user's words.
std::string NoAnswerCause(CURLcode code, bool connected, const HttpStallLimit& stall,
                          const HttpTimeouts& timeouts)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        // A timeout before any connection means the connect limit ran out; after a connection, the
        // low-speed limit cut the transfer. Seconds are truncated: connectMs 1500 gives "1 с".
        if (!connected)
            return "соединение не установлено за " + std::to_string(timeouts.connectMs / 1000) + " с";
        return "за " + std::to_string(stall.window.count()) + " с получено меньше " + ByteCount(stall.bytes);
    case CURLE_COULDNT_CONNECT: return "соединение не установлено";
    case CURLE_COULDNT_RESOLVE_HOST: return "адрес сервера не найден";
    case CURLE_GOT_NOTHING: return "сервер закрыл соединение, не ответив";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return "соединение прервано";
    case CURLE_PARTIAL_FILE: return "ответ сервера оборвался";
    case CURLE_WRITE_ERROR: return "ответ сервера больше, чем можно принять";
    case CURLE_BAD_CONTENT_ENCODING: return "сжатый ответ сервера не удалось распаковать";
    case CURLE_ABORTED_BY_CALLBACK: return CancelledExchangeCause;
    default: return std::string("ошибка соединения (") + curl_easy_strerror(code) + ")";
    }
}

} // namespace

HttpTimeouts TimeoutsForMode(unsigned mode)
{
    // These zeros become the defaults in EffectiveTimeouts.
    if (mode == 0)
        return {0, 0, 0};
    return {500000, 1000000, 500000};
}

HttpTimeouts EffectiveTimeouts(const HttpTimeouts& t)
{
    // Each limit is replaced on its own: {0, 5000, -1} gives {60000, 5000, 30000}.
    return {t.connectMs > 0 ? t.connectMs : DefaultConnectMs, t.sendMs > 0 ? t.sendMs : DefaultSendMs,
            t.receiveMs > 0 ? t.receiveMs : DefaultReceiveMs};
}

// `headers` is the cached header list, and `contentType` is the type it was built for.
struct CurlTransport::Impl {
    CURL* handle = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    std::string contentType;
};

CurlTransport::CurlTransport(std::string host, std::string port, HttpTimeouts timeouts, HttpStallLimit stall,
                             HttpSecurity security)
    : m_impl(std::make_unique<Impl>()), m_host(std::move(host)), m_port(std::move(port)),
      m_timeouts(EffectiveTimeouts(timeouts)), m_stall(stall), m_security(std::move(security))
{
    const auto receive = std::chrono::seconds(m_timeouts.receiveMs / 1000);
    // The window is at least the receive timeout in whole seconds and at least 1 s. receiveMs
    // 30000 with a 10 s window gives 30 s; receiveMs 500 with a 0 s window gives 1 s.
    m_stall.window = std::max({m_stall.window, receive, std::chrono::seconds(1)});
    m_stall.bytes = std::max(1L, m_stall.bytes);
    GlobalInit();
    // Either handle may be null if libcurl cannot make it. Request then returns an error instead
    // of using the null handle.
    m_impl->handle = curl_easy_init();
    m_impl->multi = curl_multi_init();
}

CurlTransport::~CurlTransport()
{
    if (m_impl->headers)
        curl_slist_free_all(m_impl->headers);
    if (m_impl->multi)
        curl_multi_cleanup(m_impl->multi);
    if (m_impl->handle)
        curl_easy_cleanup(m_impl->handle);
}

std::string CurlTransport::Address() const { return m_host + ":" + m_port; }

HttpResponse CurlTransport::Request(std::string_view method, std::string_view target, std::string_view body,
                                    std::string_view contentType)
{
    HttpResponse response;
    CURL* h = m_impl->handle;
    if (!h || !m_impl->multi) {
        response.error = "не удалось подготовить соединение";
        return response;
    }
    // A token that is already cancelled ends the exchange before anything is sent.
    const CancelToken* cancel = CurrentCancelToken();
    if (cancel && cancel->Cancelled()) {
        response.error = CancelledExchangeCause;
        return response;
    }
    // The header list lives across calls because libcurl keeps only the pointer to it. It is
    // rebuilt only when the content type changes.
    if (!m_impl->headers || m_impl->contentType != contentType) {
        if (m_impl->headers)
            curl_slist_free_all(m_impl->headers);
        m_impl->headers = nullptr;
        m_impl->contentType = contentType;
        const std::string type = "Content-Type: " + std::string(contentType);
        // An empty "Expect:" keeps libcurl from adding "Expect: 100-continue" before a body.
        for (const char* line :
             {"Accept: */*", "Keep-Alive: 20000", "Connection: Keep-Alive", type.c_str(), "Expect:"})
            m_impl->headers = curl_slist_append(m_impl->headers, line);
    }

    std::string host = m_host;
    // An IPv6 literal needs brackets in a URL: ::1 becomes [::1].
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    const std::string url = (m_security.tls ? "https://" : "http://") + host + ":" + m_port +
                            std::string(target);
    const std::string verb(method);

    Exchange exchange{&response};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/5.0 (Linux; mORMot 1.18 THttpClientSocket)");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_impl->headers);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // POST combined with a custom verb lets every method, GET included, carry the body with its
    // length.
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_timeouts.connectMs);
    // The stall limit: libcurl fails the transfer when its speed stays below
    // bytes / window per second for the whole window.
    const long window = static_cast<long>(m_stall.window.count());
    // With the default 1024 bytes and a 60 s window, the limit is 1024 / 60 = 17 bytes per second,
    // sustained for 60 s.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, m_stall.bytes / window));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, window);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    const long write = IsWriteMethod(method) ? 1L : 0L;
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, write);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, write);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, ""); // every codec this libcurl decodes
    ApplyTransportSecurity(h, m_security);
    // libcurl writes its detail text into this buffer during the transfer, and the security check
    // below reads it.
    char detail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    // A thread whose work may be cancelled ends its transfer as soon as it is.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, cancel ? 0L : 1L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, cancel ? OnProgress : nullptr);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, cancel);

    const CURLcode code = Perform(m_impl->multi, h);
    // The options that point at this call's locals are cleared, so the reused handle keeps no
    // dangling pointer after the call returns.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    // A failed security check takes precedence over every other outcome. The response then carries
    // only `untrusted` and the error.
    if (const auto untrusted = UntrustedCause(h, code, detail, m_security, m_host)) {
        response = HttpResponse{};
        response.untrusted = true;
        response.error = *untrusted;
        return response;
    }
    if (code != CURLE_OK) {
        // A connection counts as made when there is a connect time or bytes were sent. So a
        // timeout on a reused connection is not reported as a failure to connect.
        curl_off_t connectedAfter = 0;
        curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectedAfter);
        long sentBytes = 0; // a reused connection has no connect time: what went out tells
        curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &sentBytes);
        response.status = 0;
        response.requestSent = sentBytes > 0;
        response.error = NoAnswerCause(code, connectedAfter > 0 || sentBytes > 0, m_stall, m_timeouts);
        response.undecodable = code == CURLE_BAD_CONTENT_ENCODING;
        // A partial body from the failed transfer is not returned.
        response.body.clear();
        return response;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    // Over TLS, a 3xx answer is checked for a redirect to plain HTTP. Over plain HTTP,
    // HttpsOnlyCause judges the answer from its status and body.
    const auto refused = m_security.tls
                             ? (status / 100 == 3 ? PlainRedirectCause(response.location) : std::nullopt)
                             : HttpsOnlyCause(response.status, response.body);
    if (refused) {
        response = HttpResponse{};
        response.untrusted = true;
        response.error = *refused;
        return response;
    }
    // Keeps AnswerPadding spare bytes after the body, even when OnBody never ran because the
    // answer was empty.
    if (response.body.capacity() < response.body.size() + AnswerPadding)
        response.body.reserve(response.body.size() + AnswerPadding);
    return response;
}
