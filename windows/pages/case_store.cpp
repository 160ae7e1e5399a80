/*
 * Wraps the global Client connection for case records: it loads one case by ID or by list row,
 * adds, updates and deletes, and looks up a bite place's name. Each write returns a CaseWrite
 * whose reason is meant for the user. A null Client gives the no-connection reason for writes and
 * an empty record for reads. Failed() collects the last failure's reason and whether the server
 * may have stored the write anyway.
 */
#include "windows/pages/case_store.h"

#include "server_link/connection.h"
#include "server_link/inline_params.h"
#include "windows/pages/server_reason.h"

namespace {

constexpr const char* NoConnection = "Соединение с сервером не установлено.";

CaseWrite Failed() { return {false, LastFailureReason(), Client && WriteOutcomeUnknown(*Client)}; }

} // namespace

std::string AddedCaseCondition(const TSQLRecs& sent)
{
    // Five seconds as a fraction of a day; e.g. Created at 12:00:05 gives a lower bound of
    // 12:00:00.
    constexpr TDateTime ClockMargin = 5.0 / 86400;
    const TTimeLog since = DateTimeToTimeLog(TimeLogToDateTime(sent.Created) - ClockMargin);
    // The dates as they went out, so that the stored texts match whatever their form.
    return FormatUTF8(
        "MO = ? and Fam = ? and Im = ? and Ot = ? and Dr = ? and DateNapad = ? and DateIzvl = ? "
        "and Created >= ? ORDER BY ID DESC",
        {sent.MO, sent.Fam, sent.Im, sent.Ot, DateTimeToIso(sent.Dr), DateTimeToIso(sent.DateNapad),
         DateTimeToIso(sent.DateIzvl), since});
}

std::unique_ptr<TSQLRecs> CaseAtListRow(int row, std::string& failure)
{
    std::unique_ptr<TSQLRecs> record = TSQLRecs::GetCurrent(row);
    failure.clear();
    if (record->ID == 0 && Client && LastCallFailed(*Client))
        failure = LastFailureReason();
    return record;
}

std::unique_ptr<TSQLRecs> LoadCase(std::int64_t id)
{
    auto record = std::make_unique<TSQLRecs>();
    if (Client && id != 0)
        Client->Retrieve(id, *record);
    return record;
}

CaseWrite AddCase(TSQLRecs& record)
{
    if (!Client)
        return {false, NoConnection};
    // Cleared so the server assigns the ID; an Add that returns 0 created no case.
    record.ID = 0;
    if (Client->Add(record) == 0)
        return Failed();
    return {true, {}};
}

CaseWrite UpdateCase(TSQLRecs& record)
{
    if (!Client)
        return {false, NoConnection};
    if (record.ID == 0)
        return {false, "Запись не найдена на сервере."};
    if (!Client->Update(record))
        return Failed();
    return {true, {}};
}

CaseWrite DeleteCase(std::int64_t id)
{
    if (!Client)
        return {false, NoConnection};
    const int blob = Client->CallBack("DELETE", "blob", id, TSQLRecs::Table);
    // Only a 2xx status counts, and any other status returns before the row itself is deleted.
    if (blob < 200 || blob >= 300)
        return Failed();
    if (!Client->Delete(TSQLRecs::Table, id))
        return Failed();
    return {true, {}};
}

std::string BitePlaceName(std::int32_t id)
{
    TSQLMestoUkusa place;
    if (Client)
        Client->Retrieve("ID = ?", {id}, place);
    return place.Name;
}
