// A report run as a worker runs it: its steps in words, the same workbook as a
// direct call, and a cancel (between two steps, or in the middle of an answer
// that trickles) that stops it with nothing saved and an earlier workbook of the
// same name as it was. Built with -DTRIMELON_SANITIZE=thread these cases are the
// data-race check of the reports.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "records/date_time.h"
#include "records/file_system.h"
#include "reports/recs_export.h"
#include "reports/stat_report.h"
#include "server_link/cancel_token.h"
#include "tests/reports/report_fixture.h"
#include "tests/support/stalling_relay.h"

using namespace reports_testing;
using namespace std::chrono_literals;
using trimelon::testing::StallingRelay;

namespace {

const TDateTime May1 = EncodeDate(2022, 5, 1);
const TDateTime May31 = EncodeDate(2022, 5, 31);

std::string TodayText()
{
    const DateTimeParts p = DecodeDateTime(Today());
    return fmt::format("{:02}.{:02}.{:04}", p.day, p.month, p.year);
}

// The steps a report tells, gathered from whatever thread it runs on.
struct StepLog {
    std::mutex mutex;
    std::vector<ReportStep> steps;
    std::function<void(const ReportStep&)> Sink()
    {
        return [this](const ReportStep& step) {
            std::lock_guard guard(mutex);
            steps.push_back(step);
        };
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard guard(mutex);
        std::vector<std::string> texts;
        for (const ReportStep& step : steps)
            texts.push_back(step.text);
        return texts;
    }
};

// Runs `report` on a thread of its own, as the window's worker does.
template <class Report> auto OnWorker(Report report)
{
    decltype(report()) result{};
    std::exception_ptr error;
    std::thread([&] {
        try {
            result = report();
        } catch (...) {
            error = std::current_exception();
        }
    }).join();
    if (error)
        std::rethrow_exception(error);
    return result;
}

} // namespace

TEST(ReportWorkerTest, EveryReportTellsItsStepsInWords)
{
    ReportServer server;
    const struct {
        const char* name;
        std::function<std::string(const ReportContext&)> run;
        std::vector<std::string> first; // the first steps, in order
        const char* some;               // a step somewhere between
    } cases[] = {
        {"appendix 1",
         [](const ReportContext& c) { return MakeStatReport(c, false, 1, 0, May1, May31); },
         {"Список организаций", "Организация 1 из 4: «Городская больница №1»"},
         "Организация 4 из 4: "},
        {"region report",
         [](const ReportContext& c) { return MakeStatReport(c, false, 12, 0, May1, May31); },
         {"Список организаций", "Запрос районов за период"},
         "Районы: 1 из "},
        {"work report",
         [](const ReportContext& c) { return MakeStatReport(c, false, 10, 0, May1, May31); },
         {"Запрос отметок и случаев за период"},
         "Запрос отметок"},
        {"case list",
         [](const ReportContext& c) { return ExportRecsList(c, 1, 0, May1, May31); },
         {"Запрос случаев за период", "Строки списка: 0 из "},
         "Строки списка"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StepLog log;
        ReportContext context = ReportContext::Current();
        context.onStep = log.Sink();
        const std::string path = OnWorker([&] { return c.run(context); });
        ASSERT_FALSE(path.empty());
        const std::vector<std::string> texts = log.Texts();
        ASSERT_GE(texts.size(), c.first.size() + 1);
        for (std::size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(texts[i].substr(0, c.first[i].size()), c.first[i]);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                [&](const std::string& t) { return t.starts_with(c.some); }));
        EXPECT_EQ(texts.back(), "Запись книги");
        for (const ReportStep& step : log.steps)
            EXPECT_LE(step.done, step.total) << step.text;
    }
}

TEST(ReportWorkerTest, AReportOnAWorkerWritesWhatADirectCallWrites)
{
    ReportServer server;
    for (const int kind : {1, 2, 3, 12}) {
        SCOPED_TRACE(kind);
        ReportContext context = ReportContext::Current();
        CancelToken token; // never cancelled: only looked at
        context.cancel = &token;
        const std::string onWorker = OnWorker(
            [&] { return MakeStatReport(context, false, kind, 0, May1, May31); });
        const nlohmann::json workerBook = trimelon::testing::readWithXlrd(onWorker);
        const std::string direct = MakeStatReport(false, kind, 0, May1, May31);
        EXPECT_EQ(direct, onWorker);
        EXPECT_EQ(trimelon::testing::readWithXlrd(direct), workerBook);
    }
}

TEST(ReportWorkerTest, ACancelStopsTheReportAndTheEarlierWorkbookStays)
{
    ReportServer server;
    StallingRelay relay(server.Server().port());
    // A client through the relay whose stalled exchanges would end by themselves only after 30 s.
    TSQLHttpClient relayed(std::make_unique<CurlTransport>("127.0.0.1", relay.portText(), HttpTimeouts{},
                                                           HttpStallLimit{1024, 30s}),
                           *Model, std::make_shared<SystemClock>(), std::make_unique<ThreadScheduler>());
    ASSERT_TRUE(relayed.SetUser("ДЗО", "DZO1"));

    const std::string earlier = ExportDir + "приложение №1 " + TodayText() + ".xls";
    const std::string earlierBytes = "a workbook written earlier";
    std::ofstream(FileSystem::NativePath(earlier), std::ios::binary) << earlierBytes;

    enum class When { BetweenSteps, MidAnswer, BeforeSaving };
    for (const When when : {When::BetweenSteps, When::MidAnswer, When::BeforeSaving}) {
        SCOPED_TRACE(static_cast<int>(when));
        CancelToken token;
        ReportContext context = ReportContext::Current();
        context.cancel = &token;
        std::atomic<bool> savingTold{false};
        context.onStep = [&](const ReportStep& step) {
            if (when == When::BetweenSteps && step.text.starts_with("Организация 3 из"))
                token.Cancel();
            if (when == When::BeforeSaving && step.text == "Запись книги") {
                savingTold = true;
                token.Cancel();
            }
        };
        std::thread canceller;
        if (when == When::MidAnswer) {
            context.client = &relayed;
            // the list of organisations comes; the first organisation's answer trickles
            relay.setFault(StallingRelay::Fault::Trickle, 1);
            const int before = relay.requests();
            canceller = std::thread([&] {
                while (relay.requests() < before + 2)
                    std::this_thread::sleep_for(5ms);
                std::this_thread::sleep_for(1s);
                token.Cancel();
            });
        }
        EXPECT_THROW(OnWorker([&] { return MakeStatReport(context, false, 1, 0, May1, May31); }),
                     EReportCancelled);
        if (canceller.joinable())
            canceller.join();
        relay.setFault(StallingRelay::Fault::None);
        // the cancel came as the saving was told: the save itself stops
        EXPECT_EQ(savingTold.load(), when == When::BeforeSaving);

        std::ifstream in(FileSystem::NativePath(earlier), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, earlierBytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(ExportDir), fs::directory_iterator()), 1);
        // the session goes on
        EXPECT_NE(relayed.ExecuteList("SELECT ID FROM MO"), nullptr);
        EXPECT_TRUE(Client->HasSession());
    }
}
