#include "reports/stat_report.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "reports/excel_module.h"
#include "reports/report_files.h"
#include "reports/report_queries.h"
#include "reports/stat_report_state.h"
#include "reports/work_report.h"
#include "server_link/cancel_token.h"
#include "server_link/rest_client.h"
#include "sql/conditions.h"

namespace {

std::string TemplateName(int kind)
{
    if (kind == 5)
        return "отчёт об обработках";
    return "приложение №" + std::to_string(kind);
}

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
    if (begin != end && *begin == '+')
        ++begin;
    if (begin == end)
        return false;
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

} // namespace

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

void TStatReportState::ZeroCells(int fromColumn, int toColumn)
{
    for (int column = fromColumn; column <= toColumn; ++column)
        Cell(R, column).SetValue(0);
}

void TStatReportState::AddTotals()
{
    if (Kind < 2 || Kind > 5)
        return;
    const int t = j - k + (Kind == 3 ? 4 : 3);
    R = t;
    const int fullColumns = UsedColumns();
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
    TSQLHttpClient* client = Context->client;
    TSQLWork work;
    const bool found = client && client->Retrieve("mo = ? and datemark = ? and mark = ?",
                                                  {static_cast<std::int64_t>(Organisation.ID),
                                                   DateTimeToBoundIso(DateFrom), 2},
                                                  work);
    // a failed lookup would paint the row as "no mark filed": the report stops
    if (!found && (!client || client->LastFailure().Failed()))
        RaiseLastFailure(*Context, StatReportSubject(Kind) + ": дневная отметка организации «" +
                                       Organisation.Name + "» не получена");
    const int columns = UsedColumns();
    if (work.ID != 0)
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
    if (!context.client)
        RaiseLastFailure(context, subject + ": список медицинских организаций не получен");

    int lastAnsweredRow = 0; // region report: row of the last pass that got an answer
    {
        context.Step("Список организаций");
        auto organisations = CreateAndFillPrepare<data::TSQLMO>(*context.client, "id, name",
                                                                Kind == 12 ? " login = \"ДЗО\" ORDER BY Name "
                                                                           : " actual = 1 ORDER BY Name ");
        if (!organisations.Fill->Table())
            RaiseLastFailure(context, subject + ": список медицинских организаций не получен");
        const int count = organisations.Fill->Table()->RowCount();
        state.Organisation = data::TSQLMO();
        while (organisations.FillOne()) {
            state.Organisation.ID = organisations.Record->ID;
            state.Organisation.Name = organisations.Record->Name;
            if (Kind == 12)
                context.Step("Запрос районов за период");
            else
                context.Step("Организация " + std::to_string(state.j + 1) + " из " + std::to_string(count) +
                                 ": «" + state.Organisation.Name + "»",
                             state.j, count);
            state.Sheet = state.Workbook->WorkSheets(1);
            state.R = state.j - state.k + (Kind == 3 ? 4 : 3);
            const std::string asked = Kind == 12 ? subject + ": список районов за период не получен"
                                                 : subject + ": данные организации «" +
                                                       state.Organisation.Name + "» не получены";
            std::unique_ptr<TSQLTable> answer = ReportQuery(context, OrganisationSql(state), asked);
            if (Kind == 12)
                lastAnsweredRow = state.R;
            state.SetAnswer(answer.get());
            state.AnswerRow = 0;
            WriteKind(state);
            state.SetAnswer(nullptr);
            ++state.j;
            // The region report's queries name no organisation: a second pass
            // would only append every text once more.
            if (Kind == 12)
                break;
        }
    }

    if (state.k == state.j)
        return {};
    const std::string path = ExportPath(context, templateName);

    state.Sheet = state.Workbook->WorkSheets(1);
    state.AddTotals();
    int borderRow = state.R;
    if (Kind == 1)
        borderRow = 11;
    else if (Kind == 12)
        borderRow = lastAnsweredRow;
    if (borderRow >= 3)
        SetAllBorders(state.Sheet->RCRange(3, 1, borderRow, state.UsedColumns()));

    if (Kind == 5) {
        if (IXLSWorksheet* second = state.Workbook->WorkSheets(2)) {
            state.Sheet = second;
            state.AddTotals();
            SetAllBorders(state.Sheet->RCRange(3, 1, state.R, state.UsedColumns()));
        }
    }

    SaveReport(context, *state.Workbook, path);
    return path;
}
