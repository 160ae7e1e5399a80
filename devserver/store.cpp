#include "devserver/store.h"

#include "records/ascii_text.h"

#include "devserver/json_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <list>
#include <map>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "records/app_records.h"
#include "records/data_records.h"
#include "records/date_time.h"

namespace devserver {
namespace {

// Lower-cases ASCII only. Bytes of multi-byte UTF-8 characters pass through unchanged, so
// non-ASCII letters keep their case in every comparison built on this.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Builds a table definition from a default-constructed record: its table name, and each field's
// name and kind in field order. extra names further columns that come after the record's fields;
// the schema gives them the text type.
template <class R> TableDef MakeTable(std::vector<std::string> extra = {})
{
    R prototype;
    TableDef t;
    t.name = std::string(prototype.TableName());
    for (std::size_t i = 0; i < prototype.FieldCount(); ++i) {
        const FieldInfo f = prototype.Field(i);
        t.columns.push_back({std::string(f.name), f.kind});
    }
    t.extraColumns = std::move(extra);
    return t;
}

// Text columns get the SYSTEMNOCASE collation and date-times the ISO8601 collation, both
// registered in the constructor. Every kind not listed here becomes INTEGER.
std::string ColumnType(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text: return "TEXT COLLATE SYSTEMNOCASE";
    case FieldKind::DateTime: return "TEXT COLLATE ISO8601";
    case FieldKind::Real: return "FLOAT";
    case FieldKind::Blob: return "BLOB";
    default: return "INTEGER";
    }
}

// Milliseconds since 0000-03-01 of a lenient ISO-8601 text; nullopt when the text
// is no date-time. The empty text is the zero date.
std::optional<std::int64_t> IsoKey(std::string_view s)
{
    if (s.empty())
        return 0;
    // A trailing Z is dropped, so a text marked as UTC and the same text without the mark get
    // equal keys.
    if (s.back() == 'Z')
        s.remove_suffix(1);
    // Reads n digits at pos into out. It fails when they would run past the end of the text or
    // when any of them is not 0-9.
    auto digits = [&](std::size_t pos, std::size_t n, int& out) {
        if (pos + n > s.size())
            return false;
        out = 0;
        for (std::size_t i = pos; i < pos + n; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int y = 0, mo = 1, d = 1, h = 0, mi = 0, se = 0, ms = 0;
    std::size_t pos = 0;
    bool hasDate = false;
    // A text that begins with 'T' holds only a time and keeps days at 0.
    if (!s.empty() && s[0] != 'T') {
        if (!digits(0, 4, y))
            return std::nullopt;
        // Both the dashed YYYY-MM-DD form and the compact YYYYMMDD form are accepted; pos then
        // points just after the date.
        if (s.size() > 4 && s[4] == '-') {
            if (!digits(5, 2, mo) || s.size() < 10 || s[7] != '-' || !digits(8, 2, d))
                return std::nullopt;
            pos = 10;
        } else {
            if (!digits(4, 2, mo) || !digits(6, 2, d))
                return std::nullopt;
            pos = 8;
        }
        // A month outside 1..12 or a day outside 1..31 means the text is no date-time.
        if (mo < 1 || mo > 12 || d < 1 || d > 31)
            return std::nullopt;
        hasDate = true;
    }
    // Time part: T or a blank, then hh, an optional colon and mm, optional seconds and an optional
    // fraction. A colon after the hour requires one before the seconds as well.
    if (pos < s.size()) {
        if (s[pos] != 'T' && s[pos] != ' ')
            return std::nullopt;
        ++pos;
        if (!digits(pos, 2, h))
            return std::nullopt;
        pos += 2;
        const bool colon = pos < s.size() && s[pos] == ':';
        if (colon)
            ++pos;
        if (!digits(pos, 2, mi))
            return std::nullopt;
        pos += 2;
        // Seconds are read only when something other than a fraction follows the minutes.
        if (pos < s.size() && s[pos] != '.') {
            if (colon) {
                if (s[pos] != ':')
                    return std::nullopt;
                ++pos;
            }
            if (!digits(pos, 2, se))
                return std::nullopt;
            pos += 2;
        }
        // Fraction digits are weighted 100, 10 and 1 milliseconds. Later digits add nothing
        // because scale has reached 0, so ".1234" gives 123. A dot with no digits after it is
        // rejected.
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            const std::size_t start = pos;
            int scale = 100;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                ms += (s[pos] - '0') * scale;
                scale /= 10;
                ++pos;
            }
            if (pos == start)
                return std::nullopt;
        }
        // Trailing text, an hour above 23, or a minute or second above 59 rejects the whole text.
        if (pos != s.size() || h > 23 || mi > 59 || se > 59)
            return std::nullopt;
    }
    std::int64_t days = 0;
    // Years start in March so that the leap day falls last, which is why January and February
    // count in the previous year. Example: 0000-03-01 gives yy 0, era 0, doy 0 and doe 0, so days
    // is 1.
    if (hasDate) {
        // Days from civil (proleptic Gregorian), counted from 0000-03-01.
        const int yy = mo <= 2 ? y - 1 : y;
        const int era = (yy >= 0 ? yy : yy - 399) / 400;
        const int yoe = yy - era * 400;
        const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        days = static_cast<std::int64_t>(era) * 146097 + doe + 1; // +1 keeps real dates above 0
    }
    // Example without a date: "T01:02:03.5" gives ((0 * 24 + 1) * 60 + 2) * 60000 + 3000 + 500 =
    // 3723500.
    return ((days * 24 + h) * 60 + mi) * 60000 + se * 1000 + ms;
}

// SQLite hands collation callbacks byte lengths and texts that are not null-terminated, hence the
// explicit string_view lengths.
int CollateIso(void*, int la, const void* a, int lb, const void* b)
{
    return CompareIso8601(std::string_view(static_cast<const char*>(a), la),
                          std::string_view(static_cast<const char*>(b), lb));
}

int CollateNoCase(void*, int la, const void* a, int lb, const void* b)
{
    return CompareSystemNoCase(std::string_view(static_cast<const char*>(a), la),
                               std::string_view(static_cast<const char*>(b), lb));
}

// Booleans become 0 or 1, and unsigned numbers are cast to int64. Arrays and objects are stored as
// their JSON text.
SqlValue JsonToValue(const nlohmann::json& v)
{
    switch (v.type()) {
    case nlohmann::json::value_t::null: return std::monostate{};
    case nlohmann::json::value_t::boolean: return std::int64_t(v.get<bool>() ? 1 : 0);
    case nlohmann::json::value_t::number_integer: return v.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: return static_cast<std::int64_t>(v.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float: return v.get<double>();
    case nlohmann::json::value_t::string: return v.get<std::string>();
    default: return v.dump();
    }
}

// Finds the first column whose name matches, ignoring ASCII case. ID is not in columns, since the
// schema adds it on its own, so IsIdName handles it separately.
const ColumnDef* FindColumn(const TableDef& t, std::string_view name)
{
    for (const auto& c : t.columns)
        if (SameTextAscii(c.name, name))
            return &c;
    return nullptr;
}

bool IsIdName(std::string_view name) { return SameTextAscii(name, "ID") || SameTextAscii(name, "RowID"); }

// First keyword of a statement, after blanks and comments, in lower case.
std::string FirstWord(std::string_view sql)
{
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        // Opening parentheses are skipped along with blanks, so "(select …)" reads as select.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(') {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            const std::size_t e = sql.find('\n', i);
            // A comment that is never closed consumes the rest of the text, which leaves an empty
            // word.
            i = e == std::string_view::npos ? sql.size() : e + 1;
        } else if (sql.substr(i, 2) == "/*") {
            const std::size_t e = sql.find("*/", i + 2);
            i = e == std::string_view::npos ? sql.size() : e + 2;
        } else {
            break;
        }
    }
    std::string word;
    while (i < sql.size() && ((sql[i] >= 'a' && sql[i] <= 'z') || (sql[i] >= 'A' && sql[i] <= 'Z')))
        word += Lower(sql[i++]);
    return word;
}

