#pragma once
// The row colours of the case list: each data row is tinted by what its case
// holds, by the first rule that holds, whichever column is drawn:
//   1 infection in the person (column 12 other than "Н")   (250,100,100) / (200,50,50)
//   2 infection in the tick   (column 11 other than "Н")   (250,150,250) / (200,100,200)
//   3 laboratory test         (column 13 other than "Н")   (150,250,100) / (50,200,50)
//   4 immunoglobulin date     (column 9 a date other than 0) (250,220,170) / (245,190,110)
//   5 vaccination date        (column 8 a date other than 0) (255,250,205) / (255,235,155)
//   6 none: even rows (240,240,240), odd rows the grid's own; selected silver
// (not selected / selected). A summary cell that is empty, null or missing counts as
// other than "Н"; a date cell that is empty, null or no date counts as 0.

#include <QColor>

#include <optional>

class TSQLTable;

// Columns of the list's answer that the colours read.
inline constexpr int ListColumnDateVakzin = 8;
inline constexpr int ListColumnDateImmunog = 9;
inline constexpr int ListColumnZabolKlesh = 11;
inline constexpr int ListColumnZabol = 12;
inline constexpr int ListColumnLab = 13;

// The background of the cells of a grid row that shows `tableRow` of `table`;
// nullopt keeps the grid's own background (odd rows without a rule, and the empty
// row of an empty answer, tableRow 0). Reads at most five cells.
std::optional<QColor> ListRowColor(const TSQLTable* table, int tableRow, int gridRow, bool selected);
