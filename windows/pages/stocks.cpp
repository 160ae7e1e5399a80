#include "windows/pages/stocks.h"

#include <QLineEdit>

#include "records/data_records.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "windows/main/main_window.h"
#include "windows/pages/organisation_row.h"
#include "windows/pages/server_reason.h"
#include "windows/pages/settings_page.h"

namespace {

using StockField = std::int32_t TSQLRemaining::*;
constexpr std::array<StockField, 6> StockFields = {
    &TSQLRemaining::IGMO, &TSQLRemaining::IGAO, &TSQLRemaining::YOMO,
    &TSQLRemaining::YOAO, &TSQLRemaining::ANMO, &TSQLRemaining::ANAO,
};

} // namespace

void LoadRemaining()
{
    const auto& edits = frmMain->settingsPage()->remainingEdits();
    TSQLRemaining stocks;
    const RowRead read = ReadOrganisationRow(stocks);
    for (std::size_t i = 0; i < edits.size(); ++i)
        ShowWhole(edits[i], read == RowRead::Found ? stocks.*StockFields[i] : 0);
    if (read == RowRead::Failed)
        ShowServerFailure(QStringLiteral("Не удалось прочитать наличие противоклещевых средств."), *Client);
}

bool SaveRemaining()
{
    const auto& edits = frmMain->settingsPage()->remainingEdits();
    std::array<std::int32_t, 6> values{};
    for (std::size_t i = 0; i < edits.size(); ++i)
        if (!ReadWhole(edits[i], values[i]))
            return false;
    TSQLRemaining stocks;
    const RowRead read = ReadOrganisationRow(stocks);
    if (read == RowRead::Failed) {
        ShowServerFailure(QStringLiteral("Наличие противоклещевых средств не сохранено: не удалось прочитать "
                                         "прежние данные."),
                          *Client);
        return false;
    }
    stocks.MO = CurrentMO;
    for (std::size_t i = 0; i < edits.size(); ++i)
        stocks.*StockFields[i] = values[i];
    if (!WriteOrganisationRow(stocks, read)) {
        ShowServerFailure(
            QStringLiteral("Наличие противоклещевых средств не сохранено."), *Client,
            QStringLiteral("Наличие противоклещевых средств: сервер не подтвердил сохранение."));
        return false;
    }
    return true;
}