// These first words are allowed without SQL rights. Select still refuses, without the right, any
// statement that SQLite reports as writing.
bool IsRead(std::string_view sql)
{
    const std::string w = FirstWord(sql);
    return w == "select" || w == "explain" || w == "vacuum" || w == "pragma" || w == "with" || w == "execute";
}

// True for a SELECT or a WITH.
bool StartsAsQuery(std::string_view sql)
{
    const std::string first = FirstWord(sql);
    return first == "select" || first == "with";
}

// True when a read gives the same answer as long as the data stay the same: a
// SELECT or WITH that calls nothing that reads the clock, makes random numbers or
// counts changes. Names inside string literals count too (such a query is merely
// not kept).
bool RepeatableRead(std::string_view sql)
{
    if (!StartsAsQuery(sql))
        return false;
    static constexpr std::string_view Functions[] = {
        "random",        "randomblob",        "date",         "time",     "datetime",
        "julianday",     "strftime",          "unixepoch",    "timediff", "changes",
        "total_changes", "last_insert_rowid", "sqlite_offset"};
    static constexpr std::string_view Words[] = {"current_date", "current_time", "current_timestamp"};
    auto isWordChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    std::string word;
    // Scans word by word. A listed keyword anywhere ends the test, while a listed function name
    // counts only when the next non-blank character is '('. Bytes of 0x80 and above count as word
    // characters, so UTF-8 identifiers stay one word. Example: "select date(x)" is not repeatable,
    // but "select date from t" is.
    for (std::size_t i = 0; i < sql.size();) {
        if (!isWordChar(sql[i])) {
            ++i;
            continue;
        }
        word.clear();
        while (i < sql.size() && isWordChar(sql[i]))
            word += Lower(sql[i++]);
        for (const std::string_view w : Words)
            if (word == w)
                return false;
        std::size_t j = i;
        while (j < sql.size() && (sql[j] == ' ' || sql[j] == '\t' || sql[j] == '\r' || sql[j] == '\n'))
            ++j;
        if (j < sql.size() && sql[j] == '(')
            for (const std::string_view f : Functions)
                if (word == f)
                    return false;
    }
    return true;
}

// The case list asks for "select * from recs r": the server's source "recs"
// answers with the list's columns in the list's order.
std::string RewriteCaseList(std::string_view sql)
{
    std::size_t i = 0;
    while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\r' || sql[i] == '\n'))
        ++i;
    constexpr std::string_view Prefix = "select * from recs r";
    const std::string_view rest = sql.substr(i);
    // The match ignores ASCII case and leading blanks. The prefix must end the text or be followed
    // by a blank, so "select * from recs rx" is left alone.
    if (rest.size() < Prefix.size() || !SameTextAscii(rest.substr(0, Prefix.size()), Prefix))
        return std::string(sql);
    if (rest.size() > Prefix.size()) {
        const char next = rest[Prefix.size()];
        if (next != ' ' && next != '\t' && next != '\r' && next != '\n')
            return std::string(sql);
    }
    // Keeps whatever followed the prefix, such as a WHERE clause. Some columns are aliased to
    // lower-case names.
    return "select r.ID as id, r.Fam, r.Im, r.Ot, r.Sex, r.Dr, r.DateNapad, r.DateIzvl, "
           "r.DateVakzin, r.DateImmunog, r.OblUkusa, r.ZabolKlesh as zabolKlesh, r.Zabol as zabol, "
           "r.Lab as lab, r.MO as mo from Recs r" +
           std::string(rest.substr(Prefix.size()));
}

// Builds the trigger statement that sets the row's three summary columns. Each one is 'Д' when any
// of its four source columns of NEW is 'Д', and 'Н' otherwise.
std::string SummaryTriggerBody()
{
    auto any = [](std::initializer_list<const char*> cols) {
        std::string s = "CASE WHEN ";
        bool first = true;
        for (const char* c : cols) {
            if (!first)
                s += " OR ";
            first = false;
            s += "NEW.";
            s += c;
            s += "='Д'";
        }
        s += " THEN 'Д' ELSE 'Н' END";
        return s;
    };
    return "UPDATE Recs SET Zabol=" + any({"ZabolKVE", "ZabolKB", "ZabolME", "ZabolGA"}) +
           ", ZabolKlesh=" + any({"ZabolKVEKlesh", "ZabolKBKlesh", "ZabolMEKlesh", "ZabolGAKlesh"}) +
           ", Lab=" + any({"LabIFAKlesh", "LabPCRKlesh", "LabIFAHuman", "LabPCRHuman"}) + " WHERE ID=NEW.ID;";
}

// One parsed batch entry. table points into ModelTables, whose static storage outlives it, and
// value holds the item's own JSON.
struct BatchItem {
    enum Kind { Add, Simple, Update, Delete } kind;
    const TableDef* table;
    nlohmann::json value;
};

} // namespace

