/*
 * Builds the paths of report templates and saved workbooks, opens a template and saves a finished
 * workbook. Each failure becomes one std::runtime_error whose Russian text names the file and a
 * reason the user can act on. OpenReportTemplate reads that reason from TemplateProblem and
 * SaveReport from SaveProblem, and both take their folders from the context. LiteralText and
 * CheckListFitsSheet guard cell texts and list lengths.
 */
#include "reports/report_files.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "records/file_system.h"
#include "reports/report_context.h"
#include "sql/value_texts.h"
#include "xls/xls_workbook.h"

// Example: "=A1" becomes "'=A1" and "'x" becomes "''x"; an empty text, or one with any other first
// character, comes back unchanged.
std::string LiteralText(std::string_view text)
{
    if (!text.empty() && (text.front() == '=' || text.front() == '\''))
        return "'" + std::string(text);
    return std::string(text);
}

void CheckListFitsSheet(int rows)
{
    // With MaxSheetRows at 65536 and row 1 kept for the header, 65535 rows pass and 65536 raise.
    if (rows > MaxSheetRows - 1)
        throw std::runtime_error("Найдено строк: " + std::to_string(rows) +
                                 ", а лист книги Excel вмещает не более " + std::to_string(MaxSheetRows - 1) +
                                 " строк списка. Выберите период короче.");
}

std::string TemplatePath(const ReportContext& context, const std::string& templateName)
{
    return context.dataDir + templateName + ".xls";
}

std::string ExportPath(const ReportContext& context, const std::string& templateName)
{
    return context.exportDir + templateName + " " + NowToText(false) + ".xls";
}

std::string TemplateProblem(const std::string& path, int openResult)
{
    namespace fs = std::filesystem;
    // The error_code overloads keep is_directory and exists from throwing, so a check that itself
    // fails only moves on to the next reason.
    std::error_code ec;
    const fs::path file = FileSystem::NativePath(path);
    switch (openResult) {
    case xlsOpenOk: return {};
    // A file that cannot be opened is sorted by what is at the path: a folder first, then a
    // missing file, else no access or a lock.
    case xlsCannotOpen:
        if (fs::is_directory(file, ec))
            return "под этим именем находится папка";
        if (!fs::exists(file, ec))
            return "файл не найден";
        return "файл не удалось прочитать (нет доступа или он занят другой программой)";
    case xlsNotCompound: return "файл повреждён или обрезан, либо это не книга Excel (.xls)";
    case xlsNoWorkbook: return "в файле нет книги Excel 97–2003 (.xls): он другого формата или зашифрован";
    case xlsCorrupt: return "книга Excel в файле повреждена";
    default: return "файл не удалось прочитать (код " + std::to_string(openResult) + ")";
    }
}

void OpenReportTemplate(std::shared_ptr<TXLSWorkbook>& workbook, const ReportContext& context,
                        const std::string& templateName)
{
    const std::string path = TemplatePath(context, templateName);
    // The workbook is replaced before Open, so the caller's pointer holds the new workbook even
    // when the open then throws.
    workbook = std::make_shared<TXLSWorkbook>();
    std::string problem = TemplateProblem(path, workbook->Open(path));
    // A file that opens but has no first sheet is refused too, since the reports write to
    // WorkSheets(1).
    if (problem.empty() && workbook->WorkSheets(1) == nullptr)
        problem = "в книге нет ни одного листа";
    if (!problem.empty())
        throw std::runtime_error("Шаблон отчёта «" + path + "» не удалось открыть: " + problem + ".");
}

std::string SaveProblem(const std::string& path, const std::exception& error)
{
    // The causes a user can mend, by the system's error code.
    static const struct {
        int code;
        const char* reason;
    } causes[] = {
        {ENOENT, "папка для отчётов не найдена"},
        {ENOTDIR, "папка для отчётов не найдена"},
        {EACCES, "нет права записи в папку для отчётов"},
        {EPERM, "нет права записи в папку для отчётов"},
        {EROFS, "папка для отчётов доступна только для чтения"},
        {ENOSPC, "на диске не хватает места"},
#ifdef EDQUOT // not among Windows's error numbers
        {EDQUOT, "исчерпана дисковая квота"},
#endif
        {EFBIG, "файл превысил допустимый размер"},
        {EISDIR, "под этим именем находится папка"},
        {ENAMETOOLONG, "слишком длинное имя файла"},
    };
    // Only a std::system_error carries a code to match. Each code is compared through std::errc,
    // so a system code equivalent to that errno value matches, and an unmatched code still yields
    // the system's own message.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        for (const auto& cause : causes)
            if (system->code() == std::errc(cause.code))
                return cause.reason;
        return "ошибка записи (" + system->code().message() + ")";
    }
    // The path is named once, by the caller.
    const std::string text = error.what();
    // Example: for path P and the text "P: disk full" the reason is "disk full", which keeps the
    // path named only once by the caller; a text without "P: " is kept whole.
    const std::size_t at = text.find(path + ": ");
    return "ошибка записи (" + (at != std::string::npos ? text.substr(at + path.size() + 2) : text) + ")";
}

void SaveReport(const ReportContext& context, TXLSWorkbook& workbook, const std::string& path)
{
    context.Step("Запись книги");
    context.StopIfCancelled();     // up to the last moment before the file is touched
    if (context.exportDir.empty()) // the system named no folder for them
        throw std::runtime_error("Не удалось сохранить файл отчёта «" + path +
                                 "»: папка для отчётов не найдена.");
    // Any std::exception from SaveAs is raised again as std::runtime_error with the path and the
    // reason, so callers meet one kind of save failure.
    try {
        workbook.SaveAs(path);
    } catch (const std::exception& e) {
        throw std::runtime_error("Не удалось сохранить файл отчёта «" + path + "»: " + SaveProblem(path, e) +
                                 ".");
    }
}

std::string StoredDateText(std::string_view text, bool showTime) { return DateTextToText(text, showTime); }
