#include "reports/report_files.h"

#include <cctype>
#include <stdexcept>

#include "records/date_time.h"
#include "reports/excel_module.h"
#include "server_link/program_folders.h"

// value_texts.h is not included here: it declares its own conversion error next
// to the spreadsheet helpers' one.
std::string NowToText(bool showTime);
std::string DateTimeToText(bool showTime, TDateTime value);
std::string DateTextToText(std::string_view text, bool showTime);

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

namespace {

// "yyyy-mm-dd", as the server keeps a date without a time of day, optionally
// followed by a blank and a time.
bool IsIsoDate(std::string_view text)
{
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

} // namespace

std::string StoredDateText(std::string_view text, bool showTime)
{
    // Dates at midnight travel without their "T" part; the system's date reading
    // on the register's home platform accepts them, so they are read here as the
    // ISO dates they are rather than failing the whole export.
    if (text.find('T') == std::string_view::npos && IsIsoDate(text)) {
        if (const std::optional<TDateTime> value = IsoToDateTime(text))
            return DateTimeToText(showTime, *value);
    }
    return DateTextToText(text, showTime);
}