// statements owns prepared statements keyed by their SQL text. answerSizes is keyed by statement
// pointer, so it must be cleared whenever statements are finalised; otherwise a reused pointer
// would inherit a stale size.
struct Store::Cache {
    std::map<std::string, sqlite3_stmt*, std::less<>> statements;
    std::map<sqlite3_stmt*, std::size_t> answerSizes; // bytes of each statement's last answer

    // Kept answers of repeatable reads, the most recently used first, and the
    // state of the data they were made from.
    struct Answer {
        std::string sql;
        bool expanded;
        std::shared_ptr<const TextBlock> body;
    };
    std::list<Answer> answers;
    std::size_t answerBytes = 0;
    // These are the markers taken when the kept answers were last validated. changes and
    // dataVersion start at -1, which no real value equals, so the first check always resets.
    std::uint64_t writes = 0;
    std::int64_t changes = -1;
    std::int64_t dataVersion = -1;

    // At most 16 answers totalling 64 MiB are kept; an answer larger than the whole budget is
    // never kept.
    static constexpr std::size_t MaxAnswerBytes = 64u * 1024 * 1024;
    static constexpr std::size_t MaxAnswers = 16;

    void ForgetAnswers()
    {
        answers.clear();
        answerBytes = 0;
    }
    // Searches linearly for the same layout and the exact SQL text. A hit is moved to the front,
    // so eviction from the back removes the least recently used answer.
    std::shared_ptr<const TextBlock> FindAnswer(std::string_view sql, bool expanded)
    {
        for (auto it = answers.begin(); it != answers.end(); ++it)
            if (it->expanded == expanded && it->sql == sql) {
                answers.splice(answers.begin(), answers, it);
                return answers.front().body;
            }
        return nullptr;
    }
    // Evicts from the back until there is room for one more entry and its bytes, then adds the new
    // answer at the front. With 16 answers kept, one is dropped even when the byte budget would
    // allow more.
    void KeepAnswer(std::string_view sql, bool expanded, std::shared_ptr<const TextBlock> body)
    {
        const std::size_t size = body->View().size();
        if (size > MaxAnswerBytes)
            return;
        while (!answers.empty() && (answers.size() >= MaxAnswers || answerBytes + size > MaxAnswerBytes)) {
            answerBytes -= answers.back().body->View().size();
            answers.pop_back();
        }
        answerBytes += size;
        answers.push_front({std::string(sql), expanded, std::move(body)});
    }
};

// Built once, on first call, by a thread-safe static initialiser and never changed afterwards, so
// pointers to its elements stay valid for the program's life. Its order is the order in which the
// schema creates the tables.
const std::vector<TableDef>& ModelTables()
{
    static const std::vector<TableDef> tables = [] {
        std::vector<TableDef> t;
        t.push_back(MakeTable<TSQLUser>());
        t.push_back(MakeTable<TSQLAuthGroup>());
        t.push_back(MakeTable<app_data::TSQLMO>());
        t.push_back(MakeTable<TSQLOptions>());
        t.push_back(MakeTable<TSQLRecs>({"Zabol", "ZabolKlesh", "Lab"}));
        t.push_back(MakeTable<TSQLMestoUkusa>());
        t.push_back(MakeTable<TSQLWork>());
        t.push_back(MakeTable<TSQLRemaining>());
        t.push_back(MakeTable<TSQLObrab>());
        return t;
    }();
    return tables;
}

const TableDef* FindTable(std::string_view name)
{
    for (const auto& t : ModelTables())
        if (SameTextAscii(t.name, name))
            return &t;
    return nullptr;
}

// Compares the exact, case-sensitive names of the user and group tables; Batch refuses to change
// them without the account right.
bool IsAccountTable(const TableDef& table) { return table.name == "AuthUser" || table.name == "AuthGroup"; }

