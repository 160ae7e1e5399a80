// How the reports and exports fail: a query the server refuses, a server that is
// gone, a session the server no longer knows, a template that cannot be used and
// a workbook that cannot be saved. In every case the report stops with an error
// that names what failed and why, writes no workbook and leaves an earlier one of
// the same name as it was.

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif
#include <functional>

#include <fmt/format.h>

#include "records/date_time.h"
#include "records/file_system.h"
#include "reports/excel_module.h"
#include "reports/recs_export.h"
#include "reports/stat_report.h"
#include "reports/work_report.h"
#include "server_link/server_failure.h"
#include "tests/reports/report_fixture.h"

using namespace reports_testing;

namespace {

const TDateTime May1 = EncodeDate(2022, 5, 1);
const TDateTime May31 = EncodeDate(2022, 5, 31);
const TDateTime May25 = EncodeDate(2022, 5, 25);

std::string TodayText()
{
    const DateTimeParts p = DecodeDateTime(Today());
    return fmt::format("{:02}.{:02}.{:04}", p.day, p.month, p.year);
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// One report or export as the launcher runs it, with the name of its workbook.
struct ReportRun {
    const char* title;    // the name the error must carry
    std::string fileName; // the workbook it would write
    std::function<std::string()> make;
};

ReportRun StatRun(int kind, const char* title, const char* file, TDateTime from = May1, TDateTime to = May31,
                  int basis = 0)
{
    return {title, std::string(file) + " " + TodayText() + ".xls",
            [=] { return MakeStatReport(false, kind, basis, from, to); }};
}

ReportRun ExportRun(int mode, const char* title, const char* file)
{
    return {title, std::string(file) + " " + TodayText() + ".xls",
            [=] { return ExportRecsList(mode, 0, May1, May31); }};
}

// Every kind of report and export, over May.
std::vector<ReportRun> EveryReport()
{
    return {
        StatRun(1, "Оперативная информация (приложение №1)", "приложение №1"),
        StatRun(2, "(приложение №2)", "приложение №2"),
        StatRun(3, "Сведения о лабораторной диагностике (приложение №3)", "приложение №3"),
        StatRun(4, "Сведения о наличии противоклещевых средств (приложение №4)", "приложение №4"),
        StatRun(5, "Отчёт об акарицидных и дератизационных обработках", "отчёт об обработках"),
        StatRun(10, "Отчет о работе медицинских учреждений", "отчет о работе"),
        StatRun(12, "Отчет для Центра гигиены и эпидемиологии в Тарвенской области", "приложение №12"),
        ExportRun(1, "«Список в Excel файл»", "список дп"),
        ExportRun(2, "не подтвержденных лабораторно", "список дп"),
        ExportRun(3, "Список в Excel файл с проверкой", "список дп_проверка"),
    };
}

// An earlier workbook of the day that a failed report must leave alone.
void PutEarlierWorkbook(const std::string& path)
{
    std::ofstream(FileSystem::NativePath(path)) << "the report made this morning";
}

::testing::AssertionResult EarlierWorkbookIntact(const std::string& path, std::size_t filesInFolder)
{
    std::ifstream in(FileSystem::NativePath(path));
    std::string content;
    std::getline(in, content);
    if (content != "the report made this morning")
        return ::testing::AssertionFailure() << path << " was replaced";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         fs::directory_iterator(FileSystem::NativePath(path).parent_path()))
        ++files;
    if (files != filesInFolder)
        return ::testing::AssertionFailure() << files << " files in the export folder";
    return ::testing::AssertionSuccess();
}

} // namespace

