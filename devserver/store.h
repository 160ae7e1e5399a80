#pragma once
// The register's data in SQLite: the schema the framework makes for the model's
// tables, the collations it relies on, and the ORM operations the REST layer
// offers (SQL queries, record reads and writes, batches). One connection guarded
// by a mutex: every call is serialised.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/inline_sql.h"
#include "devserver/text_block.h"
#include "records/record.h"

struct sqlite3;
struct sqlite3_stmt;

namespace devserver {

// One column of a table: its field name and declared kind.
struct ColumnDef {
    std::string name;
    FieldKind kind;
};

struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns;        // wire order, without the ID; BLOB fields included
    std::vector<std::string> extraColumns; // server-side summary columns
};

// The model's tables: AuthUser (with the register's user fields), AuthGroup, MO,
// Options, Recs, MestoUkusa, Work, Remaining, Obrab.
const std::vector<TableDef>& ModelTables();
// A table by name, ASCII case ignored; nullptr when unknown.
const TableDef* FindTable(std::string_view name);
// True for the framework's user and group tables, which only groups with the SQL
// right may change.
bool IsAccountTable(const TableDef& table);

// Status and body of an ORM operation.
struct StoreAnswer {
    int status = 200;
    std::string body;
    std::int64_t id = 0; // the new ID of an add
    // The text of a query's answer, shared with the kept answers; `body` is empty then.
    std::shared_ptr<const TextBlock> shared{};

    std::string_view Text() const { return shared ? shared->View() : std::string_view(body); }
};

// A thrown SQLite failure.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Store {
public:
    // Opens (creating when needed) the database and makes the schema. Throws
    // StoreError when the file cannot be opened or written, or when the linked
    // SQLite does not accept double-quoted string literals.
    explicit Store(const std::string& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Every method below locks the connection itself; Lock() is for callers that
    // run several statements as one unit (the demo-data generator).
    std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(m_mutex); }

    // GET root: the result of a query as JSON, expanded or not (an empty result is
    // always non-expanded). `sqlRight`: statements other than reads are allowed.
    // The answers of repeatable reads (no clock, no random numbers, no counters of
    // changes) are kept and given again as long as nothing has written to the
    // database since.
    StoreAnswer Select(std::string_view sql, bool expanded, bool sqlRight);
    // POST root: runs a statement; 200 with an empty body, 400 without the right,
    // 403 for an empty or JSON body or a failed statement.
    StoreAnswer Execute(std::string_view sql, bool sqlRight);

    StoreAnswer GetRecord(const TableDef& table, std::int64_t id);
    StoreAnswer ListTable(const TableDef& table, std::string_view select, std::string_view where,
                          bool expanded);
    StoreAnswer AddRecord(const TableDef& table, std::string_view json);
    StoreAnswer UpdateRecord(const TableDef& table, std::int64_t id, std::string_view json);
    StoreAnswer DeleteRecord(const TableDef& table, std::int64_t id);
    StoreAnswer DeleteWhere(const TableDef& table, std::string_view where);
    // The batch: table-bound when `table` is given, else mixed ("VERB@Table").
    // Without `accountRight` an item on AuthUser or AuthGroup fails the batch.
    StoreAnswer Batch(const TableDef* table, std::string_view json, bool accountRight = true);

    // Runs SQL text of one or more statements without results (schema, seed
    // files); throws StoreError with SQLite's message on failure.
    void ExecScript(std::string_view sql);
    // Runs one statement with bound values; returns the number of changed rows.
    int Run(std::string_view sql, const std::vector<SqlValue>& values = {});
    // First column of the first row, or nullopt.
    std::optional<SqlValue> Scalar(std::string_view sql, const std::vector<SqlValue>& values = {});

    // Inserts a row from column values in the table's column order; returns its ID.
    std::int64_t Insert(const TableDef& table, const std::vector<SqlValue>& values);

    // The raw connection; whatever is done with it counts as a change of the data.
    sqlite3* Handle()
    {
        ++m_writes;
        return m_db;
    }

    // Limits of one client query (GET or POST root): its running time and the
    // size of its JSON answer; a query over either fails with 400.
    void SetQueryLimits(double seconds, std::size_t answerBytes);

private:
    sqlite3_stmt* Prepare(std::string_view sql); // cached; throws StoreError
    void Bind(sqlite3_stmt* st, const std::vector<SqlValue>& values);
    // The answer's text; nullptr when stepping fails or the answer grows too large.
    std::shared_ptr<const TextBlock> ResultJson(sqlite3_stmt* st, bool expanded);
    // Empties the kept answers when the data may have changed since they were made.
    void CheckKeptAnswers();

    sqlite3* m_db = nullptr;
    std::recursive_mutex m_mutex;
    double m_querySeconds = 30;
    std::size_t m_answerBytes = 512u * 1024 * 1024;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    struct Cache;
    std::unique_ptr<Cache> m_cache;
    // Counts everything that may change the data: statements other than plain
    // reads, scripts, and uses of the raw connection.
    std::atomic<std::uint64_t> m_writes{0};
};

// Compares two texts as date-times (the ISO8601 collation): "2022-01-01" equals
// "2022-01-01T00:00:00"; texts that are no date-time sort before all dates, in byte
// order among themselves. Returns <0, 0 or >0.
int CompareIso8601(std::string_view a, std::string_view b);
// Compares with ASCII letters folded (the SYSTEMNOCASE collation).
int CompareSystemNoCase(std::string_view a, std::string_view b);

// JSON string literal of a UTF-8 text, escaped as the framework escapes.
void AppendJsonString(std::string& out, std::string_view text);

} // namespace devserver
