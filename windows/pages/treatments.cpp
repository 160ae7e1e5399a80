/*
 * Moves the treatments page's two groups to and from the organisation's TSQLObrab row.
 * TreatmentFields maps one group's edits onto the row's member pointers, so Show and Read serve
 * both groups through AkarFields or DeraFields. Saving converts every edit first, then reads the
 * stored row, copies the twelve entered fields and MO into it and lets WriteOrganisationRow update
 * or add depending on that read.
 */
#include "windows/pages/treatments.h"

#include <QLineEdit>

#include "records/data_records.h"
#include "server_link/connection.h"
#include "windows/pages/client_state.h"
#include "windows/pages/figure_group.h"
#include "windows/pages/organisation_row.h"
#include "windows/pages/server_reason.h"
#include "windows/pages/treatments_page.h"

namespace {

// The fields of one treatment group in TSQLObrab.
struct TreatmentFields {
    // Same order as TreatmentEdits: planned, treated and untreated area, object count and cost,
    // then the own-forces answer kept as text.
    double TSQLObrab::*plan;
    double TSQLObrab::*treated;
    double TSQLObrab::*untreated;
    std::int32_t TSQLObrab::*objects;
    double TSQLObrab::*cost;
    std::string TSQLObrab::*ownForces;
};

constexpr TreatmentFields AkarFields = {&TSQLObrab::ObrabAkarPlan,  &TSQLObrab::ObrabAkarObrab,
                                        &TSQLObrab::ObrabAkarNeOb,  &TSQLObrab::ObrabAkarKolOb,
                                        &TSQLObrab::ObrabAkarSumma, &TSQLObrab::ObrabAkarKem};
constexpr TreatmentFields DeraFields = {&TSQLObrab::ObrabDeraPlan,  &TSQLObrab::ObrabDeraObrab,
                                        &TSQLObrab::ObrabDeraNeOb,  &TSQLObrab::ObrabDeraKolOb,
                                        &TSQLObrab::ObrabDeraSumma, &TSQLObrab::ObrabDeraKem};

// With found false every figure shows 0 and the yes/no group gets "Д", the same defaults for a
// missing row and a failed read.
void Show(const TreatmentEdits& edits, const TreatmentFields& fields, const TSQLObrab& row, bool found)
{
    ShowAmount(edits.plan, found ? row.*fields.plan : 0);
    ShowAmount(edits.treated, found ? row.*fields.treated : 0);
    ShowAmount(edits.untreated, found ? row.*fields.untreated : 0);
    ShowWhole(edits.objects, found ? row.*fields.objects : 0);
    ShowAmount(edits.cost, found ? row.*fields.cost : 0);
    edits.group->setYesNoValue(found ? row.*fields.ownForces : std::string("Д"));
}

// Reads one group's edits into `row`; false after a conversion error.
bool Read(const TreatmentEdits& edits, const TreatmentFields& fields, TSQLObrab& row)
{
    // The chain stops at the first edit that fails to convert, leaving the later fields of row
    // unset, so a false result means row must be dropped.
    if (!ReadAmount(edits.plan, row.*fields.plan) || !ReadAmount(edits.treated, row.*fields.treated) ||
        !ReadAmount(edits.untreated, row.*fields.untreated) ||
        !ReadWhole(edits.objects, row.*fields.objects) || !ReadAmount(edits.cost, row.*fields.cost))
        return false;
    row.*fields.ownForces = edits.group->yesNoValue();
    return true;
}

} // namespace

void LoadObrab(const TreatmentsPage& page, const ClientState& state)
{
    TSQLObrab row;
    const RowRead read = ReadOrganisationRow(row, state.CurrentMO);
    Show(page.akar(), AkarFields, row, read == RowRead::Found);
    Show(page.dera(), DeraFields, row, read == RowRead::Found);
    if (read == RowRead::Failed)
        ShowServerFailure(QStringLiteral("Не удалось прочитать данные об обработках."), *Client);
}

bool SaveObrab(const TreatmentsPage& page, const ClientState& state)
{
    TSQLObrab entered;
    // Both groups are converted before the server is asked anything; Dera is not read when Akar
    // fails.
    if (!Read(page.akar(), AkarFields, entered) || !Read(page.dera(), DeraFields, entered))
        return false;
    TSQLObrab row;
    // The stored row keeps the fields this page does not edit at their server values, and the read
    // tells WriteOrganisationRow whether to update or add.
    const RowRead read = ReadOrganisationRow(row, state.CurrentMO);
    if (read == RowRead::Failed) {
        ShowServerFailure(
            QStringLiteral("Данные об обработках не сохранены: не удалось прочитать прежние данные."),
            *Client);
        return false;
    }
    // Only the twelve page fields come from entered; everything else in row comes from the read.
    for (const TreatmentFields* fields : {&AkarFields, &DeraFields}) {
        row.*fields->plan = entered.*fields->plan;
        row.*fields->treated = entered.*fields->treated;
        row.*fields->untreated = entered.*fields->untreated;
        row.*fields->objects = entered.*fields->objects;
        row.*fields->cost = entered.*fields->cost;
        row.*fields->ownForces = entered.*fields->ownForces;
    }
    // MO is set after the copy, so a row that is new because none was found still carries the
    // organisation.
    row.MO = state.CurrentMO;
    return WriteOrganisationRow(row, read, state.CurrentMO,
                                {QStringLiteral("Данные об обработках сохранены."),
                                 QStringLiteral("Данные об обработках не сохранены."),
                                 QStringLiteral("Данные об обработках: сервер не подтвердил сохранение."),
                                 QStringLiteral("данные")}) == RowWrite::Stored;
}