// Valid date-times sort by their key, any valid text sorts after any invalid one, and two invalid
// texts compare byte by byte. The result is always -1, 0 or 1.
int CompareIso8601(std::string_view a, std::string_view b)
{
    const auto ka = IsoKey(a);
    const auto kb = IsoKey(b);
    if (ka && kb)
        return *ka < *kb ? -1 : (*ka > *kb ? 1 : 0);
    if (ka)
        return 1;
    if (kb)
        return -1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Compares byte by byte after ASCII lower-casing; when one text is a prefix of the other, the
// shorter sorts first.
int CompareSystemNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(Lower(a[i]));
        const unsigned char y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Makes room for six output bytes per input byte plus two quotes, then trims the string back to
// the end that WriteJsonString returns.
void AppendJsonString(std::string& out, std::string_view text)
{
    const std::size_t at = out.size();
    out.resize(at + text.size() * 6 + 2);
    char* const end = WriteJsonString(out.data() + at, text);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

// Throws StoreError on any failure after finalising statements and closing the connection, so a
// failed construction leaves nothing open.
Store::Store(const std::string& path) : m_cache(std::make_unique<Cache>())
{
    // NOMUTEX turns off SQLite's own locking of the connection; m_mutex serialises its use
    // instead.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails, and that handle must still be
        // closed. A null handle means that allocation failed.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StoreError("cannot open the database " + path + ": " + message);
    }
    sqlite3_create_collation(m_db, "SYSTEMNOCASE", SQLITE_UTF8, nullptr, CollateNoCase);
    sqlite3_create_collation(m_db, "ISO8601", SQLITE_UTF8, nullptr, CollateIso);
    // Waits up to 10 seconds on locks held by other connections to the same file before a
    // statement fails as busy.
    sqlite3_busy_timeout(m_db, 10000);
    // Client queries that run past their deadline are interrupted.
    sqlite3_progress_handler(
        m_db, 10000,
        [](void* self) -> int {
            // SQLite calls this every 10000 virtual-machine steps, and returning 1 interrupts the
            // running statement, which then fails. QueryDeadline resets m_deadline to
            // time_point::max after each client query, so other statements are not cut short.
            return std::chrono::steady_clock::now() > static_cast<Store*>(self)->m_deadline ? 1 : 0;
        },
        this);
#ifdef SQLITE_DBCONFIG_DQS_DML
    // Turns double-quoted string literals in DML back on wherever the linked SQLite has this
    // switch.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
#endif
    try {
        // The register's SQL writes some string literals in double quotes.
        sqlite3_stmt* probe = nullptr;
        // A statement whose only string is double-quoted fails to prepare when the linked SQLite
        // forbids such literals, so the problem shows at start-up rather than in a client query.
        if (sqlite3_prepare_v2(m_db, "SELECT \"dqs probe\"", -1, &probe, nullptr) != SQLITE_OK) {
            sqlite3_finalize(probe);
            throw StoreError("the linked SQLite refuses double-quoted string literals "
                             "(built with SQLITE_DQS=0); the register's SQL needs them");
        }
        sqlite3_finalize(probe);
        // WAL and NORMAL synchronisation are set only for a named file; ":memory:" and the empty
        // path keep SQLite's defaults.
        if (path != ":memory:" && !path.empty()) {
            ExecScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        }
        // The whole schema runs as one transaction, and IF NOT EXISTS lets it run against an
        // existing file without changing it. Every table gets ID INTEGER PRIMARY KEY AUTOINCREMENT
        // as its first column.
        std::string schema = "BEGIN;";
        for (const auto& t : ModelTables()) {
            schema += "CREATE TABLE IF NOT EXISTS " + t.name + "(ID INTEGER PRIMARY KEY AUTOINCREMENT";
            for (const auto& c : t.columns)
                schema += ", " + c.name + " " + ColumnType(c.kind);
            for (const auto& c : t.extraColumns)
                schema += ", " + c + " TEXT COLLATE SYSTEMNOCASE";
            schema += ");";
        }
        schema += "CREATE UNIQUE INDEX IF NOT EXISTS IndexAuthUserLogonName ON AuthUser(LogonName);";
        schema += "CREATE UNIQUE INDEX IF NOT EXISTS IndexAuthGroupIdent ON AuthGroup(Ident);";
        schema += "CREATE INDEX IF NOT EXISTS IndexRecsMO ON Recs(MO);";
        // After each insert into Recs, this trigger fills the three summary columns of the new
        // row.
        schema += "CREATE TRIGGER IF NOT EXISTS RecsSummaryInsert AFTER INSERT ON Recs BEGIN " +
                  SummaryTriggerBody() + " END;";
        // Fires only on updates of the twelve source columns. The summary columns that its UPDATE
        // sets are not in that list, so the trigger does not fire itself again.
        schema += "CREATE TRIGGER IF NOT EXISTS RecsSummaryUpdate AFTER UPDATE OF "
                  "LabIFAKlesh, LabPCRKlesh, LabIFAHuman, LabPCRHuman, ZabolKVEKlesh, ZabolKBKlesh, "
                  "ZabolMEKlesh, ZabolGAKlesh, ZabolKVE, ZabolKB, ZabolME, ZabolGA ON Recs BEGIN " +
                  SummaryTriggerBody() + " END;";
        schema += "COMMIT;";
        ExecScript(schema);
        // Checked explicitly after the schema script, because a read-only file whose tables
        // already exist passes the script without error.
        if (sqlite3_db_readonly(m_db, "main") == 1)
            throw StoreError("the database is not writable");
    } catch (const StoreError& e) {
        for (auto& [k, st] : m_cache->statements)
            sqlite3_finalize(st);
        m_cache->statements.clear();
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StoreError("cannot use the database " + path + ": " + e.what());
    }
}

// Finalises every cached statement first, for the same reason as in the constructor.
Store::~Store()
{
    for (auto& [k, st] : m_cache->statements)
        sqlite3_finalize(st);
    sqlite3_close(m_db);
}

// Runs one or more statements through sqlite3_exec, and counts as a write for the answer cache
// whatever they do. On failure any open transaction is rolled back, so the connection returns to
// autocommit, and StoreError carries SQLite's message.
void Store::ExecScript(std::string_view sql)
{
    std::lock_guard lock(m_mutex);
    ++m_writes;
    char* error = nullptr;
    const std::string text(sql);
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw StoreError(message);
    }
}

// Returns a cached statement, reset and with its bindings cleared, or compiles and caches a new
// one. Only the first statement in sql is compiled. Text made only of blanks or comments yields a
// null statement, which is reported as an error.
sqlite3_stmt* Store::Prepare(std::string_view sql)
{
    auto it = m_cache->statements.find(sql);
    if (it != m_cache->statements.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        throw StoreError(sqlite3_errmsg(m_db));
    }
    if (st == nullptr)
        throw StoreError("empty statement");
    // Past 500 statements the whole cache is finalised before the new one is added. answerSizes is
    // cleared too, because its keys are the finalised pointers.
    if (m_cache->statements.size() > 500) {
        for (auto& [k, s] : m_cache->statements)
            sqlite3_finalize(s);
        m_cache->statements.clear();
        m_cache->answerSizes.clear();
    }
    m_cache->statements.emplace(std::string(sql), st);
    return st;
}

// Values go to parameters 1 to count in order, and a count mismatch throws before anything is
// bound. SQLITE_TRANSIENT makes SQLite copy texts and blobs, so values may be destroyed after the
// call.
void Store::Bind(sqlite3_stmt* st, const std::vector<SqlValue>& values)
{
    const int count = sqlite3_bind_parameter_count(st);
    if (count != static_cast<int>(values.size()))
        throw StoreError("parameter count mismatch");
    for (int i = 0; i < count; ++i) {
        const SqlValue& v = values[static_cast<std::size_t>(i)];
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::monostate>(v))
            rc = sqlite3_bind_null(st, i + 1);
        else if (auto n = std::get_if<std::int64_t>(&v))
            rc = sqlite3_bind_int64(st, i + 1, *n);
        else if (auto d = std::get_if<double>(&v))
            rc = sqlite3_bind_double(st, i + 1, *d);
        else if (auto s = std::get_if<std::string>(&v))
            rc = sqlite3_bind_text(st, i + 1, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        else if (auto b = std::get_if<BlobValue>(&v))
            rc = sqlite3_bind_blob(st, i + 1, b->bytes.data(), static_cast<int>(b->bytes.size()),
                                   SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            throw StoreError(sqlite3_errmsg(m_db));
    }
}

// Kept answers are dropped because a new answer-size limit can change which answers succeed.
void Store::SetQueryLimits(double seconds, std::size_t answerBytes)
{
    std::lock_guard lock(m_mutex);
    m_querySeconds = seconds;
    m_answerBytes = answerBytes;
    m_cache->ForgetAnswers();
}

namespace {

// Sets the store's query deadline for the lifetime of one client query.
class QueryDeadline {
public:
    // Sets the deadline from now on construction and restores time_point::max on destruction, so
    // the interrupt applies only while the object lives, even when an exception leaves the scope.
    QueryDeadline(std::chrono::steady_clock::time_point& deadline, double seconds) : m_deadline(deadline)
    {
        m_deadline = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(seconds));
    }
    ~QueryDeadline() { m_deadline = std::chrono::steady_clock::time_point::max(); }

private:
    std::chrono::steady_clock::time_point& m_deadline;
};

} // namespace

