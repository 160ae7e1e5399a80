/*
 * Finds a result-table row by the value in its ID column.
 */
#include "server_link/sql_table_lookup.h"

#include "server_link/sql_table.h"

int RowFromID(const TSQLTable* table, std::int64_t id, bool notFoundMinusOne)
{
    if (!table)
        return -1;
    const int column = table->FieldIndexID();
    if (column >= 0)
        for (int row = 1; row <= table->RowCount(); ++row)
            if (table->GetAsInteger(row, column) == id && !table->IsNull(row, column))
                return row;
    return notFoundMinusOne ? -1 : table->RowCount();
}
