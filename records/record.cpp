/*
 * Record logic that does not depend on the type, built on the virtual field table: text conversion
 * of fields, timestamps, clearing, the SQL column list, and JSON out and in. Every function walks
 * Field(i) for i below FieldCount() and picks GetText, GetReal, GetInteger or their setters by the
 * field's kind. RecordFromJson turns each JSON scalar into text and passes it through
 * SetFieldFromText, so table cells and JSON members share one parsing path.
 */
#include "records/record.h"

#include "records/ascii_text.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

namespace {

// Names that give the record ID instead of a field, compared ignoring ASCII case.
bool IsIdName(std::string_view name) { return SameTextAscii(name, "ID") || SameTextAscii(name, "RowID"); }

// The whole text must be a number. An integer read is tried first, then a real that is truncated,
// so "12.7" gives 12 and "-3.9" gives -3, while "1e20", " 5" or "" give 0.
std::int64_t TextToInteger(std::string_view text)
{
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size())
        return value;
    double real = 0;
    auto [rend, rec] = std::from_chars(text.data(), text.data() + text.size(), real);
    // a number beyond the 64-bit range does not read as an integer
    if (rec == std::errc() && rend == text.data() + text.size() && std::fabs(real) < 9.2e18)
        return static_cast<std::int64_t>(real);
    return 0;
}

// Reals follow the same whole-text rule: "2.5x" or "" give 0.
double TextToReal(std::string_view text)
{
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size())
        return value;
    return 0;
}

// Every kind but Blob is simple, so Blob fields are left out of SimpleFieldsSelect and of record
// JSON.
bool IsSimple(FieldKind kind) { return kind != FieldKind::Blob; }

} // namespace

int TSQLRecord::FieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < FieldCount(); ++i) {
        if (SameTextAscii(Field(i).name, name))
            return static_cast<int>(i);
    }
    return -1;
}

void TSQLRecord::SetFieldFromText(std::size_t index, std::string_view text)
{
    switch (Field(index).kind) {
    case FieldKind::Text:
    case FieldKind::Blob: SetText(index, std::string(text)); break;
    case FieldKind::DateTime: SetReal(index, IsoToDateTime(text).value_or(0.0)); break;
    case FieldKind::Real: SetReal(index, TextToReal(text)); break;
    case FieldKind::Boolean:
        // JSON booleans arrive here as "1" or "0". Any other number that is not 0 gives 1, so "2"
        // gives 1 and "abc" gives 0.
        SetInteger(index, text == "true" ? 1 : text == "false" ? 0 : TextToInteger(text) != 0);
        break;
    case FieldKind::Integer:
    case FieldKind::Enumeration:
    case FieldKind::ModTime:
    case FieldKind::CreateTime:
    case FieldKind::Reference: SetInteger(index, TextToInteger(text)); break;
    }
}

std::string TSQLRecord::FieldAsText(std::size_t index) const
{
    switch (Field(index).kind) {
    case FieldKind::Text:
    case FieldKind::Blob: return GetText(index);
    case FieldKind::DateTime: return DateTimeToIso(GetReal(index));
    case FieldKind::Real: return fmt::format("{}", GetReal(index));
    // Boolean, enumeration, time-stamp and reference fields all print as their integer.
    default: return fmt::format("{}", GetInteger(index));
    }
}

void TSQLRecord::SetTimeFields(TTimeLog now, bool adding)
{
    for (std::size_t i = 0; i < FieldCount(); ++i) {
        const FieldKind kind = Field(i).kind;
        // Create-time fields are stamped only when adding; modification times are stamped on every
        // call.
        if (kind == FieldKind::ModTime || (adding && kind == FieldKind::CreateTime))
            SetInteger(i, now);
    }
}

void TSQLRecord::Clear()
{
    ID = 0;
    for (std::size_t i = 0; i < FieldCount(); ++i) {
        const FieldKind kind = Field(i).kind;
        // Text and Blob get an empty text, Real and DateTime get 0.0, and the remaining kinds get
        // integer 0.
        if (kind == FieldKind::Text || kind == FieldKind::Blob)
            SetText(i, {});
        else if (kind == FieldKind::Real || kind == FieldKind::DateTime)
            SetReal(i, 0);
        else
            SetInteger(i, 0);
    }
}

