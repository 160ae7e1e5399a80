#pragma once
// Row lookups on a result table.

#include <cstdint>

class TSQLTable;

// The first data row (1-based) whose ID column holds `id`. When no row does, or the
// table has no ID column: RowCount() (the last row; 0 for a table without rows), or -1
// with notFoundMinusOne. -1 for a null table.
int RowFromID(const TSQLTable* table, std::int64_t id, bool notFoundMinusOne = false);
