// The region report: every region of the period, and per bite place the
// localities (or streets, or place names) with their numbers of cases.

#include <string>
#include <vector>

#include "reports/excel_module.h"
#include "reports/queries_at_once.h"
#include "reports/report_files.h"
#include "reports/report_queries.h"
#include "reports/stat_report_state.h"
#include "server_link/inline_params.h"
#include "server_link/sql_table.h"
#include "sql/conditions.h"

namespace {

bool IsBlank(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32)
            return false;
    return true;
}

// Adds a text to a cell in text mode: an empty cell takes the text, a cell holding
// a text gets it appended. The whole text is written literally (see LiteralText),
// also after an append: a cell whose text begins with an apostrophe or "=" would
// otherwise lose the apostrophe or turn into a formula.
void AddTextToCell(const IXLSRange& cell, const std::string& text)
{
    const XLSValue value = cell.Value();
    if (value.IsNull()) {
        AddValueToCell(cell, LiteralText(text), false);
        return;
    }
    if (value.IsNumber()) {
        AddValueToCell(cell, text, false);
        return;
    }
    IXLSRange target = cell;
    target.SetValue(LiteralText(value.Text() + text));
}

} // namespace

int RegionReportColumn(std::int64_t placeId)
{
    switch (placeId) {
    case 2: return 2;
    case 3: return 3;
    case 6: return 4;
    case 4: return 5;
    case 5: return 6;
    case 13: return 7;
    case 7: return 8;
    case 8: return 9;
    case 12: return 10;
    case 11: return 13;
    case 9:
    case 10: return 14;
    case 14:
    case 15:
    case 16: return 15;
    default: break;
    }
    // A group without a bite place would land behind the region's name in
    // column 1: it goes to the other places instead.
    if (placeId < 1)
        return 15;
    return placeId + 1 > 256 ? 256 : static_cast<int>(placeId + 1);
}

void WriteRegions(TStatReportState& state)
{
    const TSQLTable& regions = *state.Answer;
    const int n = regions.RowCount();
    if (n == 0) {
        ++state.k;
        return;
    }
    const int regionColumn = regions.FieldIndex("UkusRegion");
    std::vector<std::string> names;
    std::vector<ReportQueryItem> queries;
    for (int d = 1; d <= n; ++d) {
        const std::string region(regionColumn < 0 ? std::string_view() : regions.Get(d, regionColumn));
        // The region travels as a bound value like every other value.
        queries.push_back({"select mo,  MestoUkusa, trim(MestoName) as TrimMestoName, "
                           "trim(UkusLocality) as TrimUkusLocality, trim(UkusStreet) as TrimUkusStreet, "
                           "count(trim(UkusLocality)) as cnt from Recs r  WHERE " +
                               GetPeriodFilter(state.Basis, state.DateFrom, state.DateTo) + " AND " +
                               FormatUTF8(" UkusRegion = ?", {region}) +
                               " GROUP BY MestoUkusa, TrimUkusLocality",
                           StatReportSubject(state.Kind) + ": данные района «" + region + "» не получены"});
        names.push_back(region);
    }
    const std::vector<std::unique_ptr<TSQLTable>> answers = AskAtOnce(
        *state.Context, queries, [&](std::size_t, int answered) {
            state.Context->Step("Районы: " + std::to_string(answered + 1) + " из " + std::to_string(n),
                                answered, n);
        });

    for (int d = 1; d <= n; ++d) {
        state.Context->StopIfCancelled();
        AddTextToCell(state.Cell(d + 2, 1), names[static_cast<std::size_t>(d - 1)]);
        const TSQLTable& groups = *answers[static_cast<std::size_t>(d - 1)];
        const int streetCol = groups.FieldIndex("TrimUkusStreet");
        const int placeCol = groups.FieldIndex("TrimMestoName");
        const int localityCol = groups.FieldIndex("TrimUkusLocality");
        const int idCol = groups.FieldIndex("MestoUkusa");
        const int countCol = groups.FieldIndex("cnt");
        auto text = [&](int row, int col) { return col < 0 ? std::string_view() : groups.Get(row, col); };
        for (int g = 1; g <= groups.RowCount(); ++g) {
            std::string_view label = text(g, streetCol);
            if (IsBlank(label))
                label = text(g, placeCol);
            if (IsBlank(label))
                label = text(g, localityCol);
            const std::int64_t id = idCol < 0 ? 0 : groups.GetAsInteger(g, idCol);
            const std::int64_t count = countCol < 0 ? 0 : groups.GetAsInteger(g, countCol);
            AddTextToCell(state.Cell(d + 2, RegionReportColumn(id)),
                          std::string(label) + " - " + std::to_string(count) + "\n");
        }
    }
    IXLSRange used = state.Sheet->UsedRange();
    SetAllBorders(state.Sheet->RCRange(2, 1, used.RowsCount(), used.ColumnsCount()));
}