// Steps st to completion. It writes either an array of objects (expanded) or an object of
// fieldCount, a values array holding the column names followed by every cell, and rowCount. It
// returns nullptr when a step fails or the cells exceed m_answerBytes, and it resets st in every
// case.
std::shared_ptr<const TextBlock> Store::ResultJson(sqlite3_stmt* st, bool expanded)
{
    const int n = sqlite3_column_count(st);
    std::vector<std::string> names(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c)
        AppendJsonString(names[static_cast<std::size_t>(c)], sqlite3_column_name(st, c));
    // The text before each value: `"name":` (`,"name":` after the first column)
    // in the expanded layout, a comma in the plain one.
    std::vector<std::string> before(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) {
        const std::size_t k = static_cast<std::size_t>(c);
        // For columns a and b, expanded gives the prefixes "a": and ,"b": (with the quotes). The
        // plain layout puts a comma before every cell, because the names already precede the first
        // cell.
        before[k] = expanded ? (c > 0 ? "," : "") + names[k] + ":" : ",";
    }
    // The same in 32-byte slots, when every one fits, for copies of one block.
    struct Slot {
        char text[32] = {};
        std::size_t size = 0;
    };
    // Slots are used only when every prefix fits in 32 bytes, so that PutSlot can copy a
    // fixed-size block; otherwise every column uses the string form.
    std::vector<Slot> slots(static_cast<std::size_t>(n));
    bool slotted = true;
    for (std::size_t k = 0; k < before.size(); ++k) {
        if (before[k].size() > sizeof slots[k].text) {
            slotted = false;
            break;
        }
        std::memcpy(slots[k].text, before[k].data(), before[k].size());
        slots[k].size = before[k].size();
    }
    auto plainHead = [&](JsonText& out) {
        out.Put("{\"fieldCount\":");
        out.PutInt(n);
        out.Put(",\"values\":[");
        for (int c = 0; c < n; ++c) {
            if (c > 0)
                out.Put(',');
            out.Put(names[static_cast<std::size_t>(c)]);
        }
    };

    // Sized for the last answer of the same statement, so that a repeated large
    // query is written without growing its buffer.
    std::size_t& hint = m_cache->answerSizes[st];
    // hint refers to this statement's entry in answerSizes and is updated after each successful
    // answer. The buffer starts at the hint plus an eighth, and at least 4096 bytes: a hint of
    // 80000 gives 90000.
    JsonText out(std::max<std::size_t>(4096, hint + hint / 8));
    if (expanded)
        out.Put('[');
    else
        plainHead(out);
    const std::size_t cellsStart = out.size();
    std::size_t rows = 0;
    while (true) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        // Any result other than a row or done, such as an error or an interrupt from the progress
        // handler, fails the whole answer.
        if (rc != SQLITE_ROW) {
            sqlite3_reset(st);
            return nullptr;
        }
        if (expanded)
            out.Put(rows == 0 ? std::string_view("{") : std::string_view(",{"));
        for (int c = 0; c < n; ++c) {
            if (slotted)
                out.PutSlot(slots[static_cast<std::size_t>(c)].text, slots[static_cast<std::size_t>(c)].size);
            else
                out.Put(before[static_cast<std::size_t>(c)]);
            // One value fetch per column instead of a call each for its type, text
            // and length; reading the row's value directly is safe because the
            // store's lock keeps the connection to this thread.
            sqlite3_value* v = sqlite3_column_value(st, c);
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: out.PutInt(sqlite3_value_int64(v)); break;
            case SQLITE_FLOAT: out.PutDouble(sqlite3_value_double(v)); break;
            case SQLITE_TEXT: {
                const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
                out.PutString(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(v))));
                break;
            }
            case SQLITE_BLOB: {
                const int size = sqlite3_value_bytes(v);
                // An empty blob is written as null. Any other blob becomes a JSON string made of a
                // fixed three-byte prefix followed by its Base64 text.
                if (size == 0) {
                    out.Put("null");
                } else {
                    const std::string_view bytes(static_cast<const char*>(sqlite3_value_blob(v)),
                                                 static_cast<std::size_t>(size));
                    out.Put("\"\xEF\xBF\xB0");
                    out.Put(EncodeBase64(bytes));
                    out.Put('"');
                }
                break;
            }
            default: out.Put("null");
            }
        }
        if (expanded)
            out.Put('}');
        ++rows;
        // The limit counts only the cell text after the header and is checked after each row, so
        // the last row may pass the limit before the answer fails.
        if (out.size() - cellsStart > m_answerBytes) {
            sqlite3_reset(st);
            return nullptr;
        }
    }
    sqlite3_reset(st);
    // A statement with no result columns, such as a write run through Select, answers "[]".
    if (n == 0) {
        out.Cut(0);
        out.Put("[]\n");
        return out.Take();
    }
    if (expanded && rows > 0) {
        out.Put("]\n");
        hint = out.size();
        return out.Take();
    }
    // With no rows, expanded falls back to the plain layout, giving for example
    // {"fieldCount":2,"values":["a","b"],"rowCount":0}.
    if (expanded) {
        // No rows: the plain layout, whatever was asked.
        out.Cut(0);
        plainHead(out);
    }
    out.Put("],\"rowCount\":");
    out.PutInt(static_cast<std::int64_t>(rows));
    out.Put("}\n");
    hint = out.size();
    return out.Take();
}

// The caller must hold m_mutex. m_writes covers writes made through this store, total_changes64
// covers row changes on the connection, and data_version changes when another connection commits
// to the file. Any difference drops all kept answers and records the new markers.
void Store::CheckKeptAnswers()
{
    // Changes through this connection, and commits of other connections to the
    // same file.
    const std::uint64_t writes = m_writes;
    const std::int64_t changes = sqlite3_total_changes64(m_db);
    std::int64_t dataVersion = -1;
    sqlite3_stmt* st = Prepare("PRAGMA data_version");
    if (sqlite3_step(st) == SQLITE_ROW)
        dataVersion = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    Cache& c = *m_cache;
    if (c.writes != writes || c.changes != changes || c.dataVersion != dataVersion) {
        c.ForgetAnswers();
        c.writes = writes;
        c.changes = changes;
        c.dataVersion = dataVersion;
    }
}

