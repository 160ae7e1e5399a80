// The field tables of every record type, in wire order.
#include "records/app_records.h"
#include "records/data_records.h"

namespace {
using K = FieldKind;
}

// Each table is a function-local static array, built on the first call and then shared. The
// returned span points at that storage, and a field's position in it is the index used by Field,
// FieldIndex, FieldMask and the setters.
std::span<const FieldBinding<TSQLOptions>> TSQLOptions::Bindings()
{
    using R = TSQLOptions;
    // MO is an Integer kind here, so it travels as a plain JSON number.
    static const FieldBinding<R> fields[] = {
        {"MO", K::Integer, &R::MO},
        {"Name", K::Text, &R::Name},
        {"Value", K::Text, &R::Value},
    };
    return fields;
}

std::span<const FieldBinding<TSQLRemaining>> TSQLRemaining::Bindings()
{
    using R = TSQLRemaining;
    // Modified gets the time on every add and update and Created only on add; the JSON of an
    // update leaves Created out.
    static const FieldBinding<R> fields[] = {
        {"Modified", K::ModTime, &R::Modified},
        {"Created", K::CreateTime, &R::Created},
        {"MO", K::Integer, &R::MO},
        {"IGMO", K::Integer, &R::IGMO},
        {"IGAO", K::Integer, &R::IGAO},
        {"YOMO", K::Integer, &R::YOMO},
        {"YOAO", K::Integer, &R::YOAO},
        {"ANMO", K::Integer, &R::ANMO},
        {"ANAO", K::Integer, &R::ANAO},
    };
    return fields;
}

std::span<const FieldBinding<TSQLObrab>> TSQLObrab::Bindings()
{
    using R = TSQLObrab;
    // Fifteen fields with indexes 0 to 14, well inside the 64 a FieldMask can cover. The Real
    // fields travel as JSON numbers and the Kem fields as strings.
    static const FieldBinding<R> fields[] = {
        {"Modified", K::ModTime, &R::Modified},
        {"Created", K::CreateTime, &R::Created},
        {"MO", K::Integer, &R::MO},
        {"ObrabAkarPlan", K::Real, &R::ObrabAkarPlan},
        {"ObrabAkarObrab", K::Real, &R::ObrabAkarObrab},
        {"ObrabAkarNeOb", K::Real, &R::ObrabAkarNeOb},
        {"ObrabAkarKolOb", K::Integer, &R::ObrabAkarKolOb},
        {"ObrabAkarSumma", K::Real, &R::ObrabAkarSumma},
        {"ObrabAkarKem", K::Text, &R::ObrabAkarKem},
        {"ObrabDeraPlan", K::Real, &R::ObrabDeraPlan},
        {"ObrabDeraObrab", K::Real, &R::ObrabDeraObrab},
        {"ObrabDeraNeOb", K::Real, &R::ObrabDeraNeOb},
        {"ObrabDeraKolOb", K::Integer, &R::ObrabDeraKolOb},
        {"ObrabDeraSumma", K::Real, &R::ObrabDeraSumma},
        {"ObrabDeraKem", K::Text, &R::ObrabDeraKem},
    };
    return fields;
}

std::span<const FieldBinding<TSQLMestoUkusa>> TSQLMestoUkusa::Bindings()
{
    using R = TSQLMestoUkusa;
    // A single field, so SimpleFieldsSelect gives "ID,Name" for this table.
    static const FieldBinding<R> fields[] = {
        {"Name", K::Text, &R::Name},
    };
    return fields;
}

std::span<const FieldBinding<TSQLRecs>> TSQLRecs::Bindings()
{
    using R = TSQLRecs;
    // Thirty-five fields. The DateTime ones go out as ISO-8601 text and are read back from it.
    // Moving any entry changes the JSON order, the SQL column order and which mask bit stands for
    // which field.
    static const FieldBinding<R> fields[] = {
        {"Modified", K::ModTime, &R::Modified},
        {"Created", K::CreateTime, &R::Created},
        {"Fam", K::Text, &R::Fam},
        {"Im", K::Text, &R::Im},
        {"Ot", K::Text, &R::Ot},
        {"Sex", K::Text, &R::Sex},
        {"Dr", K::DateTime, &R::Dr},
        {"MO", K::Integer, &R::MO},
        {"Children", K::Text, &R::Children},
        {"DateNapad", K::DateTime, &R::DateNapad},
        {"DateObr", K::DateTime, &R::DateObr},
        {"DateIzvl", K::DateTime, &R::DateIzvl},
        {"DateImmunog", K::DateTime, &R::DateImmunog},
        {"DateVakzin", K::DateTime, &R::DateVakzin},
        {"LabIFAKlesh", K::Text, &R::LabIFAKlesh},
        {"LabPCRKlesh", K::Text, &R::LabPCRKlesh},
        {"LabIFAHuman", K::Text, &R::LabIFAHuman},
        {"LabPCRHuman", K::Text, &R::LabPCRHuman},
        {"ZabolKVEKlesh", K::Text, &R::ZabolKVEKlesh},
        {"ZabolKBKlesh", K::Text, &R::ZabolKBKlesh},
        {"ZabolMEKlesh", K::Text, &R::ZabolMEKlesh},
        {"ZabolGAKlesh", K::Text, &R::ZabolGAKlesh},
        {"ZabolKVE", K::Text, &R::ZabolKVE},
        {"ZabolKB", K::Text, &R::ZabolKB},
        {"ZabolME", K::Text, &R::ZabolME},
        {"ZabolGA", K::Text, &R::ZabolGA},
        {"MestoUkusa", K::Integer, &R::MestoUkusa},
        {"MestoName", K::Text, &R::MestoName},
        {"UkusRegion", K::Text, &R::UkusRegion},
        {"UkusLocality", K::Text, &R::UkusLocality},
        {"UkusStreet", K::Text, &R::UkusStreet},
        {"UkusHouse", K::Text, &R::UkusHouse},
        {"UkusFlat", K::Text, &R::UkusFlat},
        {"OblUkusa", K::Text, &R::OblUkusa},
        {"Comment", K::Text, &R::Comment},
    };
    return fields;
}

