#include "xls/xls_workbook.h"

#include <stdexcept>

struct XLSBook {};
struct XLSSheet {};

const std::string& XLSValue::Text() const
{
    static const std::string empty;
    return IsText() ? std::get<std::string>(m_value) : empty;
}

IXLSRange::IXLSRange(IXLSWorksheet* sheet, int row1, int col1, int row2, int col2)
    : m_sheet(sheet), m_row1(row1), m_col1(col1), m_row2(row2), m_col2(col2) {}
XLSValue IXLSRange::Value() const { return {}; }
void IXLSRange::SetValue(double) {}
void IXLSRange::SetValue(const std::string&) {}
void IXLSRange::SetValue(const XLSValue&) {}
void IXLSRange::SetFormulaHidden(bool) {}
void IXLSRange::SetBold(bool) {}
void IXLSRange::SetWrapText(bool) {}
void IXLSRange::SetInteriorColor(std::uint32_t) {}
void IXLSRange::SetBorderLineStyle(int, int) {}

std::string IXLSWorksheet::Name() const { return {}; }
IXLSRange IXLSWorksheet::Cells(int row, int col) { return IXLSRange(this, row, col, row, col); }
IXLSRange IXLSWorksheet::RCRange(int r1, int c1, int r2, int c2) { return IXLSRange(this, r1, c1, r2, c2); }
IXLSRange IXLSWorksheet::UsedRange() { return IXLSRange(this, 1, 1, 1, 1); }

TXLSWorkbook::TXLSWorkbook() = default;
TXLSWorkbook::~TXLSWorkbook() = default;
int TXLSWorkbook::Open(const std::string&) { return xlsCannotOpen; }
int TXLSWorkbook::OpenFromMemory(const void*, std::size_t) { return xlsNotCompound; }
int TXLSWorkbook::SheetCount() const { return 0; }
IXLSWorksheet* TXLSWorkbook::WorkSheets(int) { return nullptr; }
void TXLSWorkbook::SaveAs(const std::string& path) { throw std::runtime_error("cannot save " + path); }
std::string TXLSWorkbook::SaveToMemory() { return {}; }
void TXLSWorkbook::adopt(std::unique_ptr<XLSBook> book) { m_book = std::move(book); }
