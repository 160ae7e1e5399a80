#pragma once
// The case list's procedures (the page's LoadList and UpdateRecordButtons are in
// case_list.cpp too). The list's result table is the server link's ListTable
// (server_link/connection.h), shared with the grid adapter that shows it.

#include <QString>

class TSQLTable;

// The list's titles: row 0 of ListTable takes the caption of its column (true for
// any table's row 0); data rows are left to the adapter (false).
bool ListValueText(const TSQLTable* table, int field, int row, QString& text);