// The server refuses one query of a report (the development server's --fail-sql
// answers it with 400): the organisation list, the first, a middle and the last
// organisation of the walk (by name: Городская 1, Департамент 4, Детская 2,
// Районная 3), a region query, a daily-mark lookup, each export's query.
TEST(ReportFailuresTest, ARefusedQueryStopsTheReportAndNamesWhatFailed)
{
    const struct {
        const char* failSql;
        ReportRun run;
        const char* asked; // what the text says was not received
    } cases[] = {
        {"actual = 1", StatRun(1, "(приложение №1)", "приложение №1"),
         "список медицинских организаций не получен"},
        {"actual = 1", StatRun(4, "(приложение №4)", "приложение №4"),
         "список медицинских организаций не получен"},
        {"login = \"ДЗО\"", StatRun(12, "Тарвенской области", "приложение №12"),
         "список медицинских организаций не получен"},
        {"r.mo = :(1):", StatRun(2, "(приложение №2)", "приложение №2"),
         "данные организации «Городская больница №1» не получены"},
        {"r.mo = :(2):", StatRun(1, "(приложение №1)", "приложение №1"),
         "данные организации «Детская поликлиника» не получены"},
        {"r.mo = :(2):", StatRun(5, "обработках", "отчёт об обработках"),
         "данные организации «Детская поликлиника» не получены"},
        {"r.mo = :(3):", StatRun(3, "(приложение №3)", "приложение №3"),
         "данные организации «Районная больница Заречья» не получены"},
        {"r.mo = :(3):", StatRun(4, "(приложение №4)", "приложение №4"),
         "данные организации «Районная больница Заречья» не получены"},
        {"select DISTINCT UkusRegion", StatRun(12, "Тарвенской области", "приложение №12"),
         "список районов за период не получен"},
        {"UkusRegion = :('Северный район'):", StatRun(12, "Тарвенской области", "приложение №12"),
         "данные района «Северный район» не получены"},
        {"datemark", StatRun(2, "(приложение №2)", "приложение №2", May25, May25, 1),
         "дневная отметка организации «Городская больница №1» не получена"},
        {"from work", StatRun(10, "Отчет о работе медицинских учреждений", "отчет о работе"),
         "отметки и случаи за период не получены"},
        {"inner join MestoUkusa", ExportRun(1, "«Список в Excel файл»", "список дп"),
         "случаи за период не получены"},
        {"inner join MestoUkusa", ExportRun(2, "не подтвержденных лабораторно", "список дп"),
         "случаи за период не получены"},
        {"inner join MestoUkusa", ExportRun(3, "с проверкой", "список дп_проверка"),
         "случаи за период не получены"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.failSql) + " / " + c.run.title);
        ReportServer env({"--fail-sql", c.failSql});
        const std::string earlier = ExportDir + c.run.fileName;
        PutEarlierWorkbook(earlier);
        try {
            c.run.make();
            ADD_FAILURE() << "no error raised";
        } catch (const ESessionEnded& e) {
            ADD_FAILURE() << "taken for a lost session: " << e.what();
        } catch (const EServerError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(c.run.title), std::string::npos) << text;
            EXPECT_NE(text.find(c.asked), std::string::npos) << text;
            EXPECT_NE(text.find("Сервер ответил: 400 Bad Request."), std::string::npos) << text;
            EXPECT_EQ(e.Failure().kind, ServerFailure::Kind::ErrorAnswer);
        }
        EXPECT_TRUE(EarlierWorkbookIntact(earlier, 1));
    }
}

// The development server is restarted between the login and the report: its
// sessions are gone. Every report and export raises the lost session, saves
// nothing, and works again after a new login.
TEST(ReportFailuresTest, ALostSessionIsRaisedAsSuchAndANewLoginMendsIt)
{
    ReportServer env;
    for (const ReportRun& run : EveryReport()) {
        SCOPED_TRACE(run.title);
        env.RestartServer();
        const std::string earlier = ExportDir + run.fileName;
        PutEarlierWorkbook(earlier);
        try {
            run.make();
            ADD_FAILURE() << "no error raised";
        } catch (const ESessionEnded& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(run.title), std::string::npos) << text;
            EXPECT_NE(text.find("Сеанс работы с сервером завершён"), std::string::npos) << text;
            EXPECT_EQ(e.Failure().status, 403);
        }
        EXPECT_TRUE(EarlierWorkbookIntact(earlier, 1));
        EXPECT_FALSE(Client->HasSession());

        ASSERT_TRUE(Client->SetUser("ДЗО", "DZO1"));
        EXPECT_EQ(run.make(), earlier);
        fs::remove(FileSystem::NativePath(earlier));
    }
}

// The server is gone in the middle of the work: the report says that it does
// not answer, with its address; once it is back, the lost session is said.
TEST(ReportFailuresTest, AServerThatIsGoneIsNamedByItsAddress)
{
    ReportServer env;
    const std::string address = "127.0.0.1:" + env.Server().portText();
    ASSERT_NE(MakeStatReport(false, 1, 0, May1, May31), "");
    env.StopServer();
    for (const ReportRun& run : EveryReport()) {
        SCOPED_TRACE(run.title);
        try {
            run.make();
            ADD_FAILURE() << "no error raised";
        } catch (const ESessionEnded& e) {
            ADD_FAILURE() << "taken for a lost session: " << e.what();
        } catch (const EServerError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(run.title), std::string::npos) << text;
            EXPECT_NE(text.find("Сервер не отвечает (" + address + ")"), std::string::npos) << text;
            EXPECT_EQ(e.Failure().kind, ServerFailure::Kind::NoAnswer);
        }
    }
    env.RestartServer();
    EXPECT_THROW(MakeStatReport(false, 1, 0, May1, May31), ESessionEnded);
}

