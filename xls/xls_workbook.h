#pragma once
// The .xls (BIFF8) workbook layer used by every report: open a template, change
// cell values and a few formatting attributes, save the whole workbook again.
//
// Everything the layer does not interpret (column widths, row heights, merged
// cells, page setup, names, styles, pictures, other streams of the compound
// document) is carried over unchanged, so a template keeps its look.
//
// Rows and columns are 1-based throughout: row 1 is the first row, column 1 is
// column A. A BIFF8 sheet holds at most 65536 rows and 256 columns; a range may
// reach beyond, but the cells out there read as Null and writes to them do nothing.
//
// Texts travel as UTF-8. Nothing here is thread safe: one workbook, one thread.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

class TXLSWorkbook;
class IXLSWorksheet;
struct XLSBook;  // the workbook's parsed records (xls/xls_book.h)
struct XLSSheet; // one sheet's parsed records

// A cell's value as read: Null (empty), a number (dates are day numbers), or a text.
class XLSValue {
public:
    XLSValue() = default;
    XLSValue(double number) : m_value(number) { }
    XLSValue(std::string text) : m_value(std::move(text)) { }

    bool IsNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool IsNumber() const { return std::holds_alternative<double>(m_value); }
    bool IsText() const { return std::holds_alternative<std::string>(m_value); }
    double Number() const { return IsNumber() ? std::get<double>(m_value) : 0.0; }
    const std::string& Text() const;

    bool operator==(const XLSValue&) const = default;

private:
    std::variant<std::monostate, double, std::string> m_value;
};

// Border indexes and line style of the pack's Borders[] property.
constexpr int xlBordersOuter = 13;  // the four outer edges of a range
constexpr int xlBordersInside = 14; // every inside line, horizontal and vertical
constexpr int xlContinuous = 1;     // thin continuous line
constexpr int xlLineStyleNone = 0;  // no line

// A rectangle of cells on one sheet; a single cell is a range of one cell. A light
// value object: copy it freely, but it points into its workbook and must not outlive it.
// A default-constructed range has no sheet: reads give Null, writes do nothing.
class IXLSRange {
public:
    IXLSRange() = default;
    IXLSRange(IXLSWorksheet* sheet, int row1, int col1, int row2, int col2);

    IXLSWorksheet* Worksheet() const { return m_sheet; }
    int Row() const { return m_row1; }    // first row
    int Column() const { return m_col1; } // first column
    int RowsCount() const { return m_row2 - m_row1 + 1; }
    int ColumnsCount() const { return m_col2 - m_col1 + 1; }

    // The value of the range's first cell: Null for an empty cell, the cached
    // result for a formula.
    XLSValue Value() const;

    // Writes every cell of the range. A number is stored as a number. A text that
    // begins with "=" becomes a formula (SUM over cells and ranges compiles; any
    // other formula is stored as its text); a leading apostrophe is dropped and the
    // rest stored as text; a text holding a line feed also turns on wrapping (and grows
    // the row to show its lines, unless the row's height was set by hand); an empty text
    // empties the cell (its formatting stays).
    void SetValue(double number);
    void SetValue(int number) { SetValue(static_cast<double>(number)); }
    void SetValue(const std::string& text);
    void SetValue(const char* text) { SetValue(std::string(text ? text : "")); }
    void SetValue(const XLSValue& value);

    // Formatting of every cell of the range; other attributes of each cell stay.
    void SetFormulaHidden(bool hidden);
    void SetBold(bool bold);
    void SetWrapText(bool wrap);
    // colour as 0x00BBGGRR; a colour missing from the palette takes a free slot.
    void SetInteriorColor(std::uint32_t colorref);
    // index xlBordersOuter or xlBordersInside; style xlContinuous or xlLineStyleNone.
    void SetBorderLineStyle(int index, int style);

private:
    IXLSWorksheet* m_sheet = nullptr;
    int m_row1 = 1, m_col1 = 1, m_row2 = 1, m_col2 = 1;
};

// One worksheet of a workbook, owned by the workbook: valid until the workbook is
// destroyed or successfully opens another file.
class IXLSWorksheet {
public:
    IXLSWorksheet(TXLSWorkbook& book, XLSSheet& sheet) : m_book(&book), m_sheet(&sheet) { }

    std::string Name() const;
    // The cell at a 1-based row and column (numbers below 1 count as 1).
    IXLSRange Cells(int row, int col);
    // The rectangle between two corners given in any order; numbers below 1 count as 1.
    IXLSRange RCRange(int row1, int col1, int row2, int col2);
    // From the first to the last cell that holds anything (a value or a format);
    // an empty sheet gives A1 alone.
    IXLSRange UsedRange();

    TXLSWorkbook& Workbook() const { return *m_book; }
    XLSSheet& Data() const { return *m_sheet; }

private:
    TXLSWorkbook* m_book;
    XLSSheet* m_sheet;
};

// Results of TXLSWorkbook::Open.
constexpr int xlsOpenOk = 1;
constexpr int xlsCannotOpen = -1;     // missing, unreadable or locked file
constexpr int xlsNotCompound = -3000; // not an OLE compound document
constexpr int xlsNoWorkbook = -3001;  // no BIFF8 workbook stream (older Excel, encrypted)
constexpr int xlsCorrupt = -3002;     // the workbook stream's records are damaged

// A workbook. A new one has no worksheets. Limits enforced while reading: a file of at
// most 256 MiB, 1,000,000 shared strings, 4096 sheets; an unreadable file never leaves
// part of itself behind (the workbook keeps what it held before). Limits while writing:
// 4000 cell formats and 510 fonts (std::runtime_error beyond), 32767 characters per
// cell (longer texts are cut).
class TXLSWorkbook {
public:
    TXLSWorkbook();
    ~TXLSWorkbook();
    TXLSWorkbook(const TXLSWorkbook&) = delete;
    TXLSWorkbook& operator=(const TXLSWorkbook&) = delete;

    // Loads an .xls file: xlsOpenOk, xlsCannotOpen, or another negative code above.
    int Open(const std::string& path);
    // The same from bytes in memory (a whole compound document).
    int OpenFromMemory(const void* data, std::size_t size);
    // Why the last Open failed, for logs ("" after success).
    const std::string& LastError() const { return m_lastError; }

    int SheetCount() const;
    // The sheet of a 1-based index; nullptr outside 1..SheetCount().
    IXLSWorksheet* WorkSheets(int index1);

    // Writes the whole workbook in the .xls format, replacing a file of that name.
    // Writes a temporary file in the same folder and renames it, so a failed save
    // leaves an earlier file intact. Throws std::runtime_error naming the path.
    void SaveAs(const std::string& path);
    // The bytes SaveAs would write (the compound document).
    std::string SaveToMemory();

    XLSBook& Data() { return *m_book; }

private:
    void adopt(std::unique_ptr<XLSBook> book);

    std::unique_ptr<XLSBook> m_book;
    std::string m_lastError;
};