StoreAnswer Store::Select(std::string_view sql, bool expanded, bool sqlRight)
{
    // Blank SQL, and a first word that is not a read when the user lacks SQL rights, fail with 400
    // before the lock is taken.
    if (sql.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return {400, {}};
    if (!IsRead(sql) && !sqlRight)
        return {400, {}};
    // Repeatability is judged on the original text, before the case-list rewrite, and kept answers
    // are keyed by that text too.
    const bool repeatable = RepeatableRead(sql);
    std::lock_guard lock(m_mutex);
    if (repeatable) {
        // The markers are checked before the lookup, so an answer made before a later change is
        // never returned.
        CheckKeptAnswers();
        if (auto kept = m_cache->FindAnswer(sql, expanded)) {
            StoreAnswer a;
            a.shared = std::move(kept);
            return a;
        }
    }
    // The rewritten text is split into the SQL to compile and the values to bind to it.
    BoundSql bound = ExtractInlineParams(RewriteCaseList(sql));
    try {
        sqlite3_stmt* st = Prepare(bound.sql);
        const bool readOnly = sqlite3_stmt_readonly(st) != 0;
        // A statement that only looks like a read ("WITH ... DELETE") still needs
        // the right to change data.
        if (!sqlRight && !readOnly)
            return {400, {}};
        // Statements other than SELECT and WITH may change settings of the
        // connection (a PRAGMA, say) even when they change no data.
        if (!readOnly || !StartsAsQuery(sql))
            ++m_writes;
        Bind(st, bound.values);
        const QueryDeadline deadline(m_deadline, m_querySeconds);
        StoreAnswer a;
        a.shared = ResultJson(st, expanded);
        if (a.shared == nullptr)
            return {400, {}};
        // Only statements that SQLite reports as read-only are kept. Checking again records the
        // current markers, so the new answer survives until the data actually change.
        if (repeatable && readOnly) {
            CheckKeptAnswers();
            m_cache->KeepAnswer(sql, expanded, a.shared);
        }
        return a;
    } catch (const StoreError&) {
        return {400, {}};
    }
}

// Needs SQL rights, or it answers 400. Blank text and text starting with '[' or '{' get 403, as do
// SQL errors and interrupts; success answers 200 with no body. Any rows a statement returns are
// stepped through and discarded.
StoreAnswer Store::Execute(std::string_view sql, bool sqlRight)
{
    if (!sqlRight)
        return {400, {}};
    const std::size_t first = sql.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || sql[first] == '[' || sql[first] == '{')
        return {403, {}};
    BoundSql bound = ExtractInlineParams(sql);
    std::lock_guard lock(m_mutex);
    ++m_writes;
    try {
        sqlite3_stmt* st = Prepare(bound.sql);
        Bind(st, bound.values);
        const QueryDeadline deadline(m_deadline, m_querySeconds);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            return {403, {}};
        return {200, {}};
    } catch (const StoreError&) {
        return {403, {}};
    }
}

// Runs one statement to completion and returns sqlite3_changes. Errors throw StoreError, and the
// callers turn them into status codes.
int Store::Run(std::string_view sql, const std::vector<SqlValue>& values)
{
    std::lock_guard lock(m_mutex);
    ++m_writes;
    sqlite3_stmt* st = Prepare(sql);
    Bind(st, values);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        throw StoreError(sqlite3_errmsg(m_db));
    return sqlite3_changes(m_db);
}

// Returns only the first column of the first row: no row gives nullopt, NULL gives monostate, and
// blobs are read as text. Only statements that may write count toward m_writes.
std::optional<SqlValue> Store::Scalar(std::string_view sql, const std::vector<SqlValue>& values)
{
    std::lock_guard lock(m_mutex);
    sqlite3_stmt* st = Prepare(sql);
    if (!sqlite3_stmt_readonly(st))
        ++m_writes;
    Bind(st, values);
    const int rc = sqlite3_step(st);
    std::optional<SqlValue> out;
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_INTEGER: out = static_cast<std::int64_t>(sqlite3_column_int64(st, 0)); break;
        case SQLITE_FLOAT: out = sqlite3_column_double(st, 0); break;
        case SQLITE_NULL: out = std::monostate{}; break;
        default:
            out = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                              static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        }
    } else if (rc != SQLITE_DONE) {
        sqlite3_reset(st);
        throw StoreError(sqlite3_errmsg(m_db));
    }
    sqlite3_reset(st);
    return out;
}

// The i-th value goes to the i-th column, so values.size() must not exceed table.columns.size().
// The ID comes from sqlite3_last_insert_rowid, read while the lock is still held.
std::int64_t Store::Insert(const TableDef& table, const std::vector<SqlValue>& values)
{
    std::string sql = "INSERT INTO " + table.name + "(";
    std::string marks;
    for (std::size_t i = 0; i < values.size(); ++i) {
        sql += (i ? "," : "") + table.columns[i].name;
        marks += i ? ",?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    std::lock_guard lock(m_mutex);
    Run(sql, values);
    return sqlite3_last_insert_rowid(m_db);
}

// Blob columns are left out. A missing ID gives the plain layout, which starts with '{' and
// becomes 404. A match gives "[{…}]\n", from which the brackets and the line feed are cut.
StoreAnswer Store::GetRecord(const TableDef& table, std::int64_t id)
{
    std::string sql = "SELECT ID";
    for (const auto& c : table.columns)
        if (c.kind != FieldKind::Blob)
            sql += "," + c.name;
    sql += " FROM " + table.name + " WHERE ID=?";
    std::lock_guard lock(m_mutex);
    try {
        sqlite3_stmt* st = Prepare(sql);
        Bind(st, {id});
        const std::shared_ptr<const TextBlock> text = ResultJson(st, true);
        if (text == nullptr)
            return {400, {}};
        const std::string_view body = text->View();
        if (body.empty() || body[0] != '[')
            return {404, {}};
        // One object, without the brackets and the final line feed.
        return {200, std::string(body.substr(1, body.size() - 3))};
    } catch (const StoreError&) {
        return {400, {}};
    }
}

// Selects RowID when no list is given. The query always runs without SQL rights, so a where text
// that turns it into a write fails with 400.
StoreAnswer Store::ListTable(const TableDef& table, std::string_view select, std::string_view where,
                             bool expanded)
{
    std::string sql = "SELECT " + std::string(select.empty() ? "RowID" : select) + " FROM " + table.name;
    if (!where.empty())
        sql += " WHERE " + std::string(where);
    return Select(sql, expanded, false);
}

namespace {

// Column names and values of a JSON object for a table; false when the object
// names a field the table lacks.
bool ObjectColumns(const TableDef& table, const nlohmann::json& object, std::vector<std::string>& names,
                   std::vector<SqlValue>& values, std::optional<std::int64_t>& id)
{
    // ID or RowID, in any ASCII case, is taken out as the id and must be an integer. Other keys
    // map to columns regardless of case and use the column's own spelling. A string given for a
    // blob column is bound as the string's bytes.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (IsIdName(it.key())) {
            if (!it.value().is_number_integer())
                return false;
            id = it.value().get<std::int64_t>();
            continue;
        }
        const ColumnDef* c = FindColumn(table, it.key());
        if (c == nullptr)
            return false;
        names.push_back(c->name);
        values.push_back(c->kind == FieldKind::Blob && it.value().is_string()
                             ? SqlValue(BlobValue{it.value().get<std::string>()})
                             : JsonToValue(it.value()));
    }
    return true;
}

} // namespace

