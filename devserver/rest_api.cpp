/*
 * Serves the REST interface over the Store. Handle splits the request target into path segments
 * and a query, and answers the open Timestamp and Auth calls directly. Every other route needs a
 * URL that the session registry accepts as signed before any database work is done. SQL in the
 * body goes to the root URL, Batch goes to the store's batch call, and table or table/ID paths go
 * to the record calls. Store answers become HTTP responses through one converter. Auth runs a
 * two-step nonce login and a signed logout, and SeedAccounts makes sure the default groups, users
 * and version option exist within one transaction.
 */
#include "devserver/rest_api.h"

#include "records/ascii_text.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>
#include <sqlite3.h>
#include <thread>

#include "records/date_time.h"

namespace devserver {
namespace {

// Splits on every '/' and keeps empty segments: "root/" gives {"root", ""} and "root//x" gives
// {"root", "", "x"}, so a trailing slash adds an empty segment. The views point into `path`, which
// must outlive them.
std::vector<std::string_view> SplitPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t e = path.find('/', pos);
        if (e == std::string_view::npos)
            e = path.size();
        parts.push_back(path.substr(pos, e - pos));
        pos = e + 1;
    }
    return parts;
}

// Accepts only 1 to 18 ASCII digits, which keeps the value below 10^18 so it cannot overflow
// int64. "42" gives 42 and "007" gives 7, while "0", "-1", "" and " 5" give nullopt.
std::optional<std::int64_t> ParseId(std::string_view s)
{
    if (s.empty() || s.size() > 18)
        return std::nullopt;
    std::int64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v > 0 ? std::optional(v) : std::nullopt;
}

// Returns the value of the first pair whose name matches under SameTextAscii, so a later duplicate
// is ignored. `present` separates a missing parameter from one given as empty, which the empty
// return alone cannot.
std::string Param(const std::vector<std::pair<std::string, std::string>>& params, std::string_view name,
                  bool* present = nullptr)
{
    for (const auto& [n, v] : params)
        if (SameTextAscii(n, name)) {
            if (present)
                *present = true;
            return v;
        }
    if (present)
        *present = false;
    return {};
}

HttpResponse WithCommonHeaders(HttpResponse r)
{
    r.headers.emplace_back("Server", "trimelon-devserver");
    r.headers.emplace_back("X-Powered-By", "trimelon-devserver");
    return r;
}

// Sent both when the signature check fails and when --serial-sessions refuses a request, so a
// client cannot tell the two apart.
constexpr std::string_view InvalidSignature = "URI Authentication Failed: Invalid signature (0)";

// One request's turn at its session, for --serial-sessions: taken unless another
// request of the session holds it, given back when the object goes.
class SessionTurn {
public:
    // The turn is taken only when the session ID was not yet in `serving`. The shared mutex guards
    // that set across concurrent requests.
    SessionTurn(std::mutex& mutex, std::set<std::uint32_t>& serving, std::uint32_t session)
        : m_mutex(mutex), m_serving(serving), m_session(session)
    {
        std::lock_guard guard(m_mutex);
        m_taken = m_serving.insert(m_session).second;
    }
    // Only the request that inserted the ID erases it, so a refused request never ends the turn of
    // the one being served.
    ~SessionTurn()
    {
        if (!m_taken)
            return;
        std::lock_guard guard(m_mutex);
        m_serving.erase(m_session);
    }
    SessionTurn(const SessionTurn&) = delete;
    SessionTurn& operator=(const SessionTurn&) = delete;
    bool Taken() const { return m_taken; }

private:
    std::mutex& m_mutex;
    std::set<std::uint32_t>& m_serving;
    std::uint32_t m_session;
    bool m_taken = false;
};

} // namespace

// '+' becomes a space, and "%XX" with two hex digits of either case becomes that byte. A '%'
// without two hex digits after it is kept as text, so "%4" stays "%4" and "%41b" gives "Ab". The
// result is not checked as UTF-8.
std::string UrlDecode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            auto hex = [](char h) -> int {
                if (h >= '0' && h <= '9')
                    return h - '0';
                if (h >= 'a' && h <= 'f')
                    return h - 'a' + 10;
                if (h >= 'A' && h <= 'F')
                    return h - 'A' + 10;
                return -1;
            };
            const int a = i + 1 < text.size() ? hex(text[i + 1]) : -1;
            const int b = i + 2 < text.size() ? hex(text[i + 2]) : -1;
            if (a >= 0 && b >= 0) {
                out += static_cast<char>(a * 16 + b);
                i += 2;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// Splits on '&', then at the first '=' of each pair, and decodes both sides. Empty pairs are
// dropped and a name without '=' gets an empty value, so "a=1&&b&c=x=y" gives a="1", b="",
// c="x=y". Order and duplicates are kept.
std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t pos = 0;
    while (pos < query.size()) {
        std::size_t e = query.find('&', pos);
        if (e == std::string_view::npos)
            e = query.size();
        const std::string_view pair = query.substr(pos, e - pos);
        const std::size_t eq = pair.find('=');
        if (!pair.empty())
            out.emplace_back(UrlDecode(pair.substr(0, eq)),
                             eq == std::string_view::npos ? std::string() : UrlDecode(pair.substr(eq + 1)));
        pos = e + 1;
    }
    return out;
}

