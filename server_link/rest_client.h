#pragma once
// The REST client of the framework as this client uses it (the framework's
// TSQLHttpClientWinHTTP): time-stamp synchronisation, the two-step login, signed
// URLs, the keep-alive, queries, record loading, add, update, delete, method calls
// and the batch. Every public operation is serialised by one lock, so the
// keep-alive thread, the GUI thread and a report's worker never overlap. A
// cancelled work (server_link/cancel_token.h) that waits for the lock ends the
// keep-alive's exchange in its way, then fails at once. No operation retries and
// none throws: failure is the result (nullptr, false, 0), and LastFailure() says
// why. A write (any method but GET) that went out without a readable answer (no
// answer, an answer of no REST server such as an HTML page) fails with
// ServerFailure::outcomeUnknown: the server may have stored it.
//
// A lost session: when the server answers a signed request with the 403 of an
// unknown or expired session, the client drops the session (without the logout
// call, which the server would refuse), stops the keep-alive, and fails every
// later request at once with the same reason, without sending it, until SetUser
// opens a new session or SessionClose is called.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "records/model.h"
#include "records/record.h"
#include "server_link/cancel_token.h"
#include "server_link/http_client.h"
#include "server_link/inline_params.h"
#include "server_link/server_failure.h"
#include "server_link/session_auth.h"
#include "server_link/sql_table.h"

class TSQLHttpClient;

// Collects adds and updates of one table and sends them in one request with an
// automatic transaction every `autoTransactionRows` rows.
class TSQLRestBatch {
public:
    TSQLRestBatch(std::string_view table, int autoTransactionRows);

    // Adds an insertion (with the record's data: every simple field, Created and
    // Modified set from the server time by the client at add time). Returns the
    // item's index.
    int Add(TSQLHttpClient& client, TSQLRecord& record, bool sendData = true);
    // Adds an update of the whole record (ID first).
    int Update(TSQLHttpClient& client, TSQLRecord& record);
    int Count() const { return m_count; }
    const std::string& Table() const { return m_table; }
    // The request body: {"Table":["automaticTransactionPerRow",n,"POST",{..},..]}.
    std::string Body() const;

private:
    std::string m_table;
    int m_autoTransactionRows = 0;
    int m_count = 0;
    std::string m_items;
};

class TSQLHttpClient {
public:
    // A client over libcurl to host:port, over TLS when `security` asks for it,
    // asking for compressed answers as `compression` chooses.
    TSQLHttpClient(const std::string& host, const std::string& port, TSQLModel& model,
                   HttpTimeouts timeouts = {}, HttpSecurity security = {},
                   CompressionMode compression = CompressionMode::Auto);
    // A client over any transport, clock and scheduler (tests).
    TSQLHttpClient(std::unique_ptr<HttpTransport> transport, TSQLModel& model, std::shared_ptr<Clock> clock,
                   std::unique_ptr<Scheduler> scheduler);
    // Closes an open session with the logout call.
    ~TSQLHttpClient();

    TSQLHttpClient(const TSQLHttpClient&) = delete;
    TSQLHttpClient& operator=(const TSQLHttpClient&) = delete;

    TSQLModel& Model() const { return m_model; }

    // GET root/Timestamp; true for status 200 with a body. Keeps the offset to the
    // server's clock. Done lazily before the first request of the client too.
    bool ServerTimestampSynchronize();
    // The server's current time as the client knows it (packed date-time).
    TTimeLog ServerTimestamp();

    // The two-step login (closing an open session first); true when a session opened.
    bool SetUser(const std::string& userName, const std::string& password);
    // The logout call for an open session; the local session is cleared in any case.
    void SessionClose();
    bool HasSession() const;
    std::uint32_t SessionID() const;
    std::string SessionUser() const;   // the logon name the server gave
    int SessionTimeoutMinutes() const; // as the server gave it (60 when none)

    // GET root with the SQL as the body; nullptr unless status 200 and a table.
    std::unique_ptr<TSQLTable> ExecuteList(const std::string& sql);
    // POST root with the SQL as the body; true on 200 or 204.
    bool Execute(const std::string& sql);

    // GET root/Table/ID: fills the record; on failure ID 0 and empty fields.
    bool Retrieve(std::int64_t id, TSQLRecord& record);
    // The first row of "SELECT ID,<simple fields> FROM Table WHERE <where> LIMIT 1";
    // `where` already holds its values as inline markers. No row or a failure
    // leaves ID 0 (the fields are cleared) and gives false.
    bool Retrieve(const std::string& where, TSQLRecord& record);
    // The same with the "?" marks of `where` replaced by the values (FormatUTF8).
    bool Retrieve(std::string_view where, std::initializer_list<SqlParam> values, TSQLRecord& record);

    // POST root/Table with the record's JSON (Created and Modified set first); the
    // new ID from the Location header of a 201 answer (also set into the record),
    // 0 on any failure. Without data an empty object is sent.
    std::int64_t Add(TSQLRecord& record, bool sendData = true);
    // PUT root/Table/ID (Modified set first); false without a request for ID 0.
    // `only` limits the fields sent (TModTime fields always go along).
    bool Update(TSQLRecord& record, const FieldMask* only = nullptr);
    // DELETE root/Table/ID; true on 200 or 204.
    bool Delete(std::string_view table, std::int64_t id);

