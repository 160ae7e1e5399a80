/*
 * Picks a case-list row's background from up to five cells of its table row. The first rule that
 * holds wins, with a darker shade when the row is selected.
 */
#include "windows/pages/case_list_colors.h"

#include "records/date_time.h"
#include "server_link/sql_table.h"

namespace {

// An exact comparison with the literal, so any other text, an empty one included, counts as
// holding something.
bool HoldsOtherThanNo(const TSQLTable& table, int row, int column) { return table.Get(row, column) != "Н"; }

bool HoldsDate(const TSQLTable& table, int row, int column)
{
    // A value that does not convert gives 0 through value_or, so it counts as no date.
    return IsoToDateTime(table.Get(row, column)).value_or(0) != 0;
}

} // namespace

std::optional<QColor> ListRowColor(const TSQLTable* table, int tableRow, int gridRow, bool selected)
{
    if (!table || tableRow < 1 || tableRow > table->RowCount())
        return std::nullopt;
    if (HoldsOtherThanNo(*table, tableRow, ListColumnZabol))
        return selected ? QColor(200, 50, 50) : QColor(250, 100, 100);
    if (HoldsOtherThanNo(*table, tableRow, ListColumnZabolKlesh))
        return selected ? QColor(200, 100, 200) : QColor(250, 150, 250);
    if (HoldsOtherThanNo(*table, tableRow, ListColumnLab))
        return selected ? QColor(50, 200, 50) : QColor(150, 250, 100);
    if (HoldsDate(*table, tableRow, ListColumnDateImmunog))
        return selected ? QColor(245, 190, 110) : QColor(250, 220, 170);
    if (HoldsDate(*table, tableRow, ListColumnDateVakzin))
        return selected ? QColor(255, 235, 155) : QColor(255, 250, 205);
    if (selected)
        return QColor(192, 192, 192);
    // Example: with no rule holding, grid row 4 gets light grey and row 5 keeps the grid's own
    // background.
    if (gridRow % 2 == 0)
        return QColor(240, 240, 240);
    return std::nullopt;
}
