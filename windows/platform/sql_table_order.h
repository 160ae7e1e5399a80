#pragma once
// Orders of a result table's rows by one column: what a click on a column title of
// the grid shows. Nothing is copied or moved in the table; the order is a list of
// its row numbers.

#include <vector>

#include "server_link/sql_table.h"

// Column types that decide sorting, display and the width weight of a column.
enum class TSQLFieldType {
    sftUnknown, // guessed from the column's content when needed
    sftInteger,
    sftFloat,
    sftUTF8Text,
    sftDateTime, // ISO-8601 texts
};

// The type a column's cells show: integer, then number, then ISO date, else text.
// Empty and null cells fit every type; a column of them only is an integer column.
TSQLFieldType GuessFieldType(const TSQLTable& table, int field);

// The table's data rows (1..RowCount) ordered by the column:
// - integers, numbers and dates by value, empty, null and unreadable cells first;
// - texts letter by letter, Latin and Cyrillic case ignored and "Ё" after "Е", ties
//   by the exact bytes.
// Equal cells keep the table's order in both directions (descending is not the
// reverse of ascending). Runs in O(n log n) on keys read once per row; texts are
// ranked once per distinct value.
std::vector<int> SortedRows(const TSQLTable& table, int field, TSQLFieldType type, bool ascending);
