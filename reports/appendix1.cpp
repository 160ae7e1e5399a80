// Appendix 1: the operative summary of the period for the whole region. Every
// organisation adds into the same nine rows.

#include "reports/excel_module.h"
#include "reports/stat_report_state.h"
#include "server_link/sql_table.h"

// Adds the current answer row into sheet row group + 3 through Pending. One case goes into column
// 2, and the Vakzin, Immunog, LabKlesh and LabHuman values go into columns 4, 6, 8 and 10. When
// ChildrenFlag is 1, it also adds one case into column 3 and the same values into columns 5, 7, 9
// and 11. Any group but 0 also colours the case cells.
void TStatReportState::AddCounts(int group)
{
    // Group 0 lands on row 3 and group 8 on row 11, giving the nine rows.
    const int row = group + 3;
    const auto vakzin = static_cast<std::int32_t>(FieldInteger("Vakzin"));
    const auto immunog = static_cast<std::int32_t>(FieldInteger("Immunog"));
    const auto labKlesh = static_cast<std::int32_t>(FieldInteger("LabKlesh"));
    const auto labHuman = static_cast<std::int32_t>(FieldInteger("LabHuman"));

    Pending.Add(row, 2, 1);
    if (group != 0)
        Pending.Fill(row, 2, PersonInfectionColor);
    if (ChildrenFlag == 1) {
        Pending.Add(row, 3, 1);
        if (group != 0)
            Pending.Fill(row, 3, PersonInfectionColor);
        Pending.Add(row, 5, vakzin);
        Pending.Add(row, 7, immunog);
        Pending.Add(row, 9, labKlesh);
        Pending.Add(row, 11, labHuman);
    }
    Pending.Add(row, 4, vakzin);
    Pending.Add(row, 6, immunog);
    Pending.Add(row, 8, labKlesh);
    Pending.Add(row, 10, labHuman);
}

void WriteAppendix1(TStatReportState& state)
{
    static const struct {
        const char* field;
        int group;
    } infections[] = {{"ZabolKVE", 1}, {"ZabolKB", 3}, {"ZabolME", 5}, {"ZabolGA", 7}};

    for (state.AnswerRow = 1; state.AnswerRow <= state.Answer->RowCount(); ++state.AnswerRow) {
        state.ChildrenFlag = static_cast<int>(state.FieldInteger("Children"));
        state.AddCounts(0);
        for (const auto& infection : infections) {
            if (!state.FieldEquals(infection.field, "Д"))
                continue;
            // An infection marked exactly "Д" counts in its own group, and with LabHuman "1" also
            // in the next, so ZabolKB on such a row adds to rows 6 and 7.
            state.AddCounts(infection.group);
            if (state.FieldEquals("LabHuman", "1"))
                state.AddCounts(infection.group + 1);
        }
    }
    // Nothing reaches the sheet before this; each pending sum is then added to what its cell
    // already holds.
    state.Pending.Flush(*state.Sheet);
}
