#pragma once
// The one row per organisation of the stocks (Remaining) and the treatments
// (Obrab): read it for the current organisation, write it back.

#include <QString>
#include <cstdint>

class QLineEdit;
class TSQLRecord;

enum class RowRead {
    Found,   // the organisation's row is in the record
    Missing, // the server answered: the organisation has no row yet
    Failed,  // the server refused or did not answer: nothing is known
};

// Loads the first row with "mo = ?" bound to the organisation into `record`.
RowRead ReadOrganisationRow(TSQLRecord& record, std::int32_t organisation);

// Stores `record` (MO set by the caller): an update of the row that `read` found, a
// new row when the organisation had none. False when the server refused or did
// not answer. Never called after RowRead::Failed.
bool WriteOrganisationRow(TSQLRecord& record, RowRead read);

// The figure edits' texts. Whole numbers as decimal text; amounts as general text
// with the locale's decimal separator (12.5 -> "12,5" under Russian settings).
void ShowWhole(QLineEdit* edit, std::int64_t value);
void ShowAmount(QLineEdit* edit, double value);
// Reads an edit; a text that is no number shows the conversion error in the
// default error box ("'…' is not a valid integer value for Integer type", "'…' is
// not a valid floating point value") and gives false.
bool ReadWhole(const QLineEdit* edit, std::int32_t& value);
bool ReadAmount(const QLineEdit* edit, double& value);
