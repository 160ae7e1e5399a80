#pragma once
// The working state of one statistics report and the nested operations that the
// kinds' writers share. Internal to the reports layer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/data_records.h"
#include "records/date_time.h"
#include "reports/report_context.h"
#include "xls/xls_workbook.h"

class TSQLTable;

// Fill colours as 0x00BBGGRR.
constexpr std::uint32_t RGBColor(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}
inline constexpr std::uint32_t PersonInfectionColor = RGBColor(250, 100, 100);
inline constexpr std::uint32_t TickInfectionColor = RGBColor(250, 150, 250);
inline constexpr std::uint32_t MissingFiguresColor = RGBColor(142, 35, 35);
inline constexpr std::uint32_t NoBittenColor = RGBColor(192, 192, 192);
inline constexpr std::uint32_t TotalsColor = RGBColor(255, 255, 225);

// Additions to cells gathered over one organisation's answer rows and written
// when the answer is done: the same numbers and fills as adding case by case
// (an empty cell takes the sum, a cell holding a number gets it added), with one
// write per cell instead of one per case.
class TPendingCells {
public:
    void Add(int row, int column, std::int64_t n);
    void Fill(int row, int column, std::uint32_t colour);
    // AddToCell with each sum, then the fills, in the order the cells were first
    // touched; empties the list.
    void Flush(IXLSWorksheet& sheet);

private:
    struct Entry {
        int row = 0;
        int column = 0;
        std::int64_t sum = 0;
        bool added = false;
        bool filled = false;
        std::uint32_t colour = 0;
    };
    Entry& At(int row, int column);

    std::vector<Entry> m_entries;
    // Per sheet row, the entry index of each column (-1 none); the last row used
    // is kept at hand, since an organisation's counts go to one row.
    std::unordered_map<int, std::vector<int>> m_rows;
    int m_lastRow = 0;
    std::vector<int>* m_lastSlots = nullptr;
};

struct TStatReportState {
    const ReportContext* Context = nullptr; // set by MakeStatReport
    int Kind = 0;
    int Basis = 0;
    TDateTime DateFrom = 0;
    TDateTime DateTo = 0;
    std::shared_ptr<TXLSWorkbook> Workbook;
    IXLSWorksheet* Sheet = nullptr;     // sheet 1 at the start of every organisation
    data::TSQLMO Organisation;          // ID and Name filled
    const TSQLTable* Answer = nullptr;  // the organisation's answer, or none
    int AnswerRow = 0;                  // 1..RowCount
    int ChildrenFlag = 0;               // appendix 1
    int j = 0;                          // organisations processed
    int k = 0;                          // organisations skipped
    int R = 0;                          // sheet row of the organisation, then totals
    std::uint32_t Colour = 0;           // appendix 3: fill of the block
    std::optional<bool> NoBittenMarked; // appendices 2 and 3 of one day, an organisation without
                                        // cases: its daily mark "no one bitten" was filed
    TPendingCells Pending;              // appendices 1 to 3: the counts of the answer

private:
    mutable std::vector<std::pair<std::string, int>> m_columns;

public:
    // Makes answer the current one and forgets the columns looked up in the last.
    void SetAnswer(const TSQLTable* answer)
    {
        Answer = answer;
        m_columns.clear();
    }

    IXLSRange Cell(int row, int column) { return Sheet->Cells(row, column); }
    int UsedColumns() { return Sheet->UsedRange().ColumnsCount(); }
    int UsedRows() { return Sheet->UsedRange().RowsCount(); }

    // The answer's column of a name (FieldIndex, remembered per answer); -1 when
    // the answer lacks it.
    int Column(std::string_view fieldName) const;
    // The answer row's value of a column as text; "" for a column it lacks.
    std::string_view FieldText(std::string_view fieldName) const;
    // The same read as an integer; 0 for empty, non-numeric or missing.
    std::int64_t FieldInteger(std::string_view fieldName) const;
    double FieldFloat(std::string_view fieldName) const;

    // The answer row's value equals text exactly.
    bool FieldEquals(std::string_view fieldName, std::string_view text) const;
    // Number 0 into row R, columns from..to; nothing when to < from.
    void ZeroCells(int fromColumn, int toColumn);
    // The totals row of kinds 2 to 5 on the current sheet; nothing for other kinds.
    void AddTotals();
    // Appendix 1: adds the current case to the row of a group (0 to 8).
    void AddCounts(int group);
    // Appendix 3: one tested-count cell and its four infection cells.
    void AddLabCounts(int column, int base, bool tick, bool notTested);
    void AddDiseaseCell(std::string_view fieldName, int offset, int base, std::uint32_t colour,
                        bool notTested);
    // Appendices 2 and 3: colours row R of an organisation without cases by its
    // daily mark, on one-day periods only.
    void MarkNoRecordsRow();
};

// The base SELECT of a kind (before " WHERE ").
std::string StatReportBaseSql(int kind);

// Writers of the kinds, run with the organisation's answer in state.Answer.
void WriteAppendix1(TStatReportState& state);
void WriteAppendix2(TStatReportState& state);
void WriteAppendix3(TStatReportState& state);
void WriteStocks(TStatReportState& state);
void WriteTreatments(TStatReportState& state);
// Kind 12: the sheet column of a bite place; a place of 0 or below goes to
// column 15 with the other places.
int RegionReportColumn(std::int64_t placeId);
// Kind 12: one pass; writes every region of the period.
void WriteRegions(TStatReportState& state);
