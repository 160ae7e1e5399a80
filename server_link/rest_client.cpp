/*
 * Talks to the REST server over an HttpTransport and builds the SQL and JSON it sends. Server
 * operations hold an ExchangeGuard on the client's recursive lock and go through Call. Call
 * refuses after a lost session, synchronises the server-time offset on first use, signs the URL
 * while a session is open and hands the answer to RecordOutcome, whose failure state the getters
 * read. Writes are then checked by WriteConfirmed or by AddLocked's Location check, and the
 * keep-alive timer pings through the same Call and puts back the failure state it found.
 * TSQLRestBatch assembles a body for BatchSend, and TSQLRecordFill copies ExecuteList rows into a
 * record.
 */
#include "server_link/rest_client.h"

#include "records/ascii_text.h"

#include <simdjson.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

// Case-insensitive prefix match that also needs a word boundary after the prefix: "LIMIT 10"
// starts with "LIMIT", but "LIMITS" does not, because 'S' is a letter. An exact match counts.
bool StartsWithWord(std::string_view text, std::string_view word)
{
    if (text.size() < word.size() || !SameTextAscii(text.substr(0, word.size()), word))
        return false;
    if (text.size() == word.size())
        return true;
    const char next = text[word.size()];
    return !((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') || (next >= '0' && next <= '9') ||
             next == '_');
}

// The members of the login answers the client reads.
struct AuthAnswer {
    // True only when the whole body was walked as a JSON object; members read before a parse error
    // are kept, but ok stays false.
    bool ok = false;
    std::string result;
    std::string logonName;
    std::int64_t timeout = 0;
    // Set by the mere presence of an "algo" member, whatever its value.
    bool hasAlgo = false;
};

// Calls onMember(key, value) for each member of the JSON object in body, in
// order, until it returns false. Throws when body is no JSON object.
template <typename OnMember> void ForEachMember(const std::string& body, OnMember&& onMember)
{
    // simdjson's on-demand parser needs padded input, so the body is copied into a padded string.
    // Each .value() throws a simdjson_error on a type or syntax error, and callers catch it as
    // std::exception.
    simdjson::padded_string json(body);
    simdjson::ondemand::parser parser;
    auto doc = parser.iterate(json).value();
    auto object = doc.get_object().value();
    for (auto field : object) {
        const std::string_view key = field.unescaped_key().value();
        // Stopping here leaves the rest of the object unread, so an error after the wanted member
        // does not throw.
        if (!onMember(key, field.value().value()))
            return;
    }
}

AuthAnswer ReadAuthAnswer(const std::string& body)
{
    AuthAnswer answer;
    try {
        ForEachMember(body, [&answer](std::string_view key, simdjson::ondemand::value value) {
            if (key == "result") {
                // A non-string result is kept as its raw JSON text, so a numeric result still
                // reaches the caller as text.
                if (value.type().value() == simdjson::ondemand::json_type::string)
                    answer.result = std::string(value.get_string().value());
                else
                    answer.result = std::string(simdjson::to_json_string(value).value());
            } else if (key == "logonname") {
                std::string_view name;
                // get returns an error code that is zero on success, so a non-string logonname is
                // ignored rather than thrown.
                if (!value.get_string().get(name))
                    answer.logonName = std::string(name);
            } else if (key == "timeout") {
                // minutes; a fractional or text value is taken as well as it reads
                double minutes = 0;
                // A quoted number is tried first, and a plain number only when that fails. For
                // example, 30.2 becomes 31 minutes, and 0 or a negative value gives 0 (SetUser
                // then uses 60). 1e12 is cut to INT_MAX. A value that reads neither way leaves
                // timeout at 0.
                if (!value.get_double_in_string().get(minutes) || !value.get_double().get(minutes)) {
                    // beyond the range of the session's timeout: the longest one
                    constexpr double longest = std::numeric_limits<int>::max();
                    answer.timeout = minutes >= longest ? static_cast<std::int64_t>(longest)
                                     : minutes > 0      ? static_cast<std::int64_t>(std::ceil(minutes))
                                                        : 0;
                }
            } else if (key == "algo") {
                answer.hasAlgo = true;
            }
            return true;
        });
        // Reached only when the whole object was walked without a throw.
        answer.ok = true;
    } catch (const std::exception&) {
        answer.ok = false;
    }
    return answer;
}

// Takes the trailing run of digits after dropping trailing blanks and CR; a '-' just before the
// digits makes the ID negative. For example, "/root/Doc/42\r" gives 42 and "/root/Doc/" gives 0. A
// digit run beyond int64 also gives 0, because from_chars reports it as out of range.
std::int64_t IdFromLocation(std::string_view location)
{
    while (!location.empty() && (location.back() == ' ' || location.back() == '\r'))
        location.remove_suffix(1);
    std::size_t start = location.size();
    while (start > 0 && location[start - 1] >= '0' && location[start - 1] <= '9')
        --start;
    if (start == location.size())
        return 0;
    const bool negative = start > 0 && location[start - 1] == '-';
    std::int64_t id = 0;
    const auto r = std::from_chars(location.data() + start, location.data() + location.size(), id);
    if (r.ec != std::errc())
        return 0;
    return negative ? -id : id;
}

// 201 is not included; callers that accept a 201 test for it separately.
bool Success(int status) { return status == 200 || status == 204; }

// An answer whose page no REST server sends (a proxy's or a portal's HTML page).
bool ForeignAnswer(const HttpResponse& response)
{
    // The prefix test ignores case, so "text/html; charset=utf-8" matches. On a type shorter than
    // 9 bytes, substr just gives the whole type.
    return SameTextAscii(std::string_view(response.contentType).substr(0, 9), "text/html");
}

// How a write's answer that confirms nothing looks: its size and type.
std::string UnconfirmedWrite(const HttpResponse& response)
{
    // For example, a 200 with a 1234-byte text/html body gives "ответ 200 (1234 байт, text/html)
    // не подтверждает запись". An empty type is written as "без типа".
    return "ответ " + std::to_string(response.status) + " (" + std::to_string(response.body.size()) +
           " байт, " + (response.contentType.empty() ? std::string("без типа") : response.contentType) +
           ") не подтверждает запись";
}

// The standard reason phrase of an error status without a text of its own.
std::string ReasonPhrase(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Any other status gives an empty text, so the failure message can be empty.
    default: return {};
    }
}