// A blank body inserts default values. A body that is not a JSON object, an unknown field or an
// SQL error gives 400, and success gives 201 with the new row ID. A given ID is put first and
// inserted explicitly.
StoreAnswer Store::AddRecord(const TableDef& table, std::string_view json)
{
    nlohmann::json object = nlohmann::json::object();
    if (json.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        object = nlohmann::json::parse(json, nullptr, false);
        if (!object.is_object())
            return {400, {}};
    }
    std::vector<std::string> names;
    std::vector<SqlValue> values;
    std::optional<std::int64_t> id;
    if (!ObjectColumns(table, object, names, values, id))
        return {400, {}};
    std::string sql = "INSERT INTO " + table.name;
    if (id) {
        names.insert(names.begin(), "ID");
        values.insert(values.begin(), *id);
    }
    if (names.empty()) {
        sql += " DEFAULT VALUES";
    } else {
        std::string marks;
        sql += "(";
        for (std::size_t i = 0; i < names.size(); ++i) {
            sql += (i ? "," : "") + names[i];
            marks += i ? ",?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
    }
    std::lock_guard lock(m_mutex);
    try {
        Run(sql, values);
    } catch (const StoreError&) {
        return {400, {}};
    }
    StoreAnswer a{201, {}};
    a.id = sqlite3_last_insert_rowid(m_db);
    return a;
}

// Any ID inside the body is ignored, and the id argument decides the row. An object with no fields
// answers 200 without touching the database. An id that matches no row also answers 200, since
// Run's change count is not looked at.
StoreAnswer Store::UpdateRecord(const TableDef& table, std::int64_t id, std::string_view json)
{
    const nlohmann::json object = nlohmann::json::parse(json, nullptr, false);
    if (!object.is_object())
        return {400, {}};
    std::vector<std::string> names;
    std::vector<SqlValue> values;
    std::optional<std::int64_t> ignored;
    if (!ObjectColumns(table, object, names, values, ignored))
        return {400, {}};
    if (names.empty())
        return {200, {}};
    std::string sql = "UPDATE " + table.name + " SET ";
    for (std::size_t i = 0; i < names.size(); ++i)
        sql += (i ? "," : "") + names[i] + "=?";
    sql += " WHERE ID=?";
    values.push_back(id);
    try {
        Run(sql, values);
    } catch (const StoreError&) {
        return {400, {}};
    }
    return {200, {}};
}

// A missing row still answers 200.
StoreAnswer Store::DeleteRecord(const TableDef& table, std::int64_t id)
{
    try {
        Run("DELETE FROM " + table.name + " WHERE ID=?", {id});
    } catch (const StoreError&) {
        return {400, {}};
    }
    return {200, {}};
}

// where is spliced into the statement as text, then split into SQL and values the same way as
// client SQL.
StoreAnswer Store::DeleteWhere(const TableDef& table, std::string_view where)
{
    BoundSql bound = ExtractInlineParams("DELETE FROM " + table.name + " WHERE " + std::string(where));
    try {
        Run(bound.sql, bound.values);
    } catch (const StoreError&) {
        return {400, {}};
    }
    return {200, {}};
}

// Parses the whole batch into work items first, then runs them in transactions of perTransaction
// items, or all in one when that is 0. A malformed batch or an exception answers 500 with an error
// object. Otherwise the answer is 200 with one result per item, or ["OK"] when every result is
// 200.
StoreAnswer Store::Batch(const TableDef* table, std::string_view json, bool accountRight)
{
    // Builds the 500 body: CRLF line breaks around an object that carries the message and an
    // exception class name.
    auto fail = [&](const std::string& why) {
        std::string object = "{\"msg\":";
        AppendJsonString(object, "did break TSQL" + (table ? table->name : std::string()) + " BATCH process");
        object += ",\"EORMBatchException\":{\"ClassName\":\"EORMBatchException\",\"Message\":";
        AppendJsonString(object, why);
        object += "}}";
        return StoreAnswer{500, "{\r\n\"errorCode\":500,\r\n\"error\":\r\n" + object + "\r\n}"};
    };
    const nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
    if (root.is_discarded())
        return fail("malformed JSON");
    const nlohmann::json* items = nullptr;
    // With a table given, the body must be one key naming that table (in any ASCII case) that maps
    // to an array; without a table it must be a bare array.
    if (table) {
        if (!root.is_object() || root.size() != 1 || !SameTextAscii(root.begin().key(), table->name) ||
            !root.begin().value().is_array())
            return fail("expected {\"" + table->name + "\":[...]}");
        items = &root.begin().value();
    } else {
        if (!root.is_array())
            return fail("expected an array of items");
        items = &root;
    }

    // Read the whole batch first: a malformed one changes nothing.
    std::size_t perTransaction = 0;
    std::size_t i = 0;
    const auto& list = *items;
    // An optional leading "automaticTransactionPerRow", N pair sets the chunk size, with negative
    // N clamped to 0. An "options", N pair may follow and is checked, then skipped. In the other
    // order, "options" reaches the verb parser and fails as an unknown verb.
    if (i < list.size() && list[i] == "automaticTransactionPerRow") {
        if (i + 1 >= list.size() || !list[i + 1].is_number_integer())
            return fail("automaticTransactionPerRow needs a number");
        perTransaction = static_cast<std::size_t>(std::max<std::int64_t>(0, list[i + 1].get<std::int64_t>()));
        i += 2;
    }
    if (i < list.size() && list[i] == "options") {
        if (i + 1 >= list.size() || !list[i + 1].is_number_integer())
            return fail("options needs a number");
        i += 2;
    }
    std::vector<BatchItem> work;
    std::optional<BatchItem::Kind> lastKind;
    const TableDef* lastTable = table;
    while (i < list.size()) {
        BatchItem item{};
        if (list[i].is_string()) {
            const std::string verb = list[i].get<std::string>();
            // A verb may carry "@Table" to switch table, for example "POST@AuthUser", which also
            // needs the account right.
            const std::size_t at = verb.find('@');
            const std::string name = verb.substr(0, at);
            if (name == "POST")
                item.kind = BatchItem::Add;
            else if (name == "SIMPLE")
                item.kind = BatchItem::Simple;
            else if (name == "PUT")
                item.kind = BatchItem::Update;
            else if (name == "DELETE")
                item.kind = BatchItem::Delete;
            else
                return fail("unknown verb " + verb);
            item.table = table;
            if (at != std::string::npos) {
                item.table = FindTable(verb.substr(at + 1));
                if (item.table == nullptr)
                    return fail("unknown table in " + verb);
            }
            if (item.table == nullptr)
                return fail("no table for " + verb);
            if (!accountRight && IsAccountTable(*item.table))
                return fail("no right to change " + item.table->name);
            ++i;
        } else if (lastKind) {
            item.kind = *lastKind; // a repeated verb may be left out
            item.table = lastTable;
        } else {
            return fail("an item without a verb");
        }
        if (i >= list.size())
            return fail("a verb without a value");
        const nlohmann::json& v = list[i++];
        // POST and PUT take objects, SIMPLE an array of values, and DELETE an integer ID.
        const bool fits = (item.kind == BatchItem::Add && v.is_object()) ||
                          (item.kind == BatchItem::Simple && v.is_array()) ||
                          (item.kind == BatchItem::Update && v.is_object()) ||
                          (item.kind == BatchItem::Delete && v.is_number_integer());
        if (!fits)
            return fail("a value of the wrong type");
        item.value = v;
        lastKind = item.kind;
        lastTable = item.table;
        work.push_back(std::move(item));
    }

    // Nothing has been written up to this point, so a batch that fails to parse leaves the
    // database untouched.
    std::lock_guard lock(m_mutex);
    std::vector<std::int64_t> results;
    std::size_t inTransaction = 0;
    const std::size_t chunk = perTransaction == 0 ? work.size() : perTransaction;
    try {
        // A failed item does not stop the batch: a failed add gives 0, and a failed update or
        // delete gives 304. Only an exception rolls back, and it rolls back just the open chunk;
        // chunks already committed stay.
        for (const BatchItem& item : work) {
            if (inTransaction == 0)
                ExecScript("BEGIN");
            std::int64_t result = 0;
            switch (item.kind) {
            case BatchItem::Add: {
                const StoreAnswer a = AddRecord(*item.table, item.value.dump());
                // A successful add reports the new row ID rather than 200.
                result = a.status == 201 ? a.id : 0;
                break;
            }
            case BatchItem::Simple: {
                std::vector<SqlValue> values;
                std::size_t c = 0;
                bool ok = true;
                // SIMPLE values fill the table's non-blob columns in order. When there are more
                // values than such columns, the item is skipped and its result stays 0.
                for (const auto& v : item.value) {
                    while (c < item.table->columns.size() && item.table->columns[c].kind == FieldKind::Blob)
                        ++c;
                    if (c >= item.table->columns.size()) {
                        ok = false;
                        break;
                    }
                    values.push_back(JsonToValue(v));
                    ++c;
                }
                if (ok) {
                    std::string sql = "INSERT INTO " + item.table->name + "(";
                    std::string marks;
                    std::size_t k = 0;
                    for (const auto& col : item.table->columns) {
                        if (col.kind == FieldKind::Blob)
                            continue;
                        // Stops at the number of values, so fewer values fill only the leading
                        // non-blob columns.
                        if (k == values.size())
                            break;
                        sql += (k ? "," : "") + col.name;
                        marks += k ? ",?" : "?";
                        ++k;
                    }
                    sql += ") VALUES (" + marks + ")";
                    try {
                        Run(sql, values);
                        result = sqlite3_last_insert_rowid(m_db);
                    } catch (const StoreError&) {
                        result = 0;
                    }
                }
                break;
            }
            case BatchItem::Update: {
                std::int64_t id = 0;
                nlohmann::json rest = nlohmann::json::object();
                for (auto it = item.value.begin(); it != item.value.end(); ++it) {
                    if (IsIdName(it.key()))
                        id = it.value().is_number_integer() ? it.value().get<std::int64_t>() : 0;
                    else
                        rest[it.key()] = it.value();
                }
                // The update needs a positive integer ID inside the object. The remaining keys are
                // serialised again and go through UpdateRecord.
                result = id > 0 && UpdateRecord(*item.table, id, rest.dump()).status == 200 ? 200 : 304;
                break;
            }
            case BatchItem::Delete:
                result = DeleteRecord(*item.table, item.value.get<std::int64_t>()).status == 200 ? 200 : 304;
                break;
            }
            results.push_back(result);
            // With a chunk of 2 and five items, commits follow items 2 and 4, and the commit after
            // the loop covers item 5.
            if (++inTransaction >= chunk) {
                ExecScript("COMMIT");
                inTransaction = 0;
            }
        }
        if (inTransaction > 0)
            ExecScript("COMMIT");
    } catch (const std::exception& e) {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(e.what());
    }
    bool allOk = true;
    std::string body = "[";
    for (std::size_t k = 0; k < results.size(); ++k) {
        allOk = allOk && results[k] == 200;
        body += (k ? "," : "") + std::to_string(results[k]);
    }
    body += "]";
    // An empty item list answers "[]" rather than ["OK"].
    if (allOk && !results.empty())
        body = "[\"OK\"]";
    return {200, body};
}

} // namespace devserver
