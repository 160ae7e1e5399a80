#pragma once
// The case list's procedures over the list page of frmMain. The list's result
// table is the server link's ListTable (server_link/connection.h), shared with the
// grid adapter that shows it.

#include <QString>

class QToolButton;
class TSQLTable;

// Reads the cases of the reporting year (cbbCurrentYear), narrowed by the list
// filter and ordered by OrderBy, into ListTable and shows them in dgList; puts the
// cursor on the last row while CurrentMode is 0, else on the row number it stood
// on (or the last row of a shorter list); shows the count, enables the record
// buttons while the list has rows (UpdateRecordButtons) and makes the list page
// active. A failed query keeps the table the grid shows as ListTable, changes
// nothing on the page and shows the reason once in the message window.
void LoadList();

// Enables btnInfo and the two buttons when the table has at least one row, else
// disables them; true when it has rows.
bool UpdateRecordButtons(const TSQLTable* table, QToolButton* buttonA, QToolButton* buttonB);
// The same with ListTable, btnEdit and btnDel.
void UpdateRecordButtons();

// The list's titles: row 0 of ListTable takes the caption of its column (true for
// any table's row 0); data rows are left to the adapter (false).
bool ListValueText(const TSQLTable* table, int field, int row, QString& text);

// The list filter's change: LoadList.
void cbbFilterChange();
