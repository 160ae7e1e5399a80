#include "windows/pages/organisation_row.h"

#include <QLineEdit>

#include "server_link/connection.h"
#include "windows/pages/figure_texts.h"
#include "windows/pages/server_reason.h"
#include "windows/platform/message_boxes.h"
#include "windows/widgets/key_filters.h"

RowRead ReadOrganisationRow(TSQLRecord& record, std::int32_t organisation)
{
    if (Client->Retrieve("mo = ?", {organisation}, record))
        return RowRead::Found;
    return LastCallFailed(*Client) ? RowRead::Failed : RowRead::Missing;
}

bool WriteOrganisationRow(TSQLRecord& record, RowRead read)
{
    if (read == RowRead::Found)
        return Client->Update(record);
    return read == RowRead::Missing && Client->Add(record) != 0;
}

void ShowWhole(QLineEdit* edit, std::int64_t value) { edit->setText(IntegerToEditText(value)); }

void ShowAmount(QLineEdit* edit, double value)
{
    edit->setText(RealToEditText(value, LocaleDecimalSeparator()));
}

bool ReadWhole(const QLineEdit* edit, std::int32_t& value)
{
    const std::optional<std::int32_t> read = EditTextToInteger(edit->text());
    if (!read) {
        MessageBoxes::showError(IntegerConversionError(edit->text()));
        return false;
    }
    value = *read;
    return true;
}

bool ReadAmount(const QLineEdit* edit, double& value)
{
    const std::optional<double> read = EditTextToReal(edit->text(), LocaleDecimalSeparator());
    if (!read) {
        MessageBoxes::showError(RealConversionError(edit->text()));
        return false;
    }
    value = *read;
    return true;
}
