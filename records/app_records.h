#pragma once
// The records the server link declares itself: the model's medical organisation
// (Actual as a Boolean), the framework's user and group tables and the register's
// user record on top of the framework's user.

#include <cstdint>
#include <span>
#include <string>

#include "records/record.h"

namespace app_data {

// A medical organisation as the model registers it.
class TSQLMO final : public RecordOf<TSQLMO, TSQLRecord> {
public:
    static constexpr std::string_view Table = "MO";
    static std::span<const FieldBinding<TSQLMO>> Bindings();

    std::string Name;
    std::string FullName;
    std::string Address;
    std::string Region;
    std::string Login;
    bool Actual = false;
};

} // namespace app_data

using app_data::TSQLMO;

// The framework's group of users.
class TSQLAuthGroup final : public RecordOf<TSQLAuthGroup, TSQLRecord> {
public:
    static constexpr std::string_view Table = "AuthGroup";
    static std::span<const FieldBinding<TSQLAuthGroup>> Bindings();

    std::string Ident;
    std::int32_t SessionTimeout = 0; // minutes
    std::string AccessRights;
};

// The framework's user; Data is a BLOB and never travels with the record.
class TSQLAuthUser : public RecordOf<TSQLAuthUser, TSQLRecord> {
public:
    static constexpr std::string_view Table = "AuthUser";
    static std::span<const FieldBinding<TSQLAuthUser>> Bindings();

    std::string LogonName;
    std::string DisplayName;
    std::string PasswordHashHexa;
    std::int64_t GroupRights = 0; // TSQLAuthGroup ID
    std::string Data;
};

// The register's user: the framework's user plus organisation, role and validity.
// Not part of the model; only the user import builds such records.
class TSQLUser final : public RecordOf<TSQLUser, TSQLAuthUser> {
public:
    static constexpr std::string_view Table = "AuthUser";
    static std::span<const FieldBinding<TSQLUser>> Bindings();

    std::int64_t MO = 0; // TSQLMO ID
    TUserRole Role = urNone;
    std::int32_t MOReadOnly = 0;
    TDateTime DateB = 0;
    TDateTime DateE = 0;
};