// A template that cannot be used gives one error naming the file and the reason,
// and no message besides.
TEST(ReportFailuresTest, ATemplateThatCannotBeUsedIsNamedWithItsReason)
{
    ReportServer env;
    std::vector<std::string> messages;
    SetMessageSink([&](const std::string& text) { messages.push_back(text); });
    const std::string sourceDir = DataDir;
    DataDir = (env.Folder() / "templates").string() + "/";
    fs::create_directories(DataDir);
    const std::string good = sourceDir + "приложение №1.xls";
    std::string bytes;
    {
        std::ifstream in(FileSystem::NativePath(good), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 4096u);

    const struct {
        const char* title;
        std::function<void(const std::string&)> make; // writes the damaged template
        const char* reason;
    } cases[] = {
        {"missing", [](const std::string&) {}, "файл не найден"},
        {"a folder of that name",
         [](const std::string& path) { fs::create_directory(FileSystem::NativePath(path)); },
         "под этим именем находится папка"},
        {"truncated",
         [&](const std::string& path) {
             std::ofstream(FileSystem::NativePath(path), std::ios::binary)
                 << bytes.substr(0, bytes.size() / 3);
         },
         "повреждён или обрезан"},
        {"not a workbook",
         [](const std::string& path) {
             std::ofstream(FileSystem::NativePath(path)) << "Имя;Фамилия\nИван;Иванов\n";
         },
         "не книга Excel"},
        {"a damaged sector",
         [&](const std::string& path) {
             std::string damaged = bytes;
             // the sector that holds the start of the workbook stream's records
             std::fill(damaged.begin() + 512, damaged.begin() + 1024, '\xff');
             std::ofstream(FileSystem::NativePath(path), std::ios::binary) << damaged;
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string path = DataDir + "приложение №1.xls";
        fs::remove_all(FileSystem::NativePath(path));
        c.make(path);
        messages.clear();
        try {
            MakeStatReport(false, 1, 0, May1, May31);
            ADD_FAILURE() << "no error raised";
        } catch (const EServerError& e) {
            ADD_FAILURE() << "taken for a server failure: " << e.what();
        } catch (const std::runtime_error& e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("Шаблон отчёта «" + path + "» не удалось открыть: ", 0), 0u) << text;
            EXPECT_EQ(Occurrences(text, path), 1u) << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
            EXPECT_GT(text.size(), path.size() + 60) << "no reason given: " << text;
        }
        EXPECT_TRUE(messages.empty());
    }
    SetMessageSink({});
    EXPECT_TRUE(fs::is_empty(env.Folder() / "export"));
}

// A workbook that cannot be saved: the text names the path once and the cause in
// Russian; an earlier workbook of the day stays intact, no temporary file stays.
TEST(ReportFailuresTest, AWorkbookThatCannotBeSavedSaysWhy)
{
    ReportServer env;
    const std::string exportDir = ExportDir;
    auto saveError = [&](int kind) {
        try {
            MakeStatReport(false, kind, 0, May1, May31);
        } catch (const EServerError& e) {
            return std::string("server failure: ") + e.what();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no error raised");
    };
    auto expectText = [](const std::string& text, const std::string& path, const char* cause) {
        EXPECT_EQ(text, "Не удалось сохранить файл отчёта «" + path + "»: " + cause + ".");
    };

    {
        SCOPED_TRACE("missing folder");
        ExportDir = (env.Folder() / "missing").string() + "/";
        expectText(saveError(1), ExportDir + "приложение №1 " + TodayText() + ".xls",
                   "папка для отчётов не найдена");
        EXPECT_FALSE(fs::exists(env.Folder() / "missing"));
        ExportDir = exportDir;
    }
    {
        SCOPED_TRACE("a folder of the file's name");
        const std::string path = ExportDir + "приложение №2 " + TodayText() + ".xls";
        fs::create_directory(FileSystem::NativePath(path));
        expectText(saveError(2), path, "под этим именем находится папка");
        EXPECT_TRUE(fs::is_directory(FileSystem::NativePath(path)));
        fs::remove(FileSystem::NativePath(path));
    }
    // Linux only: the file-size limit stands in for a full disk, and the superuser
    // (and Wine run as root here) writes into a read-only folder.
#ifndef _WIN32
    {
        SCOPED_TRACE("full disk");
        const std::string path = ExportDir + "приложение №3 " + TodayText() + ".xls";
        PutEarlierWorkbook(path);
        // Files of this process may not grow beyond 1 KiB: the write fails as on a
        // full disk.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        const std::string text = saveError(3);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        expectText(text, path, "файл превысил допустимый размер");
        EXPECT_TRUE(EarlierWorkbookIntact(path, 1));
        fs::remove(FileSystem::NativePath(path));
    }
    if (::geteuid() != 0) {
        SCOPED_TRACE("read-only folder");
        fs::permissions(ExportDir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        expectText(saveError(4), ExportDir + "приложение №4 " + TodayText() + ".xls",
                   "нет права записи в папку для отчётов");
        fs::permissions(ExportDir, fs::perms::owner_write, fs::perm_options::add);
    }
#endif
}
