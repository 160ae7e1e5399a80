/*
 * Builds the statistics reports: opens the kind's template, lists the organisations, asks every
 * organisation's figures at once (the region report asks for one list of regions instead), and
 * writes one pass per organisation through the kind's writer in the order of the list. It then
 * adds totals and borders and saves. TStatReportState carries the sheet, the current answer and
 * row, and the organisation between these steps; its field readers turn a missing field, or a text
 * that is no number, into an empty text or 0. Kind 10 is handed to MakeWorkReport before any of
 * this.
 */
#include "reports/stat_report.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "reports/excel_module.h"
#include "reports/queries_at_once.h"
#include "reports/report_files.h"
#include "reports/report_queries.h"
#include "reports/stat_report_state.h"
#include "reports/work_report.h"
#include "server_link/cancel_token.h"
#include "server_link/inline_params.h"
#include "server_link/rest_client.h"
#include "server_link/sql_table.h"
#include "sql/conditions.h"

namespace {

// Kind 5's template has a name of its own; every other kind uses "приложение №" and its number, so
// kind 12 opens "приложение №12".
std::string TemplateName(int kind)
{
    if (kind == 5)
        return "отчёт об обработках";
    return "приложение №" + std::to_string(kind);
}

// A kind without a case here writes nothing for the organisation, though the caller still counts
// the pass with ++state.j.
void WriteKind(TStatReportState& state)
{
    switch (state.Kind) {
    case 1: WriteAppendix1(state); break;
    case 2: WriteAppendix2(state); break;
    case 3: WriteAppendix3(state); break;
    case 4: WriteStocks(state); break;
    case 5: WriteTreatments(state); break;
    case 12: WriteRegions(state); break;
    default: break;
    }
}

// The organisation's query: base, " WHERE ", organisation and period conditions;
// the region report has no organisation condition and sorts its regions.
std::string OrganisationSql(const TStatReportState& state)
{
    if (state.Kind == 12)
        return StatReportBaseSql(12) + " WHERE " +
               GetPeriodFilter(state.Basis, state.DateFrom, state.DateTo) + " ORDER BY UkusRegion";
    return StatReportBaseSql(state.Kind) + " WHERE " +
           GetMOFilter(static_cast<std::int32_t>(state.Organisation.ID)) + " AND " +
           GetPeriodFilter(state.Basis, state.DateFrom, state.DateTo);
}

// The whole text is a number: an optional sign, digits, a decimal point, an
// exponent. "10,5" or "12 мл" are not; reading their leading digits would put a
// made-up figure into the report.
bool IsNumberText(std::string_view text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes a leading minus but not a plus, so a plus is skipped here; a lone "+" is
    // then empty and refused.
    if (begin != end && *begin == '+')
        ++begin;
    if (begin == end)
        return false;
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    // Example: "12.5" passes; "12 мл" stops at the space, so ptr falls short of end; "inf" and
    // "nan" parse but are not finite, and are refused.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// One organisation of the walk, kept by value so its row can be written after its record is gone.
struct Walked {
    std::int64_t id = 0;
    std::string name;
};

// Appendices 2 and 3 of one day colour the row of an organisation without cases
// by its daily mark "no one bitten": the marks of those organisations, asked at
// once (none for the others).
std::vector<std::optional<bool>> AskNoBittenMarks(const TStatReportState& state,
                                                  const std::vector<Walked>& walk,
                                                  const std::vector<std::unique_ptr<TSQLTable>>& answers)
{
    std::vector<std::optional<bool>> marks(walk.size());
    // Only kinds 2 and 3 over a one-day period ask; otherwise every mark stays empty.
    if ((state.Kind != 2 && state.Kind != 3) || state.DateFrom != state.DateTo)
        return marks;
    std::vector<ReportQueryItem> queries;
    std::vector<std::size_t> asked;
    for (std::size_t i = 0; i < walk.size(); ++i) {
        // Organisations whose answer has rows need no mark and keep an empty one.
        if (answers[i]->RowCount() != 0)
            continue;
        const std::string where = FormatUTF8("mo = ? and datemark = ? and mark = ?",
                                             {walk[i].id, DateTimeToBoundIso(state.DateFrom), 2});
        queries.push_back({RetrieveSql(TSQLWork(), where), StatReportSubject(state.Kind) +
                                                               ": дневная отметка организации «" +
                                                               walk[i].name + "» не получена"});
        asked.push_back(i);
    }
    const std::vector<std::unique_ptr<TSQLTable>> found = AskAtOnce(*state.Context, queries);
    // found[q] answers queries[q], and asked maps it back to the walk position; a mark is true
    // when the query found a record with a non-zero ID.
    for (std::size_t q = 0; q < found.size(); ++q) {
        TSQLWork work;
        TSQLRecordFill fill(work, found[q].get());
        fill.FillOne();
        marks[asked[q]] = work.ID != 0;
    }
    return marks;
}

} // namespace

// Looks in m_columns first; a new name is asked of the answer once and stored, a missing field's
// -1 included.
int TStatReportState::Column(std::string_view fieldName) const
{
    if (!Answer)
        return -1;
    for (const auto& [name, index] : m_columns)
        if (name == fieldName)
            return index;
    const int index = Answer->FieldIndex(fieldName);
    m_columns.emplace_back(std::string(fieldName), index);
    return index;
}

std::string_view TStatReportState::FieldText(std::string_view fieldName) const
{
    const int col = Column(fieldName);
    if (col < 0)
        return {};
    return Answer->Get(AnswerRow, col);
}

std::int64_t TStatReportState::FieldInteger(std::string_view fieldName) const
{
    const int col = Column(fieldName);
    // A text that is not wholly a number, such as "10,5", reads as 0 rather than as its leading
    // digits.
    if (col < 0 || !IsNumberText(Answer->Get(AnswerRow, col)))
        return 0;
    return Answer->GetAsInteger(AnswerRow, col);
}

double TStatReportState::FieldFloat(std::string_view fieldName) const
{
    const int col = Column(fieldName);
    if (col < 0 || !IsNumberText(Answer->Get(AnswerRow, col)))
        return 0;
    return Answer->GetAsFloat(AnswerRow, col);
}

bool TStatReportState::FieldEquals(std::string_view fieldName, std::string_view text) const
{
    return FieldText(fieldName) == text;
}

// Writes 0 into row R from fromColumn through toColumn, both ends included; nothing is written
// when fromColumn exceeds toColumn.
void TStatReportState::ZeroCells(int fromColumn, int toColumn)
{
    for (int column = fromColumn; column <= toColumn; ++column)
        Cell(R, column).SetValue(0);
}

void TStatReportState::AddTotals()
{
    // Only kinds 2 to 5 get a totals row.
    if (Kind < 2 || Kind > 5)
        return;
    // Example: for kind 2 with j 10 and k 0, t is 13, and the sums cover rows 3 to 12.
    const int t = j - k + (Kind == 3 ? 4 : 3);
    R = t;
    const int fullColumns = UsedColumns();
    // Kind 5 leaves its last used column out of the sums.
    const int sumColumns = Kind == 5 ? fullColumns - 1 : fullColumns;
    for (int column = 2; column <= sumColumns; ++column)
        SetTotalFormula(*Sheet, "SUM", t, column, 3, t - 1, false);
    Cell(t, 1).SetValue("Итого");
    const int u = UsedRows();
    IXLSRange totals = Sheet->RCRange(u, 1, t, fullColumns);
    SetRangeColor(totals, TotalsColor);
    SetRangeBold(totals, true);
}

void TStatReportState::MarkNoRecordsRow()
{
    if (DateFrom != DateTo)
        return;
    // Reaching here without having asked for the mark is a program error, so it raises logic_error
    // rather than a text meant for the user.
    if (!NoBittenMarked)
        throw std::logic_error("the daily mark of «" + Organisation.Name + "» was not asked for");
    const int columns = UsedColumns();
    // A day marked "no one bitten" gets NoBittenColor; an unmarked day other than today gets
    // MissingFiguresColor; today, if unmarked, stays uncoloured.
    if (*NoBittenMarked)
        SetRangeColor(Sheet->RCRange(R, 1, R, columns), NoBittenColor);
    else if (std::floor(DateFrom) != Today())
        SetRangeColor(Sheet->RCRange(R, 1, R, columns), MissingFiguresColor);
}

std::string MakeStatReport(bool Local, int Kind, int Basis, TDateTime DateFrom, TDateTime DateTo)
{
    return MakeStatReport(ReportContext::Current(), Local, Kind, Basis, DateFrom, DateTo);
}

std::string MakeStatReport(const ReportContext& context, bool /*Local*/, int Kind, int Basis,
                           TDateTime DateFrom, TDateTime DateTo)
{
    // Kind 10 has its own builder and returns before any template, cancel scope or query here.
    if (Kind == 10)
        return MakeWorkReport(context, DateFrom, DateTo);
    std::optional<CancelScope> cancelScope;
    if (context.cancel)
        cancelScope.emplace(*context.cancel);

    TStatReportState state;
    state.Context = &context;
    state.Kind = Kind;
    // Stocks and treatments have no attack or visit date: they always go by the
    // record's entry time, whatever basis the page shows.
    state.Basis = (Kind == 4 || Kind == 5) ? BasisCreated : Basis;
    state.DateFrom = DateFrom;
    state.DateTo = DateTo;

    const std::string templateName = TemplateName(Kind);
    OpenReportTemplate(state.Workbook, context, templateName);
    const std::string subject = StatReportSubject(Kind);
    // The organisation list needs a client, so a missing one is raised before any step is told.
    if (!context.client)
        RaiseLastFailure(context, subject + ": список медицинских организаций не получен");

    context.Step("Список организаций");
    std::vector<Walked> walk;
    {
        // The region report takes the organisations whose login is "ДЗО", the other kinds take
        // every actual one, both sorted by name.
        auto organisations = CreateAndFillPrepare<data::TSQLMO>(*context.client, "id, name",
                                                                Kind == 12 ? " login = \"ДЗО\" ORDER BY Name "
                                                                           : " actual = 1 ORDER BY Name ");
        // A missing table means the request failed; an empty one only leaves the walk empty.
        if (!organisations.Fill->Table())
            RaiseLastFailure(context, subject + ": список медицинских организаций не получен");
        while (organisations.FillOne())
            walk.push_back({organisations.Record->ID, organisations.Record->Name});
    }
    // The region report's queries name no organisation: one pass, however many
    // organisations carry the login; a second would only append every text again.
    if (Kind == 12 && walk.size() > 1)
        walk.resize(1);

    std::vector<std::unique_ptr<TSQLTable>> answers;
    if (Kind == 12) {
        if (!walk.empty()) {
            context.Step("Запрос районов за период");
            state.Organisation.ID = walk[0].id;
            answers.push_back(ReportQuery(context, OrganisationSql(state),
                                          subject + ": список районов за период не получен"));
        }
    } else {
        std::vector<ReportQueryItem> queries;
        // The ID is set on the state before each OrganisationSql call, because that function reads
        // it from there.
        for (const Walked& organisation : walk) {
            state.Organisation.ID = organisation.id;
            queries.push_back({OrganisationSql(state),
                               subject + ": данные организации «" + organisation.name + "» не получены"});
        }
        const int count = static_cast<int>(walk.size());
        answers = AskAtOnce(context, queries, [&](std::size_t awaited, int answered) {
            context.Step("Организация " + std::to_string(answered + 1) + " из " + std::to_string(count) +
                             ": «" + walk[awaited].name + "»",
                         answered, count);
        });
    }
    // The marks are asked for only after all answers have come, as they depend on which answers
    // are empty.
    const std::vector<std::optional<bool>> marks = AskNoBittenMarks(state, walk, answers);

    // The rows in the order of the walk, whatever order the answers came in.
    for (std::size_t i = 0; i < walk.size(); ++i) {
        context.StopIfCancelled();
        state.Organisation.ID = walk[i].id;
        state.Organisation.Name = walk[i].name;
        state.NoBittenMarked = marks[i];
        state.Sheet = state.Workbook->WorkSheets(1);
        // Example: with j 5 and k 2, kind 3 starts at row 7 and the other kinds at row 6.
        state.R = state.j - state.k + (Kind == 3 ? 4 : 3);
        state.SetAnswer(answers[i].get());
        state.AnswerRow = 0;
        WriteKind(state);
        state.SetAnswer(nullptr);
        // Each answer is released once it is written, so only the answers still to be written stay
        // in memory.
        answers[i].reset();
        ++state.j;
    }

    // When k equals j after all passes, no workbook is saved and the empty text is returned.
    if (state.k == state.j)
        return {};
    const std::string path = ExportPath(context, templateName);

    state.Sheet = state.Workbook->WorkSheets(1);
    state.AddTotals();
    int borderRow = state.R;
    // Kind 1's borders end at row 11 and kind 12's at row 3; the others end at R as AddTotals left
    // it, which for kinds 2 to 5 is their totals row.
    if (Kind == 1)
        borderRow = 11;
    else if (Kind == 12)
        borderRow = 3; // the row of its one pass
    // Borders start at row 3, so a last row below 3 draws none.
    if (borderRow >= 3)
        SetAllBorders(state.Sheet->RCRange(3, 1, borderRow, state.UsedColumns()));

    if (Kind == 5) {
        // Kind 5's second sheet, when the template has one, gets its own totals and borders; the
        // sheet is set first because AddTotals works on state.Sheet.
        if (IXLSWorksheet* second = state.Workbook->WorkSheets(2)) {
            state.Sheet = second;
            state.AddTotals();
            SetAllBorders(state.Sheet->RCRange(3, 1, state.R, state.UsedColumns()));
        }
    }

    // SaveReport checks for a cancel once more, and the path is returned only after the save has
    // succeeded.
    SaveReport(context, *state.Workbook, path);
    return path;
}
