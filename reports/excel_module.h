#pragma once
// Helpers every report uses on its workbook: open a template with a visible error,
// frame, colour and embolden ranges, name cells in A1 notation, write SUM totals and
// add numbers or texts to what a cell already holds.
//
// A workbook variable is a std::shared_ptr<TXLSWorkbook>: the workbook lives as long
// as the last owner keeps it.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "sql/value_texts.h"
#include "xls/xls_workbook.h"

// AddToCell / AddValueToCell raise EConvertError (sql/value_texts.h) when the cell's
// value cannot take part in a sum (a text that is no number).

using ExcelMessageSink = std::function<void(const std::string&)>;

// Where OpenExcelFile shows its error. The default writes the text to stderr; the
// windows install a message box, tests a collector. An empty function restores the default.
void SetMessageSink(ExcelMessageSink sink);

// Puts a new workbook into `workbook` (always, before anything can fail) and opens the
// file in it. False only when the file cannot be opened at all (missing, no access,
// locked): then the sink gets "Ошибка при работе с excel файлом, возможно он открыть.\r\n"
// followed by the path, and the workbook stays empty. A file that opens but is no
// readable .xls counts as success, silently.
bool OpenExcelFile(std::shared_ptr<TXLSWorkbook>& workbook, const std::string& path);

// Continuous lines on every inside line and every outer edge of the range.
void SetAllBorders(const IXLSRange& range);
// Fill colour (0x00BBGGRR) of every cell of the range.
void SetRangeColor(const IXLSRange& range, std::uint32_t color);
// Bold on or off for every cell of the range.
void SetRangeBold(const IXLSRange& range, bool bold);

// Column letters: A..Z for 1..26, AA..YY for 27..675; the empty text from 676 on
// (and for numbers below 1).
std::string ColumnLetters(int column);
// A1 name: the column's letters followed by the row in decimal; (3, 2) gives "B3".
std::string CellName(int row, int column);

// Writes the text (a leading "=" makes a formula), hides the formula, makes the cell bold.
void SetFormulaCell(const IXLSRange& cell, const std::string& text);
// Writes "=" + function + "(" + start + ":" + end + ")" into the cell at row, column:
// across the row the span is (row, first)..(row, last), otherwise (first, column)..(last,
// column); the span is written in the given order.
void SetTotalFormula(IXLSWorksheet& sheet, const std::string& function, int row, int column, int first,
                     int last, bool acrossRow);

// Writes n into an empty cell, otherwise the cell's value plus n (a text is converted to
// a number first; EConvertError when it is none).
void AddToCell(const IXLSRange& cell, std::int32_t n);
// Flag mode: AddToCell with 1 for exactly "Д", else 0. Text mode: writes the text into an
// empty cell, otherwise appends it to the cell's value.
void AddValueToCell(const IXLSRange& cell, const std::string& text, bool flagMode);