// Takes the current time as UTC fields with gmtime_r, which writes into the local `tm` rather than
// shared storage. The +1900 and +1 fix tm_year, which counts from 1900, and tm_mon, which counts
// from 0, before PackTimeLog.
std::int64_t UtcTimeLog()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    DateTimeParts p;
    p.year = tm.tm_year + 1900;
    p.month = tm.tm_mon + 1;
    p.day = tm.tm_mday;
    p.hour = tm.tm_hour;
    p.minute = tm.tm_min;
    p.second = tm.tm_sec;
    return PackTimeLog(p);
}

RestApi::RestApi(Store& store, const ServerOptions& options) : m_store(store), m_options(options) { }

HttpResponse RestApi::Json(int status, std::string body)
{
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", "application/json");
    return r;
}

HttpResponse RestApi::Handle(const HttpRequest& request)
{
    // Only targets that begin with '/' are routed; any other form, an absolute URL included, gets
    // 400.
    if (request.target.empty() || request.target[0] != '/')
        return WithCommonHeaders(ErrorAnswer(400));
    // `url` keeps the query, and all of it is what the session check below receives.
    const std::string_view url = std::string_view(request.target).substr(1);
    const std::size_t q = url.find('?');
    const std::string_view path = url.substr(0, q);
    const std::string_view query = q == std::string_view::npos ? std::string_view() : url.substr(q + 1);
    // "/" or "/?x" gets a bare 400 with no body, unlike the ErrorAnswer replies.
    if (path.empty()) {
        HttpResponse r;
        r.status = 400;
        return WithCommonHeaders(r);
    }
    const auto parts = SplitPath(path);
    if (!SameTextAscii(parts[0], Root)) {
        HttpResponse r;
        r.status = 404;
        return WithCommonHeaders(r);
    }
    // HEAD is routed exactly like GET, so it reaches the same store calls.
    const std::string verb = request.method == "HEAD" ? std::string("GET") : request.method;

    // Open without a session: the time stamp and the login.
    if (parts.size() == 2 && SameTextAscii(parts[1], "Timestamp")) {
        HttpResponse r;
        r.body = std::to_string(UtcTimeLog());
        r.headers.emplace_back("Content-Type", "text/plain;charset=utf-8");
        return WithCommonHeaders(r);
    }
    if (parts.size() == 2 && SameTextAscii(parts[1], "Auth"))
        return WithCommonHeaders(Auth(url, query));

    // Every route below this point needs a valid signed URL. Timestamp and Auth are the only calls
    // that bypass it.
    const SignedRequest signedRequest = m_sessions.Check(url);
    if (!signedRequest.valid)
        return WithCommonHeaders(ErrorAnswer(403, InvalidSignature));
    const Session& session = signedRequest.session;
    // --serial-sessions: the session is held while this request is served (and for
    // at least the time asked), and let go before the answer goes out.
    std::optional<SessionTurn> turn;
    // A second request for a session that is already being served is refused at once with the
    // signature 403 instead of waiting. The sleep runs while the turn is held, which widens the
    // window in which overlapping requests are refused. The optional is destroyed when Handle
    // returns, and that ends the turn.
    if (m_options.serialSessionsMs) {
        turn.emplace(m_servingMutex, m_serving, session.id);
        if (!turn->Taken())
            return WithCommonHeaders(ErrorAnswer(403, InvalidSignature));
        std::this_thread::sleep_for(std::chrono::milliseconds(*m_options.serialSessionsMs));
    }

    // Error statuses with empty text get the generic ErrorAnswer for that status. Any other answer
    // keeps the store's body, and its `shared` block moves into sharedBody.
    auto fromStore = [&](StoreAnswer a) {
        if (a.status >= 400 && a.Text().empty())
            return WithCommonHeaders(ErrorAnswer(a.status));
        HttpResponse r = Json(a.status, std::move(a.body));
        r.sharedBody = std::move(a.shared);
        return WithCommonHeaders(std::move(r));
    };
    // --fail-sql: when the root SQL or a where clause contains any configured text, the request
    // gets 400 before the store sees it. Empty entries are skipped because an empty text would
    // match everything.
    auto failing = [&](std::string_view sql) {
        for (const auto& text : m_options.failSql)
            if (!text.empty() && sql.find(text) != std::string_view::npos)
                return true;
        return false;
    };

    // root: SQL in the body.
    if (parts.size() == 1) {
        // GET runs the body as a query with the expanded option and the session's SQL right. POST
        // executes it. Any other verb gets 400.
        if (failing(request.body))
            return WithCommonHeaders(ErrorAnswer(400));
        if (verb == "GET")
            return fromStore(m_store.Select(request.body, m_options.expanded, session.sqlRight));
        if (verb == "POST")
            return fromStore(m_store.Execute(request.body, session.sqlRight));
        return WithCommonHeaders(ErrorAnswer(400));
    }

    // Keep-alive (root/CacheFlush/_ping_): the signed request has refreshed the
    // session already; a server without interface services answers 400, as it
    // does to any other CacheFlush call.
    if (SameTextAscii(parts[1], "CacheFlush"))
        return WithCommonHeaders(ErrorAnswer(400));

    // The root-level Batch has no table (nullptr) and gets the session's SQL right, like the root
    // SQL calls.
    if (parts.size() == 2 && SameTextAscii(parts[1], "Batch")) {
        if (verb != "PUT" && verb != "POST")
            return WithCommonHeaders(ErrorAnswer(400, "PUT/POST only"));
        return fromStore(m_store.Batch(nullptr, request.body, session.sqlRight));
    }

    const TableDef* table = FindTable(parts[1]);
    if (table == nullptr)
        return WithCommonHeaders(ErrorAnswer(400));
    const auto params = ParseQuery(query);
    // Users and groups are changed by the groups with the SQL right only.
    if (verb != "GET" && IsAccountTable(*table) && !session.sqlRight &&
        !(parts.size() == 4 && SameTextAscii(parts[3], "blob")) &&
        !(parts.size() == 3 && SameTextAscii(parts[2], "Batch")))
        return WithCommonHeaders(ErrorAnswer(403));

    if (parts.size() == 2) {
        if (verb == "GET") {
            const std::string where = Param(params, "where");
            if (failing(where))
                return WithCommonHeaders(ErrorAnswer(400));
            return fromStore(m_store.ListTable(*table, Param(params, "select"), where, m_options.expanded));
        }
        if (verb == "POST") {
            // On 201 the reply has an empty body and a Location of "Table/ID", for example
            // "AuthUser/12". Any other status goes through the usual converter.
            const StoreAnswer a = m_store.AddRecord(*table, request.body);
            if (a.status != 201)
                return fromStore(a);
            HttpResponse r;
            r.status = 201;
            r.headers.emplace_back("Location", table->name + "/" + std::to_string(a.id));
            r.headers.emplace_back("Content-Type", "application/json");
            return WithCommonHeaders(r);
        }
        if (verb == "DELETE") {
            bool has = false;
            const std::string where = Param(params, "where", &has);
            // A where clause must be present and non-empty, so a DELETE on a bare table can never
            // empty it.
            if (!has || where.empty())
                return WithCommonHeaders(ErrorAnswer(400));
            return fromStore(m_store.DeleteWhere(*table, where));
        }
        return WithCommonHeaders(ErrorAnswer(400));
    }

    // This test must run before ParseId, because "Batch" is not an ID and would otherwise get 400.
    if (parts.size() == 3 && SameTextAscii(parts[2], "Batch")) {
        if (verb != "PUT" && verb != "POST")
            return WithCommonHeaders(ErrorAnswer(400, "PUT/POST only"));
        return fromStore(m_store.Batch(table, request.body, session.sqlRight));
    }

    const auto id = ParseId(parts[2]);
    if (!id)
        return WithCommonHeaders(ErrorAnswer(400));

    if (parts.size() == 3) {
        if (verb == "GET")
            return fromStore(m_store.GetRecord(*table, *id));
        if (verb == "PUT")
            return fromStore(m_store.UpdateRecord(*table, *id, request.body));
        if (verb == "DELETE")
            return fromStore(m_store.DeleteRecord(*table, *id));
        return WithCommonHeaders(ErrorAnswer(400));
    }

    // The method service "blob" on a record: acknowledges the call.
    if (parts.size() == 4 && SameTextAscii(parts[3], "blob")) {
        // Echoes the table, the ID and the verb; a HEAD request shows as "GET" here.
        std::string body = "{\"result\":true,\"table\":";
        AppendJsonString(body, table->name);
        body += ",\"id\":" + std::to_string(*id) + ",\"method\":";
        AppendJsonString(body, verb);
        body += "}";
        return WithCommonHeaders(Json(200, body));
    }
    return WithCommonHeaders(ErrorAnswer(400));
}

