// Appendices 2 (cases, children and bite places per organisation) and 3
// (laboratory tests and infections found, ticks and persons, per organisation).

#include "reports/excel_module.h"
#include "reports/report_files.h"
#include "reports/stat_report_state.h"
#include "server_link/sql_table.h"

namespace {

// A sheet holds 256 columns; a bite-place id beyond them has no column.
constexpr int MaxSheetColumn = 256;

// An organisation without cases: its name, zeros across the used columns, then
// the colour of its daily mark.
void WriteNoRecordsRow(TStatReportState& state)
{
    state.Cell(state.R, 1).SetValue(LiteralText(state.Organisation.Name));
    state.ZeroCells(2, state.UsedColumns());
    state.MarkNoRecordsRow();
}

} // namespace

TPendingCells::Entry& TPendingCells::At(int row, int column)
{
    if (!m_lastSlots || m_lastRow != row) {
        m_lastRow = row;
        m_lastSlots = &m_rows[row];
    }
    std::vector<int>& slots = *m_lastSlots;
    if (column >= static_cast<int>(slots.size()))
        slots.resize(static_cast<std::size_t>(column) + 1, -1);
    int& slot = slots[static_cast<std::size_t>(column)];
    if (slot < 0) {
        slot = static_cast<int>(m_entries.size());
        m_entries.emplace_back();
        m_entries.back().row = row;
        m_entries.back().column = column;
    }
    return m_entries[static_cast<std::size_t>(slot)];
}

void TPendingCells::Add(int row, int column, std::int64_t n)
{
    Entry& entry = At(row, column);
    entry.sum += n;
    entry.added = true;
}

void TPendingCells::Fill(int row, int column, std::uint32_t colour)
{
    Entry& entry = At(row, column);
    entry.filled = true;
    entry.colour = colour;
}

void TPendingCells::Flush(IXLSWorksheet& sheet)
{
    for (const Entry& entry : m_entries) {
        IXLSRange cell = sheet.Cells(entry.row, entry.column);
        if (entry.added)
            AddToCell(cell, static_cast<std::int32_t>(entry.sum));
        if (entry.filled)
            SetRangeColor(cell, entry.colour);
    }
    m_entries.clear();
    m_rows.clear();
    m_lastSlots = nullptr;
}

void WriteAppendix2(TStatReportState& state)
{
    const int n = state.Answer->RowCount();
    if (n == 0) {
        WriteNoRecordsRow(state);
        return;
    }
    state.AnswerRow = 1;
    state.Cell(state.R, 1).SetValue(LiteralText(state.FieldText("MOName")));
    state.Cell(state.R, 2).SetValue(n);
    state.ZeroCells(3, 19);
    for (state.AnswerRow = 1; state.AnswerRow <= n; ++state.AnswerRow) {
        state.Pending.Add(state.R, 3, state.FieldInteger("Children"));
        // A case without a bite place (0 or empty) is counted in the total only;
        // column 3 holds the children.
        const std::int64_t place = state.FieldInteger("MestoUkusa");
        if (place >= 1 && place + 3 <= MaxSheetColumn)
            state.Pending.Add(state.R, static_cast<int>(place) + 3, 1);
    }
    state.Pending.Flush(*state.Sheet);
}

void TStatReportState::AddDiseaseCell(std::string_view fieldName, int offset, int base, std::uint32_t colour,
                                      bool notTested)
{
    const int column = base + offset;
    if (notTested) {
        Pending.Add(R, column, 0);
        return;
    }
    // Yes/no mode of AddValueToCell: 1 for exactly "Д", otherwise 0.
    const bool yes = FieldText(fieldName) == "Д";
    if (yes)
        Pending.Fill(R, column, colour);
    Pending.Add(R, column, yes ? 1 : 0);
}

void TStatReportState::AddLabCounts(int column, int base, bool tick, bool notTested)
{
    // The infection flags, of the tick (suffix "Klesh") or of the person.
    static const std::string_view tickFields[] = {"ZabolKVEKlesh", "ZabolKBKlesh", "ZabolMEKlesh",
                                                  "ZabolGAKlesh"};
    static const std::string_view personFields[] = {"ZabolKVE", "ZabolKB", "ZabolME", "ZabolGA"};
    const std::string_view* fields = tick ? tickFields : personFields;
    Colour = tick ? TickInfectionColor : PersonInfectionColor;
    Pending.Add(R, column, notTested ? 0 : 1);
    for (int i = 0; i < 4; ++i)
        AddDiseaseCell(fields[i], 5 + i, base, Colour, notTested);
}

namespace {

// One block of appendix 3 for the current answer row: the tested count in column,
// then the counts by ELISA and by PCR, each with its four infections. A case
// tested by neither method adds 0 to every column of the block.
void AddLabBlock(TStatReportState& state, std::string_view elisaField, std::string_view pcrField, int column,
                 int base, bool tick)
{
    const bool elisa = state.FieldEquals(elisaField, "Д");
    const bool pcr = state.FieldEquals(pcrField, "Д");
    const bool tested = elisa || pcr;
    state.AddLabCounts(column, base, tick, !tested);
    state.AddLabCounts(column + 1, base + 4, tick, !tested || !elisa);
    state.AddLabCounts(column + 2, base + 8, tick, !tested || !pcr);
}

} // namespace

void WriteAppendix3(TStatReportState& state)
{
    const int n = state.Answer->RowCount();
    if (n == 0) {
        WriteNoRecordsRow(state);
        return;
    }
    state.AnswerRow = 1;
    state.Cell(state.R, 1).SetValue(LiteralText(state.FieldText("MOName")));
    for (state.AnswerRow = 1; state.AnswerRow <= n; ++state.AnswerRow) {
        AddLabBlock(state, "LabIFAKlesh", "LabPCRKlesh", 2, 0, true);
        AddLabBlock(state, "LabIFAHuman", "LabPCRHuman", 17, 15, false);
    }
    state.Pending.Flush(*state.Sheet);
}
