#pragma once
// The register's own tables as the client exchanges them with the central server.
// Field order below is the wire order; see record.h for how each kind travels.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "records/record.h"

// Abstract base: Modified and Created, packed date-times the client fills itself
// just before a record is sent.
class TSQLRecordWithModTime : public TSQLRecord {
public:
    TTimeLog Modified = 0;
    TTimeLog Created = 0;
};

// Abstract base of a person.
class TSQLPerson : public TSQLRecordWithModTime {
public:
    std::string Fam;
    std::string Im;
    std::string Ot;
    std::string Sex; // "Ж" or "М"
    TDateTime Dr = 0;
};

// A named setting, global (MO = 0) or per organisation.
class TSQLOptions final : public RecordOf<TSQLOptions, TSQLRecord> {
public:
    static constexpr std::string_view Table = "Options";
    static std::span<const FieldBinding<TSQLOptions>> Bindings();

    std::int32_t MO = 0;
    std::string Name;
    std::string Value;
};

// An organisation's stocks of anti-tick agents.
class TSQLRemaining final : public RecordOf<TSQLRemaining, TSQLRecordWithModTime> {
public:
    static constexpr std::string_view Table = "Remaining";
    static std::span<const FieldBinding<TSQLRemaining>> Bindings();

    std::int32_t MO = 0;
    std::int32_t IGMO = 0;
    std::int32_t IGAO = 0;
    std::int32_t YOMO = 0;
    std::int32_t YOAO = 0;
    std::int32_t ANMO = 0;
    std::int32_t ANAO = 0;
};

// An organisation's acaricidal ("Akar") and rodent-control ("Dera") treatments.
class TSQLObrab final : public RecordOf<TSQLObrab, TSQLRecordWithModTime> {
public:
    static constexpr std::string_view Table = "Obrab";
    static std::span<const FieldBinding<TSQLObrab>> Bindings();

    std::int32_t MO = 0;
    double ObrabAkarPlan = 0;
    double ObrabAkarObrab = 0;
    double ObrabAkarNeOb = 0;
    std::int32_t ObrabAkarKolOb = 0;
    double ObrabAkarSumma = 0;
    std::string ObrabAkarKem;
    double ObrabDeraPlan = 0;
    double ObrabDeraObrab = 0;
    double ObrabDeraNeOb = 0;
    std::int32_t ObrabDeraKolOb = 0;
    double ObrabDeraSumma = 0;
    std::string ObrabDeraKem;
};

// The dictionary of bite places.
class TSQLMestoUkusa final : public RecordOf<TSQLMestoUkusa, TSQLRecord> {
public:
    static constexpr std::string_view Table = "MestoUkusa";
    static std::span<const FieldBinding<TSQLMestoUkusa>> Bindings();

    std::string Name;
};

// One tick-bite case.
class TSQLRecs final : public RecordOf<TSQLRecs, TSQLPerson> {
public:
    static constexpr std::string_view Table = "Recs";
    static std::span<const FieldBinding<TSQLRecs>> Bindings();

    // Loads the case of a 1-based row of the case list (ListTable) through the
    // client. Throws std::invalid_argument (the conversion error) when the row is
    // outside the table or the table has no ID column; a case the server does not
    // find comes back with ID 0. Defined by the server link.
    static std::unique_ptr<TSQLRecs> GetCurrent(std::int32_t row);

    std::int32_t MO = 0;
    std::string Children;
    TDateTime DateNapad = 0;
    TDateTime DateObr = 0;
    TDateTime DateIzvl = 0;
    TDateTime DateImmunog = 0;
    TDateTime DateVakzin = 0;
    std::string LabIFAKlesh;
    std::string LabPCRKlesh;
    std::string LabIFAHuman;
    std::string LabPCRHuman;
    std::string ZabolKVEKlesh;
    std::string ZabolKBKlesh;
    std::string ZabolMEKlesh;
    std::string ZabolGAKlesh;
    std::string ZabolKVE;
    std::string ZabolKB;
    std::string ZabolME;
    std::string ZabolGA;
    std::int32_t MestoUkusa = 0;
    std::string MestoName;
    std::string UkusRegion;
    std::string UkusLocality;
    std::string UkusStreet;
    std::string UkusHouse;
    std::string UkusFlat;
    std::string OblUkusa;
    std::string Comment;
};

// An organisation's daily report mark: 0 cases entered after the reporting period,
// 1 cases entered after the mark of absence, 2 no bitten persons that day.
class TSQLWork final : public RecordOf<TSQLWork, TSQLRecordWithModTime> {
public:
    static constexpr std::string_view Table = "Work";
    static std::span<const FieldBinding<TSQLWork>> Bindings();

    std::int32_t MO = 0;
    std::int32_t Mark = 0;
    TDateTime DateMark = 0;
};

namespace data {

// The reports' view of a medical organisation: the same table and fields as the
// model's TSQLMO, with Actual read back as the stored integer 0 or 1.
class TSQLMO final : public RecordOf<TSQLMO, TSQLRecord> {
public:
    static constexpr std::string_view Table = "MO";
    static std::span<const FieldBinding<TSQLMO>> Bindings();

    std::string Name;
    std::string FullName;
    std::string Address;
    std::string Region;
    std::string Login;
    std::int32_t Actual = 0;
};

} // namespace data