// Returns answers without the common headers; Handle adds them. Logout, the nonce request and the
// login proof are told apart by which query parameters are present.
HttpResponse RestApi::Auth(std::string_view url, std::string_view query)
{
    const auto params = ParseQuery(query);
    bool hasSession = false, hasSessionHex = false;
    const std::string userName = Param(params, "UserName");
    const std::string sessionText = Param(params, "Session", &hasSession);
    const std::string sessionHex = Param(params, "SessionHex", &hasSessionHex);

    // Logout: signed by the session it closes, for the session's own user.
    if (hasSession || hasSessionHex) {
        std::uint64_t id = 0;
        bool ok = true;
        const std::string& text = hasSession ? sessionText : sessionHex;
        for (const char c : text) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hasSessionHex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hasSessionHex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else {
                ok = false;
                break;
            }
            id = id * (hasSession ? 10 : 16) + static_cast<std::uint64_t>(d);
            if (id > 0xFFFFFFFFu)
                ok = false;
        }
        const SignedRequest s = m_sessions.Check(url);
        if (!ok || text.empty() || !s.valid || s.session.id != id || s.session.logonName != userName)
            return ErrorAnswer(400);
        m_sessions.Close(s.session.id);
        return Json(200, {});
    }

    if (userName.empty())
        return ErrorAnswer(400);
    if (m_options.failAuth)
        return ErrorAnswer(*m_options.failAuth, "Login failed on purpose (--fail-auth)");
    bool hasPassword = false;
    const std::string password = Param(params, "Password", &hasPassword);
    const std::string clientNonce = Param(params, "ClientNonce");
    // Step 1: with no Password, or with a ClientNonce of 32 characters or fewer, the reply is the
    // registry's current nonce as {"result":"..."}.
    if (!hasPassword || clientNonce.size() <= 32)
        return Json(200, "{\"result\":\"" + m_sessions.CurrentNonce() + "\"}");

    // Step 2: the proof over the stored hash.
    struct User {
        std::int64_t id = 0;
        std::string logon, display, hash;
        std::int64_t group = 0;
    } user;
    {
        // The store lock is held only for these lookups; CheckProof runs after it is released. A
        // missing or non-text column reads as an empty string, and a missing group reads as 0.
        auto lock = m_store.Lock();
        const auto id = m_store.Scalar("SELECT ID FROM AuthUser WHERE LogonName=?", {userName});
        if (!id || !std::holds_alternative<std::int64_t>(*id))
            return ErrorAnswer(403, "Nobody Authentication Failed: Unknown user (2)");
        user.id = std::get<std::int64_t>(*id);
        auto text = [&](const char* column) {
            const auto v = m_store.Scalar(std::string("SELECT ") + column + " FROM AuthUser WHERE ID=?",
                                          {user.id});
            return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::string();
        };
        user.logon = text("LogonName");
        user.display = text("DisplayName");
        user.hash = text("PasswordHashHexa");
        const auto group = m_store.Scalar("SELECT GroupRights FROM AuthUser WHERE ID=?", {user.id});
        user.group = group && std::holds_alternative<std::int64_t>(*group) ? std::get<std::int64_t>(*group)
                                                                           : 0;
    }
    if (!m_sessions.CheckProof(password, Root, clientNonce, userName, user.hash))
        return ErrorAnswer(403, userName + " Authentication Failed: Invalid password (3)");

    // Timeout 60 and no SQL right are the defaults when the group row or its columns are missing
    // or of another type. Any AccessRights text that contains "SQL" anywhere grants the right.
    double timeout = 60;
    bool sqlRight = false;
    std::string ident;
    {
        auto lock = m_store.Lock();
        const auto t = m_store.Scalar("SELECT SessionTimeout FROM AuthGroup WHERE ID=?", {user.group});
        if (t && std::holds_alternative<std::int64_t>(*t))
            timeout = static_cast<double>(std::get<std::int64_t>(*t));
        const auto rights = m_store.Scalar("SELECT AccessRights FROM AuthGroup WHERE ID=?", {user.group});
        sqlRight = rights && std::holds_alternative<std::string>(*rights) &&
                   std::get<std::string>(*rights).find("SQL") != std::string::npos;
        const auto name = m_store.Scalar("SELECT Ident FROM AuthGroup WHERE ID=?", {user.group});
        if (name && std::holds_alternative<std::string>(*name))
            ident = std::get<std::string>(*name);
    }
    // The Supervisor group always uses the command-line timeout, whatever is stored. The reply
    // rounds it up, so 7.5 is shown as 8.
    if (ident == "Supervisor")
        timeout = m_options.supervisorTimeoutMinutes;
    const Session s = m_sessions.Open(user.id, user.logon, user.group, timeout, sqlRight, user.hash);
    std::string body = "{\"result\":";
    AppendJsonString(body, s.result);
    body += ",\"logonid\":" + std::to_string(user.id) + ",\"logonname\":";
    AppendJsonString(body, user.logon);
    body += ",\"logondisplay\":";
    AppendJsonString(body, user.display);
    body += ",\"logongroup\":" + std::to_string(user.group) +
            ",\"timeout\":" + std::to_string(static_cast<long long>(std::ceil(timeout))) +
            ",\"server\":\"trimelon-devserver\"}";
    return Json(200, body);
}