    // `method` (GET, POST, PUT, DELETE) on root/Table/ID/name (or root/Table/name
    // for ID 0, root/name for no table). The HTTP status; 0 when no answer came, or
    // when the success answer of a write is a page of no REST server (LastFailure).
    int CallBack(std::string_view method, std::string_view name, std::int64_t id, std::string_view table,
                 std::string* answer = nullptr, std::string_view body = {});

    // PUT root/Table/Batch; true on status 200. The per-item results (IDs for adds,
    // 200 or 304 for updates) go to `results` when given. An empty batch is sent too.
    bool BatchSend(const TSQLRestBatch& batch, std::vector<std::int64_t>* results = nullptr);

    // The keep-alive call POST root/CacheFlush/_ping_ (what the timer sends). Its
    // answer is not looked at, and it leaves LastFailure() as it was, except that
    // a lost session is noticed here too.
    void KeepAlive();

    // The HTTP status of the last exchange (0 when no answer came).
    int LastErrorCode() const;
    // The last failed exchange's answer body, or the cause when no answer came;
    // empty after a success.
    std::string LastErrorMessage() const;
    // How the last operation of this client ended: Failed() is false after a
    // success, also one that found nothing (an empty table, a record not found).
    // Read it on the thread that made the call, right after it.
    ServerFailure LastFailure() const;
    // The server no longer knows the session this client had (see above).
    bool SessionEnded() const;

private:
    class ExchangeGuard;
    void RecordOutcome(const HttpResponse& response, bool signedRequest, bool write = false);
    void RecordBadAnswer(std::string cause);
    bool WriteConfirmed(const HttpResponse& response);
    void RecordUnconfirmedWrite(const HttpResponse& response);
    HttpResponse Call(std::string_view method, std::string url, std::string_view body,
                      std::string_view contentType = "application/json; charset=UTF-8");
    bool EnsureTimestamp();
    bool SynchronizeLocked();
    void SessionCloseLocked();
    std::int64_t AddLocked(TSQLRecord& record, bool sendData);
    std::unique_ptr<TSQLTable> ExecuteListLocked(const std::string& sql);
    TTimeLog ServerTimestampLocked();
    std::uint32_t NextTick();

    TSQLModel& m_model;
    std::unique_ptr<HttpTransport> m_transport;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<Scheduler> m_scheduler;
    mutable std::recursive_mutex m_lock;
    CancelToken m_pingCancel; // ends the keep-alive's exchange that holds the lock from a cancelled work

    double m_timeOffset = 0; // server minus local UTC, days; 0 = not synchronised
    std::uint32_t m_sessionId = 0;
    std::uint32_t m_privateKey = 0;
    std::uint32_t m_lastTick = 0;
    std::string m_sessionUser;
    int m_sessionTimeout = 60;
    int m_lastErrorCode = 0;
    std::string m_lastErrorMessage;
    ServerFailure m_failure;      // how the last exchange ended
    bool m_sessionLost = false;   // the server refused the session as unknown
    ServerFailure m_sessionEnd;   // ... with this answer
    bool m_stopKeepAlive = false; // the keep-alive of the lost session still runs
    int m_lockDepth = 0;          // ExchangeGuards held by the locking thread
};

// A record walking the rows of a result table: the columns are mapped once to the
// record's fields by name (ignoring case; ID or RowID to the ID); each FillOne copies
// the next row into the record.
class TSQLRecordFill {
public:
    // Walks `table` (not owned; may be null: then FillOne is false at once).
    TSQLRecordFill(TSQLRecord& record, const TSQLTable* table);
    // Walks and owns `table`.
    TSQLRecordFill(TSQLRecord& record, std::unique_ptr<TSQLTable> table);

    bool FillOne();
    void FillRewind() { m_row = 0; }
    const TSQLTable* Table() const { return m_table; }
    // The fields that have a column in the table (for an Update after FillOne).
    const FieldMask& Mapped() const { return m_mapped; }

private:
    void Map();
    TSQLRecord& m_record;
    std::unique_ptr<TSQLTable> m_owned;
    const TSQLTable* m_table = nullptr;
    std::vector<int> m_columns; // field index per column, -1 unmapped, -2 the ID
    FieldMask m_mapped;
    int m_row = 0;
};

// "SELECT <fields> FROM <table>[ WHERE <where>]": `fields` empty means ID and the
// simple fields; a `where` beginning with ORDER BY, GROUP BY, LIMIT, OFFSET, LEFT,
// RIGHT, INNER, OUTER or JOIN follows after a single blank instead.
std::string SelectSql(const TSQLRecord& record, std::string_view fields, std::string_view where);

// A new record of type R prepared to walk the answer to its SELECT.
template <class R> struct TFilledRecord {
    std::unique_ptr<R> Record;
    std::unique_ptr<TSQLRecordFill> Fill;
    bool FillOne() { return Fill->FillOne(); }
};

template <class R>
TFilledRecord<R> CreateAndFillPrepare(TSQLHttpClient& client, std::string_view fields, std::string_view where)
{
    TFilledRecord<R> result;
    result.Record = std::make_unique<R>();
    result.Fill = std::make_unique<TSQLRecordFill>(
        *result.Record, client.ExecuteList(SelectSql(*result.Record, fields, where)));
    return result;
}
