/*
 * Reads and writes an organisation's one row through the shared Client, selected by the inline
 * condition "mo = ?". Writes choose add or update from the earlier read. They read back an add of
 * unknown outcome, and they report any other failure. The show and read helpers move figures
 * between edits and numbers, and the readers show the conversion error themselves.
 */
#include "windows/pages/organisation_row.h"

#include <QLineEdit>

#include "server_link/connection.h"
#include "server_link/inline_params.h"
#include "server_link/rest_client.h"
#include "windows/pages/figure_texts.h"
#include "windows/pages/server_reason.h"
#include "windows/platform/message_boxes.h"
#include "windows/widgets/key_filters.h"

namespace {

// The organisation number is bound inline into the condition text, so the same condition serves
// both the first read and the read-back.
std::string OrganisationCondition(std::int32_t organisation) { return FormatUTF8("mo = ?", {organisation}); }

} // namespace

RowRead ReadOrganisationRow(TSQLRecord& record, std::int32_t organisation)
{
    return ReadRow(record, OrganisationCondition(organisation));
}

RowWrite WriteOrganisationRow(TSQLRecord& record, RowRead read, std::int32_t organisation,
                              const AddTexts& texts)
{
    const bool adding = read == RowRead::Missing;
    // Add counts as stored when it returns nonzero, Update when it returns true; the choice rests
    // only on whether the earlier read found a row.
    if (adding ? Client->Add(record) != 0 : Client->Update(record))
        return RowWrite::Stored;
    // Only an add is read back, because sending it again could store a second row for the
    // organisation.
    if (adding && WriteOutcomeUnknown(*Client)) {
        const AddReadBack readBack = ReadBackAdd(record, OrganisationCondition(organisation));
        ShowReadBack(readBack, texts);
        return readBack.row == RowRead::Found ? RowWrite::Stored : RowWrite::Failed;
    }
    // Every remaining failure, including an update of unknown outcome, is shown with the server's
    // reason, and `texts.unknown` is passed for the unknown case.
    ShowServerFailure(texts.notStored, *Client, texts.unknown);
    return RowWrite::Failed;
}

void ShowWhole(QLineEdit* edit, std::int64_t value) { edit->setText(IntegerToEditText(value)); }

void ShowAmount(QLineEdit* edit, double value)
{
    // The separator comes from the locale, so the same value shows as "12,5" or "12.5" depending
    // on the settings.
    edit->setText(RealToEditText(value, LocaleDecimalSeparator()));
}

bool ReadWhole(const QLineEdit* edit, std::int32_t& value)
{
    // Reads into int32 even though ShowWhole accepts int64, so a shown figure above the 32-bit
    // range cannot be read back and raises the integer error.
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
