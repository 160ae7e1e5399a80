#pragma once
// Value lists of the case form's combo boxes, read from the server.

#include <memory>

class QComboBox;
class TSQLRecord;

// Replaces the combo's items with the values of the field over all records of
// the table (FillFieldValues); distinct: each value once. A failed read leaves
// the list empty.
void FillComboFromField(QComboBox* combo, std::unique_ptr<TSQLRecord> table, const char* field,
                        bool distinct);