// Runs under the store lock inside BEGIN/COMMIT, so a failure leaves no half-seeded accounts.
void SeedAccounts(Store& store, const ServerOptions& options)
{
    auto lock = store.Lock();
    store.ExecScript("BEGIN");
    try {
        const TableDef& groups = *FindTable("AuthGroup");
        // Returns the ID of an existing group with that Ident and inserts a row only when none
        // exists, so a restart keeps the stored settings of Admin and User.
        auto group = [&](const std::string& ident, std::int64_t timeout, const std::string& rights) {
            const auto id = store.Scalar("SELECT ID FROM AuthGroup WHERE Ident=?", {ident});
            if (id && std::holds_alternative<std::int64_t>(*id))
                return std::get<std::int64_t>(*id);
            return store.Insert(groups, {ident, timeout, rights});
        };
        const std::int64_t admins = group("Admin", 10, "SQL");
        const std::int64_t supervisors = group(
            "Supervisor", static_cast<std::int64_t>(std::ceil(options.supervisorTimeoutMinutes)), "SQL");
        group("User", 60, "");
        // Rewritten at every start, so the option also applies to a Supervisor group made by an
        // earlier run. For example, 7.5 minutes is stored as 8.
        store.Run("UPDATE AuthGroup SET SessionTimeout=? WHERE ID=?",
                  {static_cast<std::int64_t>(std::ceil(options.supervisorTimeoutMinutes)), supervisors});

        const TableDef& users = *FindTable("AuthUser");
        auto user = [&](const std::string& logon, const std::string& password, std::int64_t groupId,
                        std::int64_t mo, std::int64_t role) {
            // An existing logon is left untouched, and its password is not reset to the built-in
            // one.
            const auto id = store.Scalar("SELECT ID FROM AuthUser WHERE LogonName=?", {logon});
            if (id && std::holds_alternative<std::int64_t>(*id))
                return;
            // LogonName, DisplayName, PasswordHashHexa, GroupRights, Data, MO, Role,
            // MOReadOnly, DateB, DateE
            store.Insert(users, {logon, logon, PasswordHash(password), groupId, std::monostate{}, mo, role,
                                 std::int64_t(0), std::string("2015-01-01"), std::string("2099-12-31")});
        };
        user(AdminLogin, AdminPassword, admins, 0, urAdmin);
        user(DzoLogin, DzoPassword, supervisors, 0, urAuditor);
        user(RpnLogin, RpnPassword, supervisors, 0, urAuditor);

        // The version row is removed at every start and written back only when the option is
        // given, so leaving the option out clears an older value.
        store.Run("DELETE FROM Options WHERE MO=0 AND Name='version'");
        if (options.versionOption)
            store.Insert(*FindTable("Options"),
                         {std::int64_t(0), std::string("version"), *options.versionOption});
        store.ExecScript("COMMIT");
    } catch (...) {
        // ROLLBACK is sent only while the connection is still inside a transaction (autocommit
        // off). A failed BEGIN, or a COMMIT that already ended the transaction, leaves none to
        // roll back. The original exception is then rethrown.
        if (!sqlite3_get_autocommit(store.Handle()))
            sqlite3_exec(store.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace devserver
