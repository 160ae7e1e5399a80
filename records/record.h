#pragma once
// The base of every register record and the field tables that fix the wire order.
//
// A record type lists its published fields once, in wire order (the fields of its
// bases first), as a table of bindings: the field's name, its declared kind and the
// member that holds it. The JSON writer and reader below, the server link's loader
// and batch, and the SQL "select of the simple fields" all walk that one table.

#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "records/date_time.h"

enum TUserRole : std::int32_t {
    urNone = 0,
    urMO = 1,
    urAdmin = 2,
    urAuditor = 3,
    urProvizor = 4,
};

// How a declared field type travels.
enum class FieldKind {
    Text,        // string: JSON string
    DateTime,    // TDateTime: ISO-8601 text, "" for 0
    Integer,     // 32-bit integer: JSON number
    Real,        // double: JSON number
    Boolean,     // sent as true/false, stored and read back as 1/0
    Enumeration, // ordinal as a number
    ModTime,     // TModTime: packed date-time, set on every add and update
    CreateTime,  // TCreateTime: packed date-time, set on add only
    Reference,   // another record's ID as a number
    Blob,        // raw bytes; not a simple field, never in record JSON
};

struct FieldInfo {
    std::string_view name;
    FieldKind kind;
};

// Fields a record's JSON may be limited to (by index into the field table).
constexpr std::size_t MaxFields = 64;
using FieldMask = std::bitset<MaxFields>;

class TSQLRecord {
public:
    std::int64_t ID = 0; // 0: not loaded, not found or not yet added

    TSQLRecord() = default;
    TSQLRecord(const TSQLRecord&) = default;
    TSQLRecord& operator=(const TSQLRecord&) = default;
    virtual ~TSQLRecord() = default;

    virtual std::string_view TableName() const = 0;
    virtual std::size_t FieldCount() const = 0;
    virtual FieldInfo Field(std::size_t index) const = 0;
    virtual std::unique_ptr<TSQLRecord> CreateNew() const = 0;

    // Index of a field by name, ignoring ASCII letter case; -1 when absent.
    int FieldIndex(std::string_view name) const;

    // Field values in their plain forms: texts for Text and Blob, day counts for
    // DateTime, numbers otherwise (Boolean as 0 or 1).
    virtual std::string GetText(std::size_t index) const = 0;
    virtual double GetReal(std::size_t index) const = 0;
    virtual std::int64_t GetInteger(std::size_t index) const = 0;
    virtual void SetText(std::size_t index, std::string value) = 0;
    virtual void SetReal(std::size_t index, double value) = 0;
    virtual void SetInteger(std::size_t index, std::int64_t value) = 0;

    // Sets a field from the text of a result-table cell or a JSON scalar: ISO text
    // for DateTime, decimal numbers, "true"/"false" or a number for Boolean. A text
    // that does not read as the field's kind leaves 0 (or the empty date).
    void SetFieldFromText(std::size_t index, std::string_view text);
    // The field as the text a result table would show for it.
    std::string FieldAsText(std::size_t index) const;

    // Sets every TModTime field, and on add every TCreateTime field, to `now`.
    void SetTimeFields(TTimeLog now, bool adding);

    // Resets every field to its empty value and the ID to 0.
    void Clear();
};

// The binding of one field to the member of a concrete record type R.
template <class R> struct FieldBinding {
    using Member = std::variant<std::string R::*, double R::*, std::int32_t R::*, std::int64_t R::*,
                                bool R::*, TUserRole R::*>;
    std::string_view name;
    FieldKind kind;
    Member member;
};

// Implements the field access of TSQLRecord for a concrete type R deriving from
// Base; R provides `static std::span<const FieldBinding<R>> Bindings()` and
// `static constexpr std::string_view Table`.
template <class R, class Base> class RecordOf : public Base {
public:
    std::string_view TableName() const override { return R::Table; }
    std::size_t FieldCount() const override { return R::Bindings().size(); }
    FieldInfo Field(std::size_t i) const override
    {
        const auto& b = R::Bindings()[i];
        return {b.name, b.kind};
    }
    std::unique_ptr<TSQLRecord> CreateNew() const override { return std::make_unique<R>(); }

    std::string GetText(std::size_t i) const override
    {
        return std::visit(
            [this](auto m) -> std::string {
                const auto& v = self().*m;
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                    return v;
                else
                    return {};
            },
            R::Bindings()[i].member);
    }
    double GetReal(std::size_t i) const override
    {
        return std::visit(
            [this](auto m) -> double {
                const auto& v = self().*m;
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                    return 0;
                else
                    return static_cast<double>(v);
            },
            R::Bindings()[i].member);
    }
    std::int64_t GetInteger(std::size_t i) const override
    {
        return std::visit(
            [this](auto m) -> std::int64_t {
                const auto& v = self().*m;
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>)
                    return 0;
                else if constexpr (std::is_same_v<V, double>)
                    return static_cast<std::int64_t>(v);
                else
                    return static_cast<std::int64_t>(v);
            },
            R::Bindings()[i].member);
    }
    void SetText(std::size_t i, std::string value) override
    {
        std::visit(
            [&](auto m) {
                auto& v = self().*m;
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                    v = std::move(value);
            },
            R::Bindings()[i].member);
    }
    void SetReal(std::size_t i, double value) override
    {
        std::visit(
            [&](auto m) {
                auto& v = self().*m;
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, double>)
                    v = value;
                else if constexpr (!std::is_same_v<V, std::string>)
                    v = static_cast<V>(static_cast<std::int64_t>(value));
            },
            R::Bindings()[i].member);
    }
    void SetInteger(std::size_t i, std::int64_t value) override
    {
        std::visit(
            [&](auto m) {
                auto& v = self().*m;
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, bool>)
                    v = value != 0;
                else if constexpr (!std::is_same_v<V, std::string>)
                    v = static_cast<V>(value);
            },
            R::Bindings()[i].member);
    }

private:
    const R& self() const { return static_cast<const R&>(*this); }
    R& self() { return static_cast<R&>(*this); }
};

// "ID," followed by every simple field in wire order, comma-separated without
// blanks: the columns the framework selects when it loads records by a condition.
std::string SimpleFieldsSelect(const TSQLRecord& record);

// Which fields travel in a record's JSON.
enum class JsonPurpose {
    Add,    // every simple field, no ID
    Update, // every simple field but the TCreateTime ones, no ID
};

// The compact JSON object the framework sends for an add or an update. `only`
// limits the fields (TModTime fields always go along), as after a partial load.
std::string RecordToJson(const TSQLRecord& record, JsonPurpose purpose, const FieldMask* only = nullptr);

// Fills a record from a JSON object by field name (ignoring case); "ID", "id" and
// "RowID" give the ID. Members without a matching name are left untouched.
// Returns false for text that is no JSON object.
bool RecordFromJson(TSQLRecord& record, std::string_view json);
