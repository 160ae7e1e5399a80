// libFuzzer target for the workbook reader. Input that starts with the compound-document
// signature goes through the whole Open path (libgsf included); any other input is taken
// as a bare workbook stream, which reaches the record parser directly.
//
// Beyond "no crash, no hang, no runaway allocation" it checks one property: whatever the
// layer managed to read, it saves as a workbook that it reads again.

#include <cstdint>
#include <cstring>
#include <string>

#include <glib.h>

#include "xls/xls_book.h"
#include "xls/xls_workbook.h"

namespace {

void quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) { }

void exercise(TXLSWorkbook& book)
{
    for (int i = 1; i <= book.SheetCount(); ++i) {
        IXLSWorksheet& s = *book.WorkSheets(i);
        IXLSRange used = s.UsedRange();
        (void)s.Cells(used.Row(), used.Column()).Value();
        (void)s.Cells(used.Row() + used.RowsCount() - 1, used.Column() + used.ColumnsCount() - 1).Value();
        s.Cells(2, 2).SetValue("=SUM(A1:C3)");
        s.Cells(3, 3).SetValue("проверка\n");
        s.RCRange(1, 1, 3, 3).SetBold(true);
        s.RCRange(1, 1, 3, 3).SetInteriorColor(0x00123456);
        s.RCRange(1, 1, 3, 3).SetBorderLineStyle(xlBordersOuter, xlContinuous);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_log_set_default_handler(quiet, nullptr);
    g_log_set_handler("libgsf:msole", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL), quiet,
                      nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (size >= 8 && std::memcmp(data, signature, 8) == 0) {
        TXLSWorkbook book;
        if (book.OpenFromMemory(data, size) != xlsOpenOk)
            return 0;
        exercise(book);
        std::string saved;
        try {
            saved = book.SaveToMemory();
        } catch (const std::runtime_error&) {
            return 0; // e.g. more formats than a workbook may hold: a clean refusal
        }
        TXLSWorkbook again;
        if (again.OpenFromMemory(saved.data(), saved.size()) != xlsOpenOk ||
            again.SheetCount() != book.SheetCount())
            __builtin_trap();
        return 0;
    }

    XLSBook book;
    try {
        xls::readWorkbookStream(std::string_view(reinterpret_cast<const char*>(data), size), book);
    } catch (const std::exception&) {
        return 0;
    }
    std::string stream = xls::writeWorkbookStream(book);
    XLSBook again;
    try {
        xls::readWorkbookStream(stream, again);
    } catch (const std::exception& e) {
        __builtin_trap();
    }
    if (again.sheets.size() != book.sheets.size())
        __builtin_trap();
    return 0;
}
