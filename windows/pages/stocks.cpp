/*
 * Moves the six stock figures between the settings page's edits and the organisation's
 * TSQLRemaining row, pairing edit i with StockFields[i]. Both functions read the row first; saving
 * overwrites only the six figures and MO, then lets WriteOrganisationRow update or add according
 * to that read.
 */
#include "windows/pages/stocks.h"

#include <QLineEdit>

#include "records/data_records.h"
#include "server_link/connection.h"
#include "windows/pages/client_state.h"
#include "windows/pages/organisation_row.h"
#include "windows/pages/server_reason.h"
#include "windows/pages/settings_page.h"

namespace {

using StockField = std::int32_t TSQLRemaining::*;
// Member pointers to the six figures in StockEdits' order, so index i links an edit to its field.
constexpr std::array<StockField, 6> StockFields = {
    &TSQLRemaining::IGMO, &TSQLRemaining::IGAO, &TSQLRemaining::YOMO,
    &TSQLRemaining::YOAO, &TSQLRemaining::ANMO, &TSQLRemaining::ANAO,
};

} // namespace

void LoadRemaining(const SettingsPage& page, const ClientState& state)
{
    const auto& edits = page.remainingEdits();
    TSQLRemaining stocks;
    const RowRead read = ReadOrganisationRow(stocks, state.CurrentMO);
    for (std::size_t i = 0; i < edits.size(); ++i)
        ShowWhole(edits[i], read == RowRead::Found ? stocks.*StockFields[i] : 0);
    if (read == RowRead::Failed)
        ShowServerFailure(QStringLiteral("Не удалось прочитать наличие противоклещевых средств."), *Client);
}

bool SaveRemaining(const SettingsPage& page, const ClientState& state)
{
    const auto& edits = page.remainingEdits();
    // Every edit is converted before any server call, so one bad figure stops the save with
    // nothing sent.
    std::array<std::int32_t, 6> values{};
    for (std::size_t i = 0; i < edits.size(); ++i)
        if (!ReadWhole(edits[i], values[i]))
            return false;
    TSQLRemaining stocks;
    // The stored row keeps its other fields at their server values, and the read tells the write
    // whether to update or add.
    const RowRead read = ReadOrganisationRow(stocks, state.CurrentMO);
    if (read == RowRead::Failed) {
        ShowServerFailure(QStringLiteral("Наличие противоклещевых средств не сохранено: не удалось прочитать "
                                         "прежние данные."),
                          *Client);
        return false;
    }
    stocks.MO = state.CurrentMO;
    for (std::size_t i = 0; i < edits.size(); ++i)
        stocks.*StockFields[i] = values[i];
    return WriteOrganisationRow(stocks, read, state.CurrentMO,
                                {QStringLiteral("Наличие противоклещевых средств сохранено."),
                                 QStringLiteral("Наличие противоклещевых средств не сохранено."),
                                 QStringLiteral("Наличие противоклещевых средств: сервер не подтвердил "
                                                "сохранение."),
                                 QStringLiteral("данные")}) == RowWrite::Stored;
}
