// Appendix 4 (stocks of anti-tick agents) and the treatments report (acaricidal
// treatments on sheet 1, rodent control on sheet 2): each organisation's figures
// as it filed them.

#include "reports/excel_module.h"
#include "reports/report_files.h"
#include "reports/stat_report.h"
#include "reports/stat_report_state.h"
#include "server_link/sql_table.h"

namespace {

bool IsExempt(const TStatReportState& state) { return state.Organisation.Name == ExemptMOName; }

void SetIntegerCell(TStatReportState& state, int column, std::string_view field)
{
    // An empty or non-numeric field reads as 0, so the cell shows 0 rather than staying blank; the
    // value goes in as a double, the type SetValue is given.
    state.Cell(state.R, column).SetValue(static_cast<double>(state.FieldInteger(field)));
}

// One treatments row from the fields named prefix + Plan, Obrab, NeOb, KolOb,
// Summa and Kem.
void WriteTreatmentRow(TStatReportState& state, const std::string& prefix)
{
    // Only KolOb is read as a whole number; the other figures keep their fractions, and the two
    // texts go through LiteralText.
    state.Cell(state.R, 1).SetValue(LiteralText(state.FieldText("MOName")));
    state.Cell(state.R, 2).SetValue(state.FieldFloat(prefix + "Plan"));
    state.Cell(state.R, 3).SetValue(state.FieldFloat(prefix + "Obrab"));
    state.Cell(state.R, 4).SetValue(state.FieldFloat(prefix + "NeOb"));
    SetIntegerCell(state, 5, prefix + "KolOb");
    state.Cell(state.R, 6).SetValue(state.FieldFloat(prefix + "Summa"));
    state.Cell(state.R, 7).SetValue(LiteralText(state.FieldText(prefix + "Kem")));
}

// With no answer row there is no MOName, so the name comes from the organisation record; columns 2
// to 6 get 0, column 7 (the Kem text) stays empty, and all seven cells are coloured.
void WriteMissingTreatmentRow(TStatReportState& state)
{
    state.Cell(state.R, 1).SetValue(LiteralText(state.Organisation.Name));
    state.ZeroCells(2, 6);
    SetRangeColor(state.Sheet->RCRange(state.R, 1, state.R, 7), MissingFiguresColor);
}

} // namespace

void WriteStocks(TStatReportState& state)
{
    // An exempt organisation without figures is counted in k and its row R is left untouched; any
    // other gets zeros and the missing-figures colour.
    if (state.Answer->RowCount() == 0) {
        if (IsExempt(state)) {
            ++state.k;
            return;
        }
        state.Cell(state.R, 1).SetValue(LiteralText(state.Organisation.Name));
        state.ZeroCells(2, 10);
        SetRangeColor(state.Sheet->RCRange(state.R, 1, state.R, 10), MissingFiguresColor);
        return;
    }
    // Only the first answer row is read; further rows of the same organisation are ignored.
    state.AnswerRow = 1;
    state.Cell(state.R, 1).SetValue(LiteralText(state.FieldText("MOName")));
    // Columns 2, 5 and 8 get a SUM formula from SetTotalFormula with the two columns after each;
    // those columns take the fields ending in MO and AO.
    SetTotalFormula(*state.Sheet, "SUM", state.R, 2, 3, 4, true);
    SetIntegerCell(state, 3, "IGMO");
    SetIntegerCell(state, 4, "IGAO");
    SetTotalFormula(*state.Sheet, "SUM", state.R, 5, 6, 7, true);
    SetIntegerCell(state, 6, "YOMO");
    SetIntegerCell(state, 7, "YOAO");
    SetTotalFormula(*state.Sheet, "SUM", state.R, 8, 9, 10, true);
    SetIntegerCell(state, 9, "ANMO");
    SetIntegerCell(state, 10, "ANAO");
}

void WriteTreatments(TStatReportState& state)
{
    // Sheet 2 may be absent, in which case second is null and only sheet 1 is written.
    IXLSWorksheet* first = state.Workbook->WorkSheets(1);
    IXLSWorksheet* second = state.Workbook->WorkSheets(2);
    if (state.Answer->RowCount() == 0) {
        if (IsExempt(state)) {
            ++state.k;
            return;
        }
        WriteMissingTreatmentRow(state);
        if (second) {
            state.Sheet = second;
            WriteMissingTreatmentRow(state);
        }
        // Sheet is set back to sheet 1 on every path, so the next organisation starts there, as
        // the state expects.
        state.Sheet = first;
        return;
    }
    // Both sheets use the same row R, so an organisation sits on the same row number on each
    // sheet.
    state.AnswerRow = 1;
    WriteTreatmentRow(state, "ObrabAkar");
    if (second) {
        state.Sheet = second;
        WriteTreatmentRow(state, "ObrabDera");
    }
    state.Sheet = first;
}