std::span<const FieldBinding<TSQLWork>> TSQLWork::Bindings()
{
    using R = TSQLWork;
    // DateMark is DateTime and Mark is a number. A kind must match its member's type, because
    // SetText writes only string members and SetReal and SetInteger skip string members.
    static const FieldBinding<R> fields[] = {
        {"Modified", K::ModTime, &R::Modified},
        {"Created", K::CreateTime, &R::Created},
        {"MO", K::Integer, &R::MO},
        {"Mark", K::Integer, &R::Mark},
        {"DateMark", K::DateTime, &R::DateMark},
    };
    return fields;
}

std::span<const FieldBinding<data::TSQLMO>> data::TSQLMO::Bindings()
{
    using R = data::TSQLMO;
    // Actual is an Integer kind here, so it goes out as a number.
    static const FieldBinding<R> fields[] = {
        {"Name", K::Text, &R::Name},       {"FullName", K::Text, &R::FullName},
        {"Address", K::Text, &R::Address}, {"Region", K::Text, &R::Region},
        {"Login", K::Text, &R::Login},     {"Actual", K::Integer, &R::Actual},
    };
    return fields;
}

std::span<const FieldBinding<app_data::TSQLMO>> app_data::TSQLMO::Bindings()
{
    using R = app_data::TSQLMO;
    // Same fields as data::TSQLMO, but Actual is Boolean: it goes out as true or false and is read
    // back from "true", "false" or any number.
    static const FieldBinding<R> fields[] = {
        {"Name", K::Text, &R::Name},       {"FullName", K::Text, &R::FullName},
        {"Address", K::Text, &R::Address}, {"Region", K::Text, &R::Region},
        {"Login", K::Text, &R::Login},     {"Actual", K::Boolean, &R::Actual},
    };
    return fields;
}

std::span<const FieldBinding<TSQLAuthGroup>> TSQLAuthGroup::Bindings()
{
    using R = TSQLAuthGroup;
    // AccessRights is a Text kind, so it is carried as a single string.
    static const FieldBinding<R> fields[] = {
        {"Ident", K::Text, &R::Ident},
        {"SessionTimeout", K::Integer, &R::SessionTimeout},
        {"AccessRights", K::Text, &R::AccessRights},
    };
    return fields;
}

std::span<const FieldBinding<TSQLAuthUser>> TSQLAuthUser::Bindings()
{
    using R = TSQLAuthUser;
    // Data is the only Blob, so record JSON and the simple-field select leave it out. GroupRights
    // holds another record's ID as a number.
    static const FieldBinding<R> fields[] = {
        {"LogonName", K::Text, &R::LogonName},
        {"DisplayName", K::Text, &R::DisplayName},
        {"PasswordHashHexa", K::Text, &R::PasswordHashHexa},
        {"GroupRights", K::Reference, &R::GroupRights},
        {"Data", K::Blob, &R::Data},
    };
    return fields;
}

std::span<const FieldBinding<TSQLUser>> TSQLUser::Bindings()
{
    using R = TSQLUser;
    // The first five entries match the AuthUser table entry for entry and in order. Role, as an
    // Enumeration, travels as its ordinal number.
    static const FieldBinding<R> fields[] = {
        {"LogonName", K::Text, &R::LogonName},
        {"DisplayName", K::Text, &R::DisplayName},
        {"PasswordHashHexa", K::Text, &R::PasswordHashHexa},
        {"GroupRights", K::Reference, &R::GroupRights},
        {"Data", K::Blob, &R::Data},
        {"MO", K::Reference, &R::MO},
        {"Role", K::Enumeration, &R::Role},
        {"MOReadOnly", K::Integer, &R::MOReadOnly},
        {"DateB", K::DateTime, &R::DateB},
        {"DateE", K::DateTime, &R::DateE},
    };
    return fields;
}
