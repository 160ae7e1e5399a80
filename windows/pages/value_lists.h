#pragma once
// Value lists of the case form's combo boxes, read from the server.

#include <memory>

class QComboBox;
class TSQLRecord;

// Replaces the combo's items with the values of the field over all records of
// the table (FillFieldValues); distinct: each value once. False when the read
// failed (the server link's client says why): the items then stay as they were,
// never emptied as if the server held no values.
bool FillComboFromField(QComboBox* combo, std::unique_ptr<TSQLRecord> table, const char* field,
                        bool distinct);