// The message of an error answer: its "errorText", the raw "error" object of an
// exception, a short body that is no JSON as it stands, or the reason phrase.
std::string ErrorTextOf(const std::string& body, int status)
{
    // A non-JSON body longer than this is not used as the message.
    constexpr std::size_t LongestPlainBody = 500;
    try {
        std::optional<std::string> text;
        // The first errorText or error member wins and stops the walk. A non-string errorText
        // throws in get_string and lands in the catch, where the whole body is then judged as
        // plain text.
        ForEachMember(body, [&text](std::string_view key, simdjson::ondemand::value value) {
            if (key == "errorText")
                text = std::string(value.get_string().value());
            else if (key == "error")
                text = std::string(simdjson::to_json_string(value).value());
            return !text;
        });
        // A JSON object with neither member falls through to the reason phrase, never to its raw
        // body.
        if (text)
            return *text;
    } catch (const std::exception&) {
        std::string_view text = body;
        // Bytes up to and including the space, control characters among them, are trimmed from
        // both ends. UTF-8 lead and continuation bytes stay, because the comparison is unsigned.
        while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
            text.remove_suffix(1);
        while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
            text.remove_prefix(1);
        // For example, a 2 KB HTML page with status 503 exceeds the limit and yields "Service
        // Unavailable", while a body of "Forbidden\n" yields "Forbidden".
        if (!text.empty() && text.size() <= LongestPlainBody)
            return std::string(text);
    }
    return ReasonPhrase(status);
}

// The framework answers a request signed for a session it does not know (restarted,
// expired, never opened) with 403 and an "Authentication Failed" text; a refused
// write is a plain 403 "Forbidden" and leaves the session alive.
bool RefusesTheSession(int status, std::string_view errorText)
{
    // This is a substring test, so any errorText that contains the phrase counts. RecordOutcome
    // asks it only for signed requests, so a refused login never ends a session.
    return status == 403 && errorText.find("Authentication Failed") != std::string_view::npos;
}

} // namespace