std::string SimpleFieldsSelect(const TSQLRecord& record)
{
    // ID always leads. For the AuthUser table this gives
    // "ID,LogonName,DisplayName,PasswordHashHexa,GroupRights", with Data left out.
    std::string columns = "ID";
    for (std::size_t i = 0; i < record.FieldCount(); ++i) {
        const FieldInfo field = record.Field(i);
        if (!IsSimple(field.kind))
            continue;
        columns += ',';
        columns += field.name;
    }
    return columns;
}

std::string RecordToJson(const TSQLRecord& record, JsonPurpose purpose, const FieldMask* only)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < record.FieldCount(); ++i) {
        const FieldInfo field = record.Field(i);
        if (!IsSimple(field.kind))
            continue;
        if (purpose == JsonPurpose::Update && field.kind == FieldKind::CreateTime)
            continue;
        // With a mask, fields at or past MaxFields never qualify, while ModTime fields go along
        // even when their bit is unset.
        if (only && !(i < MaxFields && (*only)[i]) && field.kind != FieldKind::ModTime)
            continue;
        const std::string name(field.name);
        switch (field.kind) {
        case FieldKind::Text: object[name] = record.GetText(i); break;
        case FieldKind::DateTime: object[name] = DateTimeToIso(record.GetReal(i)); break;
        case FieldKind::Real: object[name] = record.GetReal(i); break;
        case FieldKind::Boolean: object[name] = record.GetInteger(i) != 0; break;
        default: object[name] = record.GetInteger(i); break;
        }
    }
    // Compact output that keeps non-ASCII text as it is; invalid UTF-8 is replaced instead of
    // throwing.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool RecordFromJson(TSQLRecord& record, std::string_view json)
{
    simdjson::ondemand::parser parser;
    simdjson::padded_string padded(json);
    simdjson::ondemand::document doc;
    // A parse error here, or a top-level value that is not an object, returns false before any
    // field is touched.
    if (parser.iterate(padded).get(doc) != simdjson::SUCCESS)
        return false;
    simdjson::ondemand::object object;
    if (doc.get_object().get(object) != simdjson::SUCCESS)
        return false;
    for (auto member : object) {
        std::string_view key;
        // A failure partway through returns false, with the earlier members already applied.
        if (member.unescaped_key().get(key) != simdjson::SUCCESS)
            return false;
        const std::string name(key);
        simdjson::ondemand::value value;
        if (member.value().get(value) != simdjson::SUCCESS)
            return false;
        simdjson::ondemand::json_type type;
        if (value.type().get(type) != simdjson::SUCCESS)
            return false;

        // -2 marks the ID, so an "id" member never goes through FieldIndex.
        const int index = IsIdName(name) ? -2 : record.FieldIndex(name);
        if (index == -1) {
            continue; // unknown member: skipped by the iterator
        }
        std::string text;
        switch (type) {
        case simdjson::ondemand::json_type::string: {
            std::string_view s;
            if (value.get_string().get(s) != simdjson::SUCCESS)
                return false;
            text = s;
            break;
        }
        case simdjson::ondemand::json_type::number: {
            std::string_view raw = value.raw_json_token();
            // The raw token can carry the whitespace that follows the number, which would make the
            // whole-text number read fail.
            while (!raw.empty() &&
                   (raw.back() == ' ' || raw.back() == '\n' || raw.back() == '\r' || raw.back() == '\t'))
                raw.remove_suffix(1);
            text = raw;
            break;
        }
        case simdjson::ondemand::json_type::boolean: {
            bool b = false;
            if (value.get_bool().get(b) != simdjson::SUCCESS)
                return false;
            text = b ? "1" : "0";
            break;
        }
        // A null member sets the field from empty text: Text and Blob become empty, and numbers
        // become 0.
        case simdjson::ondemand::json_type::null: break;
        default: continue; // arrays and objects have no field to go to
        }
        // The ID is read with the same integer rule as the fields, so "7.0" gives 7.
        if (index == -2)
            record.ID = TextToInteger(text);
        else
            record.SetFieldFromText(static_cast<std::size_t>(index), text);
    }
    return true;
}
