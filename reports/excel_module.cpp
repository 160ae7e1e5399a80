/*
 * Workbook helpers shared by the reports, built on the xls library's ranges. OpenExcelFile reports
 * a failure through showMessage, which uses the sink stored by SetMessageSink, or stderr while
 * none is set. The add helpers read the cell's current value and write back a sum or a
 * concatenation. Stored text is converted to a number by textToNumber, so a non-numeric text in a
 * cell being summed raises EConvertError.
 */
#include "reports/excel_module.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <system_error>

namespace {

// A function-local static, constructed on first use, so SetMessageSink and showMessage share one
// object.
ExcelMessageSink& messageSink()
{
    static ExcelMessageSink sink;
    return sink;
}

void showMessage(const std::string& text)
{
    if (messageSink())
        messageSink()(text);
    else
        std::cerr << text << std::endl;
}

// The number a stored text stands for, the way the pack converts it: surrounding
// blanks are allowed, anything else that is no decimal number is an error.
double textToNumber(const std::string& text)
{
    std::size_t first = text.find_first_not_of(" \t");
    std::size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        throw EConvertError("'" + text + "' is not a valid number");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // std::from_chars rejects a leading '+', so "+12" is stepped past it; a '-' is left for
    // from_chars.
    if (*begin == '+')
        ++begin;
    double value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // The ptr != end test rejects trailing text such as "12abc", and isfinite rejects "inf" and
    // "nan", which from_chars would parse.
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        throw EConvertError("'" + text + "' is not a valid number");
    return value;
}

} // namespace

void SetMessageSink(ExcelMessageSink sink) { messageSink() = std::move(sink); }

bool OpenExcelFile(std::shared_ptr<TXLSWorkbook>& workbook, const std::string& path)
{
    // The pointer is replaced before the try, so the caller's variable no longer holds its earlier
    // workbook even when opening fails.
    workbook = std::make_shared<TXLSWorkbook>();
    try {
        if (workbook->Open(path) == xlsCannotOpen)
            throw std::runtime_error("Ошибка при работе с excel файлом, возможно он открыть.\r\n" + path);
    } catch (const std::exception& error) {
        showMessage(error.what());
        return false;
    }
    return true;
}

void SetAllBorders(const IXLSRange& range)
{
    IXLSRange r = range;
    r.SetBorderLineStyle(xlBordersInside, xlContinuous);
    r.SetBorderLineStyle(xlBordersOuter, xlContinuous);
}

void SetRangeColor(const IXLSRange& range, std::uint32_t color)
{
    IXLSRange r = range;
    r.SetInteriorColor(color);
}

void SetRangeBold(const IXLSRange& range, bool bold)
{
    IXLSRange r = range;
    r.SetBold(bold);
}

std::string ColumnLetters(int column)
{
    // Two letters come from column / 26 and column % 26; a remainder of 0 borrows one from the
    // first letter and gives Z, so 52 gives q 2, r 0 and "AZ", and 28 gives q 1, r 2 and "AB".
    if (column >= 676 || column < 1)
        return {};
    if (column <= 26)
        return std::string(1, static_cast<char>(64 + column));
    int q = column / 26;
    int r = column % 26;
    if (r == 0)
        return {static_cast<char>(63 + q), 'Z'};
    return {static_cast<char>(64 + q), static_cast<char>(64 + r)};
}

std::string CellName(int row, int column) { return ColumnLetters(column) + std::to_string(row); }

void SetFormulaCell(const IXLSRange& cell, const std::string& text)
{
    IXLSRange r = cell;
    r.SetValue(text);
    r.SetFormulaHidden(true);
    r.SetBold(true);
}

void SetTotalFormula(IXLSWorksheet& sheet, const std::string& function, int row, int column, int first,
                     int last, bool acrossRow)
{
    IXLSRange target = sheet.Cells(row, column);
    std::string start = acrossRow ? CellName(row, first) : CellName(first, column);
    std::string end = acrossRow ? CellName(row, last) : CellName(last, column);
    SetFormulaCell(target, "=" + function + "(" + start + ":" + end + ")");
}

void AddToCell(const IXLSRange& cell, std::int32_t n)
{
    IXLSRange r = cell;
    XLSValue value = r.Value();
    // An empty cell takes n as a number and a numeric value adds directly; stored text must parse
    // as a number, so " 7 " plus 3 gives 10.
    if (value.IsNull()) {
        r.SetValue(static_cast<double>(n));
        return;
    }
    double stored = value.IsNumber() ? value.Number() : textToNumber(value.Text());
    r.SetValue(stored + n);
}

void AddValueToCell(const IXLSRange& cell, const std::string& text, bool flagMode)
{
    if (flagMode) {
        AddToCell(cell, text == "Д" ? 1 : 0);
        return;
    }
    IXLSRange r = cell;
    XLSValue value = r.Value();
    if (value.IsNull()) {
        r.SetValue(text);
        return;
    }
    // A number held in the cell makes the addition numeric, as the pack's variants do.
    if (value.IsNumber())
        r.SetValue(value.Number() + textToNumber(text));
    else
        r.SetValue(value.Text() + text);
}