// Holds the client's lock for one public operation. When the operation found the
// session lost, the keep-alive is stopped after the lock is let go: the timer
// thread may be waiting for the lock to send its ping. A thread whose work is
// cancelled while it waits ends the keep-alive's exchange that holds the lock
// (a ping to a server that stalls would hold it for the whole stall limit); its
// own exchange then fails at once as cancelled.
class TSQLHttpClient::ExchangeGuard {
public:
    explicit ExchangeGuard(TSQLHttpClient& client) : m_client(client)
    {
        // Without a cancel token on this thread, the wait is a plain blocking lock.
        if (const CancelToken* cancel = CurrentCancelToken()) {
            // polled rather than a timed wait, which ThreadSanitizer cannot follow
            while (!m_client.m_lock.try_lock()) {
                // Each poll after cancellation cancels the ping again. KeepAlive resets
                // m_pingCancel when it starts, so a ping that took the lock in the meantime is
                // still ended within the next 10 ms.
                if (cancel->Cancelled())
                    m_client.m_pingCancel.Cancel();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else {
            m_client.m_lock.lock();
        }
        // The depth is counted only once the lock is held, so it counts this thread's nesting. The
        // recursive mutex lets a guarded operation be entered again on the same thread, and the
        // depth lets only the outermost guard act.
        ++m_client.m_lockDepth;
    }
    ~ExchangeGuard()
    {
        // Only the outermost guard stops the keep-alive, and std::exchange clears the flag so one
        // lost session stops it once. Both values are read before the unlock, because m_lock
        // guards them.
        const bool stop = --m_client.m_lockDepth == 0 && std::exchange(m_client.m_stopKeepAlive, false);
        m_client.m_lock.unlock();
        if (stop)
            m_client.m_scheduler->Stop();
    }
    ExchangeGuard(const ExchangeGuard&) = delete;
    ExchangeGuard& operator=(const ExchangeGuard&) = delete;

private:
    TSQLHttpClient& m_client;
};

// ---------------------------------------------------------------------------
// Batch

TSQLRestBatch::TSQLRestBatch(std::string_view table, int autoTransactionRows)
    : m_table(table), m_autoTransactionRows(autoTransactionRows)
{
}

int TSQLRestBatch::Add(TSQLHttpClient& client, TSQLRecord& record, bool sendData)
{
    // The server time comes through the client, which locks the client and may synchronise the
    // time first.
    record.SetTimeFields(client.ServerTimestamp(), true);
    // Each item is the method text followed by the record's JSON, joined to earlier items by a
    // comma. The index returned is the count before this item, so the first item is 0.
    if (!m_items.empty())
        m_items.push_back(',');
    m_items.append("\"POST\",");
    m_items.append(sendData ? RecordToJson(record, JsonPurpose::Add) : std::string("{}"));
    return m_count++;
}

int TSQLRestBatch::Update(TSQLHttpClient& client, TSQLRecord& record)
{
    record.SetTimeFields(client.ServerTimestamp(), false);
    std::string json = RecordToJson(record, JsonPurpose::Update);
    std::string item = "{\"RowID\":" + std::to_string(record.ID);
    // The record's JSON object is spliced in after RowID by dropping its opening brace. For
    // example, ID 5 with {"Name":"a"} gives {"RowID":5,"Name":"a"}, and an empty {} (size 2) gives
    // {"RowID":5} with no comma.
    if (json.size() > 2)
        item.push_back(',');
    item.append(json, 1, std::string::npos);
    if (!m_items.empty())
        m_items.push_back(',');
    m_items.append("\"PUT\",");
    m_items.append(item);
    return m_count++;
}

std::string TSQLRestBatch::Body() const
{
    std::string body = "{\"" + m_table + "\":[";
    bool first = true;
    // For table Doc with 100 rows and one add, the body is
    // {"Doc":["automaticTransactionPerRow",100,"POST",{...}]}. A zero or negative row count drops
    // the prefix, and an empty batch still gives {"Doc":[]}.
    if (m_autoTransactionRows > 0) {
        body.append("\"automaticTransactionPerRow\",");
        body.append(std::to_string(m_autoTransactionRows));
        first = false;
    }
    if (!m_items.empty()) {
        if (!first)
            body.push_back(',');
        body.append(m_items);
    }
    body.append("]}");
    return body;
}

// ---------------------------------------------------------------------------
// Client

TSQLHttpClient::TSQLHttpClient(const std::string& host, const std::string& port, TSQLModel& model,
                               HttpTimeouts timeouts, HttpSecurity security, CompressionMode compression)
    : TSQLHttpClient(std::make_unique<CurlTransport>(host, port, timeouts, HttpStallLimit{},
                                                     std::move(security), compression),
                     model, std::make_shared<SystemClock>(), std::make_unique<ThreadScheduler>())
{
}

// Transport and scheduler are owned and the clock is shared; the model is held by reference, so it
// must outlive the client.
TSQLHttpClient::TSQLHttpClient(std::unique_ptr<HttpTransport> transport, TSQLModel& model,
                               std::shared_ptr<Clock> clock, std::unique_ptr<Scheduler> scheduler)
    : m_model(model), m_transport(std::move(transport)), m_clock(std::move(clock)),
      m_scheduler(std::move(scheduler))
{
}

TSQLHttpClient::~TSQLHttpClient()
{
    // Exceptions are swallowed because one escaping a destructor would terminate the program.
    try {
        SessionClose();
    } catch (...) {
    }
}

std::uint32_t TSQLHttpClient::NextTick()
{
    // The millisecond tick is divided by 256 and cut to 32 bits for signing; for example, 512000
    // ms gives 2000. The clamp keeps the signed ticks non-decreasing across calls, since
    // m_lastTick is only ever raised here.
    auto tick = static_cast<std::uint32_t>(m_clock->TickMs() >> 8);
    if (tick < m_lastTick)
        tick = m_lastTick; // never backwards within a session
    m_lastTick = tick;
    return tick;
}

HttpResponse TSQLHttpClient::Call(std::string_view method, std::string url, std::string_view body,
                                  std::string_view contentType)
{
    // Nothing is sent: the caller gets the ending status with an empty body, and each refused call
    // reports the same failure again.
    if (m_sessionLost) {
        // the failure that ended the session stands for every later request
        m_failure = m_sessionEnd;
        m_lastErrorCode = m_sessionEnd.status;
        m_lastErrorMessage = m_sessionEnd.message;
        HttpResponse refused;
        refused.status = m_sessionEnd.status;
        return refused;
    }
    // The time sync is itself a request, so it runs first, and when it fails its recorded failure
    // stands. The status is then 0, and only a network or trust failure passes its message on as
    // the response's error.
    if (!EnsureTimestamp()) {
        HttpResponse failed;
        failed.status = 0;
        failed.error = m_failure.kind == ServerFailure::Kind::NoAnswer ||
                               m_failure.kind == ServerFailure::Kind::Untrusted
                           ? m_failure.message
                           : std::string();
        failed.untrusted = m_failure.kind == ServerFailure::Kind::Untrusted;
        return failed;
    }
    // Whether the request is signed is kept for RecordOutcome, which ends the session only when a
    // signed request is refused.
    const bool signedRequest = m_sessionId != 0;
    if (signedRequest)
        url = SignUrl(url, m_sessionId, m_privateKey, NextTick());
    HttpResponse response;
    try {
        // A transport that throws is turned into a status-0 answer carrying the exception text, so
        // the throw does not leave Call.
        response = m_transport->Request(method, "/" + url, body, contentType);
    } catch (const std::exception& e) {
        response = HttpResponse{};
        response.error = e.what();
    }
    // The method decides whether an unanswered request counts as a write of unknown outcome.
    RecordOutcome(response, signedRequest, IsWriteMethod(method));
    return response;
}

void TSQLHttpClient::RecordOutcome(const HttpResponse& response, bool signedRequest, bool write)
{
    // The failure state is rebuilt on every answer, so a success clears the earlier failure.
    m_lastErrorCode = response.status;
    m_lastErrorMessage = response.status == 0 ? response.error : std::string();
    m_failure = ServerFailure{};
    m_failure.address = m_transport->Address();
    m_failure.status = response.status;
    if (response.status == 0) {
        m_failure.kind = response.untrusted     ? ServerFailure::Kind::Untrusted
                         : response.undecodable ? ServerFailure::Kind::BadAnswer
                                                : ServerFailure::Kind::NoAnswer;
        m_failure.message = response.error;
        // Only a write whose request actually went out may have been stored by the server.
        m_failure.outcomeUnknown = write && response.requestSent;
        return;
    }
    // Any other status is recorded as an error answer, including 3xx and any 2xx other than these
    // (such as 202).
    if (Success(response.status) || response.status == 201)
        return;
    m_lastErrorMessage = response.body;
    m_failure.kind = ServerFailure::Kind::ErrorAnswer;
    m_failure.message = ErrorTextOf(response.body, response.status);
    if (signedRequest && RefusesTheSession(response.status, m_failure.message)) {
        // The session is dropped locally without a logout call. m_stopKeepAlive makes the
        // outermost ExchangeGuard stop the timer after unlocking, and m_sessionEnd is what Call
        // replays for every later request.
        m_failure.kind = ServerFailure::Kind::SessionEnded;
        m_sessionEnd = m_failure;
        m_sessionLost = true;
        m_stopKeepAlive = true;
        m_sessionId = 0;
        m_privateKey = 0;
        m_sessionUser.clear();
        m_sessionTimeout = 60;
    }
}

void TSQLHttpClient::RecordBadAnswer(std::string cause)
{
    // Keeps the address and status that RecordOutcome set, turning an answer that looked
    // successful into a failure.
    m_failure.kind = ServerFailure::Kind::BadAnswer;
    m_failure.message = std::move(cause);
    m_lastErrorMessage = m_failure.message;
}

// A write's answer of status 200 or 204 from the REST server; any other answer
// has been recorded as the failure.
bool TSQLHttpClient::WriteConfirmed(const HttpResponse& response)
{
    // 201 is refused here too and recorded as unconfirmed; only AddLocked reads a 201 with its
    // Location. For example, a 200 with text/html fails as unconfirmed, while a 204 with no type
    // succeeds.
    if (!Success(response.status) && response.status != 201)
        return false;
    if (Success(response.status) && !ForeignAnswer(response))
        return true;
    RecordUnconfirmedWrite(response);
    return false;
}

// A success status to a write that confirms nothing (a page of no REST server, an
// add without the new record's address): the server may or may not have stored it.
void TSQLHttpClient::RecordUnconfirmedWrite(const HttpResponse& response)
{
    RecordBadAnswer(UnconfirmedWrite(response));
    m_failure.outcomeUnknown = true;
}

bool TSQLHttpClient::EnsureTimestamp()
{
    // 0 means never synchronised. SynchronizeLocked stores 1e-6 for a zero result so a completed
    // sync is not repeated, while a failed sync is retried on the next request.
    if (m_timeOffset != 0)
        return true;
    return SynchronizeLocked();
}

bool TSQLHttpClient::SynchronizeLocked()
{
    std::string url = m_model.Root() + "/Timestamp";
    const bool signedRequest = m_sessionId != 0;
    if (signedRequest)
        url = SignUrl(url, m_sessionId, m_privateKey, NextTick());
    HttpResponse response;
    try {
        response = m_transport->Request("GET", "/" + url, {});
    } catch (const std::exception& e) {
        response = HttpResponse{};
        response.error = e.what();
    }
    RecordOutcome(response, signedRequest);
    // A 200 with no body is a failure; any non-200 status was already recorded by RecordOutcome.
    if (response.status == 200 && response.body.empty())
        RecordBadAnswer("пустой ответ на запрос времени сервера");
    if (response.status != 200 || response.body.empty())
        return false;
    std::int64_t packed = 0;
    // from_chars reads a leading number and ignores whatever follows. An unreadable body or a zero
    // date still counts as synchronised, with no offset. The offset is in days, so a server two
    // hours ahead gives about 0.0833.
    const auto r = std::from_chars(response.body.data(), response.body.data() + response.body.size(), packed);
    double offset = 0;
    if (r.ec == std::errc()) {
        const TDateTime server = TimeLogToDateTime(packed);
        if (server != 0)
            offset = server - m_clock->NowUtc();
    }
    m_timeOffset = offset == 0 ? 1e-6 : offset;
    return true;
}

bool TSQLHttpClient::ServerTimestampSynchronize()
{
    ExchangeGuard guard(*this);
    return SynchronizeLocked();
}

TTimeLog TSQLHttpClient::ServerTimestampLocked()
{
    EnsureTimestamp();
    // The 1e-6 marker stands for a zero offset. After a failed sync the offset is 0, so the local
    // UTC time is used.
    return DateTimeToTimeLog(m_clock->NowUtc() + (m_timeOffset == 1e-6 ? 0 : m_timeOffset));
}

TTimeLog TSQLHttpClient::ServerTimestamp()
{
    ExchangeGuard guard(*this);
    return ServerTimestampLocked();
}

bool TSQLHttpClient::SetUser(const std::string& userName, const std::string& password)
{
    m_scheduler->Stop(); // outside the lock: a keep-alive run may be waiting for it
    ExchangeGuard guard(*this);
    // Clearing the lost state first lets the logout and login requests pass through Call instead
    // of being refused.
    m_stopKeepAlive = false;
    m_sessionLost = false;
    SessionCloseLocked();

    const std::string hash = PasswordHashHexa(password);
    const std::string base = m_model.Root() + "/Auth?UserName=" + UrlEncode(userName);
    // Step one: the answer's result is the server nonce. Any failing step returns false and leaves
    // the client without a session.
    HttpResponse first = Call("GET", base, {});
    if (first.status != 200)
        return false;
    const AuthAnswer nonce = ReadAuthAnswer(first.body);
    if (!nonce.ok || nonce.result.empty())
        return false;

    const std::string clientNonce = NewClientNonce();
    const std::string proof = LoginProof(m_model.Root(), nonce.result, clientNonce, userName, hash);
    // Step two sends the proof built from the root, the server nonce, the client nonce, the user
    // name and the password hash.
    HttpResponse second = Call("GET", base + "&Password=" + proof + "&ClientNonce=" + clientNonce, {});
    if (second.status != 200)
        return false;
    const AuthAnswer session = ReadAuthAnswer(second.body);
    if (!session.ok || session.hasAlgo) // only the CRC-32 signature is spoken
        return false;
    // The session ID and the private key are both derived from the second result; an ID of 0 means
    // no session opened.
    const std::uint32_t id = SessionIdFromResult(session.result);
    if (id == 0)
        return false;

    m_sessionId = id;
    m_privateKey = SessionPrivateKey(session.result, hash);
    m_sessionUser = session.logonName.empty() ? userName : session.logonName;
    // A missing or non-positive timeout falls back to 60 minutes, and the keep-alive period is
    // derived from the timeout by KeepAlivePeriod.
    m_sessionTimeout = session.timeout > 0 ? static_cast<int>(session.timeout) : 60;
    m_scheduler->Start(
        std::chrono::duration_cast<std::chrono::milliseconds>(KeepAlivePeriod(m_sessionTimeout)),
        [this] { KeepAlive(); });
    return true;
}

void TSQLHttpClient::SessionCloseLocked()
{
    // With no session, including one already dropped as lost, there is no logout call.
    if (m_sessionId == 0)
        return;
    const std::string url = m_model.Root() + "/Auth?UserName=" + UrlEncode(m_sessionUser) +
                            "&Session=" + std::to_string(m_sessionId);
    Call("GET", url, {}); // the answer does not matter: the session ends here
    // a refusal of this call by a server that lost the session changes nothing
    m_sessionLost = false;
    m_stopKeepAlive = false;
    m_sessionId = 0;
    m_privateKey = 0;
    m_sessionUser.clear();
    m_sessionTimeout = 60;
}

void TSQLHttpClient::SessionClose()
{
    // Stopped before the guard is taken, for the same reason as in SetUser.
    m_scheduler->Stop();
    ExchangeGuard guard(*this);
    m_stopKeepAlive = false;
    m_sessionLost = false;
    SessionCloseLocked();
}

bool TSQLHttpClient::HasSession() const
{
    // The getters take the plain lock so a read is consistent across threads; m_lock is mutable so
    // const members can lock it.
    std::lock_guard guard(m_lock);
    return m_sessionId != 0;
}

std::uint32_t TSQLHttpClient::SessionID() const
{
    std::lock_guard guard(m_lock);
    return m_sessionId;
}

std::string TSQLHttpClient::SessionUser() const
{
    std::lock_guard guard(m_lock);
    return m_sessionUser;
}

int TSQLHttpClient::SessionTimeoutMinutes() const
{
    std::lock_guard guard(m_lock);
    return m_sessionTimeout;
}

void TSQLHttpClient::KeepAlive()
{
    // Runs on the timer thread: a plain lock, since this thread cannot stop itself;
    // the next operation of the GUI thread stops it when the session was lost.
    std::lock_guard guard(m_lock);
    // Once the session is gone, timer runs do nothing until the timer is stopped.
    if (m_sessionId == 0)
        return;
    // The ping runs under m_pingCancel, the token that a waiting ExchangeGuard cancels. Resetting
    // it first clears a cancel that was meant for an earlier ping.
    m_pingCancel.Reset();
    const CancelScope scope(m_pingCancel);
    // The last-error state is saved so the ping does not overwrite what the last operation on
    // another thread left; only a session loss found by the ping is kept.
    const int code = m_lastErrorCode;
    const std::string message = m_lastErrorMessage;
    const ServerFailure failure = m_failure;
    Call("POST", m_model.Root() + "/CacheFlush/_ping_", {}); // the answer is not looked at
    if (!m_sessionLost) {
        m_lastErrorCode = code;
        m_lastErrorMessage = message;
        m_failure = failure;
    }
}

std::unique_ptr<TSQLTable> TSQLHttpClient::ExecuteListLocked(const std::string& sql)
{
    // The SQL travels as the body of a GET to the root.
    HttpResponse response = Call("GET", m_model.Root(), sql);
    if (response.status != 200)
        return nullptr;
    if (response.body.empty()) {
        RecordBadAnswer("пустой ответ на запрос");
        return nullptr;
    }
    // The size is taken before the body is moved into the parser, so the message can report it.
    const std::size_t size = response.body.size();
    std::unique_ptr<TSQLTable> table = TSQLTable::Parse(std::move(response.body));
    if (!table)
        RecordBadAnswer("ответ (" + std::to_string(size) + " байт) не является таблицей результатов");
    return table;
}

std::unique_ptr<TSQLTable> TSQLHttpClient::ExecuteList(const std::string& sql)
{
    ExchangeGuard guard(*this);
    return ExecuteListLocked(sql);
}

bool TSQLHttpClient::Execute(const std::string& sql)
{
    ExchangeGuard guard(*this);
    return WriteConfirmed(Call("POST", m_model.Root(), sql));
}

bool TSQLHttpClient::Retrieve(std::int64_t id, TSQLRecord& record)
{
    ExchangeGuard guard(*this);
    // The record is cleared before the ID check, so an ID of 0 or below returns false with an
    // empty record and sends nothing.
    record.Clear();
    if (id <= 0)
        return false;
    HttpResponse response = Call(
        "GET", m_model.Root() + "/" + std::string(record.TableName()) + "/" + std::to_string(id), {});
    if (response.status != 200) {
        record.Clear();
        return false;
    }
    if (!RecordFromJson(record, response.body)) {
        RecordBadAnswer("ответ не является записью таблицы " + std::string(record.TableName()));
        record.Clear();
        return false;
    }
    // The server's JSON may lack the ID, so the requested ID is set.
    if (record.ID == 0)
        record.ID = id;
    return true;
}

bool TSQLHttpClient::Retrieve(const std::string& where, TSQLRecord& record)
{
    ExchangeGuard guard(*this);
    std::string sql = SelectSql(record, {}, where);
    std::string_view tail = sql;
    while (!tail.empty() && tail.back() == ' ')
        tail.remove_suffix(1);
    // LIMIT 1 is appended unless the query already ends with it, ignoring case and trailing
    // blanks. For example, where "ORDER BY Name" gives "SELECT ... FROM Doc ORDER BY Name LIMIT
    // 1".
    if (tail.size() < 7 || !SameTextAscii(tail.substr(tail.size() - 7), "LIMIT 1"))
        sql += " LIMIT 1";
    record.Clear();
    auto table = ExecuteListLocked(sql);
    if (!table || table->RowCount() < 1)
        return false;
    TSQLRecordFill fill(record, table.get());
    fill.FillOne();
    // A table without an ID or RowID column leaves ID 0, so the row is reported as not found.
    return record.ID != 0;
}

bool TSQLHttpClient::Retrieve(std::string_view where, std::initializer_list<SqlParam> values,
                              TSQLRecord& record)
{
    return Retrieve(FormatUTF8(where, values), record);
}

std::int64_t TSQLHttpClient::AddLocked(TSQLRecord& record, bool sendData)
{
    // Synchronised first so that Created and Modified come from the server's time.
    if (!EnsureTimestamp())
        return 0;
    record.SetTimeFields(ServerTimestampLocked(), true);
    const std::string body = sendData ? RecordToJson(record, JsonPurpose::Add) : std::string();
    HttpResponse response = Call("POST", m_model.Root() + "/" + std::string(record.TableName()), body);
    // Only a 201 whose Location ends in digits gives an ID.
    const std::int64_t id = response.status == 201 ? IdFromLocation(response.location) : 0;
    if (id == 0) {
        // an error status is recorded already; any other answer leaves the add unknown
        if (response.status >= 200 && response.status < 300)
            RecordUnconfirmedWrite(response);
        return 0;
    }
    record.ID = id;
    return id;
}

std::int64_t TSQLHttpClient::Add(TSQLRecord& record, bool sendData)
{
    ExchangeGuard guard(*this);
    return AddLocked(record, sendData);
}

bool TSQLHttpClient::Update(TSQLRecord& record, const FieldMask* only)
{
    ExchangeGuard guard(*this);
    // With no ID there is no request at all.
    if (record.ID == 0)
        return false;
    if (!EnsureTimestamp())
        return false;
    // false sets only the modification time, not the creation time.
    record.SetTimeFields(ServerTimestampLocked(), false);
    const std::string body = RecordToJson(record, JsonPurpose::Update, only);
    return WriteConfirmed(
        Call("PUT", m_model.Root() + "/" + std::string(record.TableName()) + "/" + std::to_string(record.ID),
             body));
}

bool TSQLHttpClient::Delete(std::string_view table, std::int64_t id)
{
    ExchangeGuard guard(*this);
    return WriteConfirmed(
        Call("DELETE", m_model.Root() + "/" + std::string(table) + "/" + std::to_string(id), {}));
}

int TSQLHttpClient::CallBack(std::string_view method, std::string_view name, std::int64_t id,
                             std::string_view table, std::string* answer, std::string_view body)
{
    ExchangeGuard guard(*this);
    std::string url = m_model.Root();
    // For example, table Doc, ID 5 and name Sign give root/Doc/5/Sign; ID 0 gives root/Doc/Sign;
    // with no table the result is root/Sign and the ID is ignored.
    if (!table.empty()) {
        url += "/";
        url += table;
        if (id != 0)
            url += "/" + std::to_string(id);
    }
    url += "/";
    url += name;
    HttpResponse response = Call(method, url, body);
    // Only a write answered 200 or 204 is checked. An HTML page turns the status to 0, while its
    // body still goes to answer.
    if (IsWriteMethod(method) && Success(response.status) && !WriteConfirmed(response))
        response.status = 0; // a page of no REST server answered the call
    if (answer)
        *answer = std::move(response.body);
    return response.status;
}

bool TSQLHttpClient::BatchSend(const TSQLRestBatch& batch, std::vector<std::int64_t>* results)
{
    ExchangeGuard guard(*this);
    HttpResponse response = Call("PUT", m_model.Root() + "/" + batch.Table() + "/Batch", batch.Body());
    // Only 200 is accepted, and an HTML page fails as unconfirmed.
    if (response.status != 200 || !WriteConfirmed(response))
        return false;
    if (results) {
        results->clear();
        const std::string& body = response.body;
        std::size_t at = body.find('[');
        if (at == std::string::npos)
            return true;
        // ["OK"] covers every item and is expanded to one 200 per batched item.
        if (body.compare(at, 6, "[\"OK\"]") == 0) {
            results->assign(static_cast<std::size_t>(batch.Count()), 200);
            return true;
        }
        ++at;
        // Numbers are read in order up to the first ']', and any other character is skipped one at
        // a time. For example, [12,13,200] gives 12, 13, 200. A body without '[' leaves results
        // empty and still returns true.
        while (at < body.size() && body[at] != ']') {
            std::int64_t value = 0;
            const auto r = std::from_chars(body.data() + at, body.data() + body.size(), value);
            if (r.ec != std::errc()) {
                ++at;
                continue;
            }
            results->push_back(value);
            at = static_cast<std::size_t>(r.ptr - body.data());
        }
    }
    return true;
}

ServerFailure TSQLHttpClient::LastFailure() const
{
    std::lock_guard guard(m_lock);
    return m_failure;
}

bool TSQLHttpClient::SessionEnded() const
{
    std::lock_guard guard(m_lock);
    return m_sessionLost;
}

int TSQLHttpClient::LastErrorCode() const
{
    std::lock_guard guard(m_lock);
    return m_lastErrorCode;
}

std::string TSQLHttpClient::LastErrorMessage() const
{
    std::lock_guard guard(m_lock);
    return m_lastErrorMessage;
}

// ---------------------------------------------------------------------------
// Walking a result table with a record

TSQLRecordFill::TSQLRecordFill(TSQLRecord& record, const TSQLTable* table) : m_record(record), m_table(table)
{
    Map();
}

// m_owned is declared before m_table, so it is set first and m_table can point at it. Reordering
// the members would make m_table read m_owned before it is set.
TSQLRecordFill::TSQLRecordFill(TSQLRecord& record, std::unique_ptr<TSQLTable> table)
    : m_record(record), m_owned(std::move(table)), m_table(m_owned.get())
{
    Map();
}

void TSQLRecordFill::Map()
{
    // The mapping is reset, so a null table gives no columns and FillOne fails at once.
    m_columns.clear();
    m_mapped.reset();
    if (!m_table)
        return;
    // Row 0 of the table holds the column names.
    for (int c = 0; c < m_table->FieldCount(); ++c) {
        const std::string_view name = m_table->Get(0, c);
        // ID and RowID columns, in any case, go to the record's ID and never to a field.
        if (SameTextAscii(name, "ID") || SameTextAscii(name, "RowID")) {
            m_columns.push_back(-2);
            continue;
        }
        const int index = m_record.FieldIndex(name);
        m_columns.push_back(index);
        // A negative index leaves the column unused. An index at or beyond MaxFields is still
        // filled but cannot be marked in the mask.
        if (index >= 0 && static_cast<std::size_t>(index) < MaxFields)
            m_mapped.set(static_cast<std::size_t>(index));
    }
}

bool TSQLRecordFill::FillOne()
{
    // m_row counts filled rows and data rows run 1..RowCount, so after the last row FillOne
    // returns false until FillRewind.
    if (!m_table || m_row >= m_table->RowCount())
        return false;
    ++m_row;
    // Fields without a column keep whatever the record held before.
    for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
        const int index = m_columns[static_cast<std::size_t>(c)];
        if (index == -2)
            m_record.ID = m_table->GetAsInteger(m_row, c);
        else if (index >= 0)
            m_record.SetFieldFromText(static_cast<std::size_t>(index), m_table->Get(m_row, c));
    }
    return true;
}

std::string SelectSql(const TSQLRecord& record, std::string_view fields, std::string_view where)
{
    std::string sql = "SELECT ";
    // Empty fields mean SimpleFieldsSelect's list for the record.
    if (fields.empty())
        sql += SimpleFieldsSelect(record);
    else
        sql += fields;
    sql += " FROM ";
    sql += record.TableName();
    std::string_view clause = where;
    // Leading blanks and tabs only affect the keyword test; where is appended as given.
    while (!clause.empty() && (clause.front() == ' ' || clause.front() == '\t'))
        clause.remove_prefix(1);
    if (!clause.empty()) {
        bool follows = false;
        for (std::string_view word :
             {"ORDER BY", "GROUP BY", "LIMIT", "OFFSET", "LEFT", "RIGHT", "INNER", "OUTER", "JOIN"})
            if (StartsWithWord(clause, word)) {
                follows = true;
                break;
            }
        // For example, "ORDER BY Name" gives "SELECT ... FROM Doc ORDER BY Name", and "Name='x'"
        // gives "SELECT ... FROM Doc WHERE Name='x'". A blank where adds nothing.
        sql += follows ? " " : " WHERE ";
        sql += where;
    }
    return sql;
}
