#pragma once
// The one row per organisation of the stocks (Remaining) and the treatments
// (Obrab): read it for the current organisation, write it back.

#include <QString>
#include <cstdint>

#include "windows/pages/read_back.h"

class QLineEdit;
class TSQLRecord;

// Loads the first row with "mo = ?" bound to the organisation into `record`
// (Missing: the organisation has no row yet).
RowRead ReadOrganisationRow(TSQLRecord& record, std::int32_t organisation);

// How a write of the organisation's row ended.
enum class RowWrite {
    Stored, // the server confirmed it, or the read-back found the new row
    Failed, // refused, or not confirmed; the message window has said why
};

// Stores `record` (its MO already the organisation's): an update of the row that `read` found, a
// new row when the organisation had none. A failure is told with `texts`: a new
// row whose outcome is unknown is read back and told as ShowReadBack does; any
// other failure as "<notStored>" (or "<unknown>" for an update of unknown outcome)
// with the reason. Never called after RowRead::Failed.
RowWrite WriteOrganisationRow(TSQLRecord& record, RowRead read, std::int32_t organisation,
                              const AddTexts& texts);

// The figure edits' texts. Whole numbers as decimal text; amounts as general text
// with the locale's decimal separator (12.5 -> "12,5" under Russian settings).
void ShowWhole(QLineEdit* edit, std::int64_t value);
void ShowAmount(QLineEdit* edit, double value);
// Reads an edit; a text that is no number shows the conversion error in the
// default error box ("'…' is not a valid integer value for Integer type", "'…' is
// not a valid floating point value") and gives false.
bool ReadWhole(const QLineEdit* edit, std::int32_t& value);
bool ReadAmount(const QLineEdit* edit, double& value);
