#include "reports/report_files.h"

#include <stdexcept>

#include "reports/excel_module.h"
#include "server_link/program_folders.h"
#include "sql/value_texts.h"

std::string LiteralText(std::string_view text)
{
    if (!text.empty() && (text.front() == '=' || text.front() == '\''))
        return "'" + std::string(text);
    return std::string(text);
}

void CheckListFitsSheet(int rows)
{
    if (rows > MaxSheetRows - 1)
        throw std::runtime_error("Найдено строк: " + std::to_string(rows) +
                                 ", а лист книги Excel вмещает не более " +
                                 std::to_string(MaxSheetRows - 1) +
                                 " строк списка. Выберите период короче.");
}

std::string TemplatePath(const std::string& templateName)
{
    return DataDir + templateName + ".xls";
}

std::string ExportPath(const std::string& templateName)
{
    return ExportDir + templateName + " " + NowToText(false) + ".xls";
}

bool OpenReportTemplate(std::shared_ptr<TXLSWorkbook>& workbook, const std::string& templateName)
{
    if (!OpenExcelFile(workbook, TemplatePath(templateName)))
        return false;
    return workbook && workbook->WorkSheets(1) != nullptr;
}

void SaveReport(TXLSWorkbook& workbook, const std::string& path)
{
    try {
        workbook.SaveAs(path);
    } catch (const std::exception& e) {
        throw std::runtime_error("Не удалось сохранить файл отчёта:\r\n" + path + "\r\n" +
                                 e.what());
    }
}

std::string StoredDateText(std::string_view text, bool showTime)
{
    return DateTextToText(text, showTime);
}
