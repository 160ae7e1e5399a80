// Times every statistics report and every case-list export against the
// development server with its demo data (by default 20,000 cases and ten times
// that), or against any server of the framework named with --server.
//
// For each report it prints the wall time, the time spent waiting for the
// server's answers (inside the HTTP exchange), the share of the wall time the
// client spends on its own work, and the peak resident memory during the report.
// Then, at the first size, each report runs on the window's worker (RunWork:
// its thread, steps as queued signals, the cancellable transfers, the progress
// window after half a second) and called directly, in turns, and the medians
// are compared: the worker is to cost no more than 5 % over the direct call.
//
//   reports_bench [--sizes 20000,200000] [--from 2015-01-01] [--to 2030-12-31]
//                 [--server HOST:PORT --user NAME --password TEXT] [--out DIR]
//                 [--only TEXT]   (only the reports whose name holds TEXT)
//                 [--turns N]     (runs of each report each way; default 5)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <QApplication>

#include "records/date_time.h"
#include "records/model.h"
#include "reports/recs_export.h"
#include "reports/stat_report.h"
#include "server_link/connection.h"
#include "server_link/http_client.h"
#include "server_link/program_folders.h"
#include "server_link/session_auth.h"
#include "tests/support/dev_server.h"
#include "windows/pages/report_worker.h"

namespace fs = std::filesystem;
using WallClock = std::chrono::steady_clock;

namespace {

// Wraps the real transport and adds up the time spent in exchanges.
class TimingTransport final : public HttpTransport {
public:
    explicit TimingTransport(std::unique_ptr<HttpTransport> inner) : m_inner(std::move(inner)) { }
    HttpResponse Request(std::string_view method, std::string_view target, std::string_view body,
                         std::string_view contentType) override
    {
        const auto start = WallClock::now();
        HttpResponse response = m_inner->Request(method, target, body, contentType);
        m_waited += WallClock::now() - start;
        ++m_requests;
        return response;
    }
    std::chrono::duration<double> Waited() const { return m_waited; }
    long Requests() const { return m_requests; }
    void Reset()
    {
        m_waited = {};
        m_requests = 0;
    }

private:
    std::unique_ptr<HttpTransport> m_inner;
    std::chrono::duration<double> m_waited{};
    long m_requests = 0;
};

// Peak resident memory since the last reset, in MiB (VmHWM; reset through
// /proc/self/clear_refs where the kernel allows it).
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double PeakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::optional<TDateTime> ParseDate(const std::string& text)
{
    int y = 0, m = 0, d = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) != 3)
        return std::nullopt;
    return TryEncodeDateTime({y, m, d});
}

struct Job {
    std::string name;
    std::function<std::string(const ReportContext&)> run;
};

struct Options {
    std::vector<int> sizes = {20000, 200000};
    std::string server; // HOST:PORT; empty: start the development server
    std::string user = "ДЗО";
    std::string password = "DZO1";
    std::string out;
    TDateTime from = EncodeDate(2015, 1, 1);
    TDateTime to = Today();
    std::string only; // run only the reports whose name contains this text
    int turns = 5;    // runs of each report on the worker and directly
};

Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(a + " needs a value");
            return argv[++i];
        };
        if (a == "--sizes") {
            o.sizes.clear();
            std::stringstream list(value());
            std::string item;
            while (std::getline(list, item, ','))
                o.sizes.push_back(std::stoi(item));
        } else if (a == "--server") {
            o.server = value();
        } else if (a == "--user") {
            o.user = value();
        } else if (a == "--password") {
            o.password = value();
        } else if (a == "--only") {
            o.only = value();
        } else if (a == "--turns") {
            o.turns = std::max(1, std::stoi(value()));
        } else if (a == "--out") {
            o.out = value();
        } else if (a == "--from" || a == "--to") {
            const auto date = ParseDate(value());
            if (!date)
                throw std::invalid_argument(a + " takes yyyy-mm-dd");
            (a == "--from" ? o.from : o.to) = *date;
        } else {
            throw std::invalid_argument("unknown option " + a);
        }
    }
    return o;
}

std::vector<Job> Jobs(const Options& o)
{
    using C = const ReportContext&;
    return {
        {"appendix 1", [&](C c) { return MakeStatReport(c, false, 1, 0, o.from, o.to); }},
        {"appendix 2", [&](C c) { return MakeStatReport(c, false, 2, 0, o.from, o.to); }},
        {"appendix 3", [&](C c) { return MakeStatReport(c, false, 3, 0, o.from, o.to); }},
        {"appendix 4 (stocks)", [&](C c) { return MakeStatReport(c, false, 4, 0, o.from, o.to); }},
        {"treatments (kind 5)", [&](C c) { return MakeStatReport(c, false, 5, 0, o.from, o.to); }},
        {"work report (kind 10)", [&](C c) { return MakeStatReport(c, false, 10, 0, o.from, o.to); }},
        {"region report (kind 12)", [&](C c) { return MakeStatReport(c, false, 12, 0, o.from, o.to); }},
        {"export mode 1 (all)", [&](C c) { return ExportRecsList(c, 1, 0, o.from, o.to); }},
        {"export mode 2 (unconfirmed)", [&](C c) { return ExportRecsList(c, 2, 0, o.from, o.to); }},
        {"export mode 3 (check)", [&](C c) { return ExportRecsList(c, 3, 0, o.from, o.to); }},
    };
}

// Each report on the worker and directly, in turns; the medians compared.
void CompareWorker(const Options& o, const std::string& label)
{
    std::cout << "\n" << label << ": on the worker against a direct call, median of " << o.turns << " each\n";
    std::cout << fmt::format("| {:<28} | {:>11} | {:>11} | {:>8} |\n", "report", "direct ms", "worker ms",
                             "over");
    std::cout << "|" << std::string(30, '-') << "|" << std::string(13, '-') << "|" << std::string(13, '-')
              << "|" << std::string(10, '-') << "|\n";
    double directTotal = 0;
    double workerTotal = 0;
    for (const Job& job : Jobs(o)) {
        if (!o.only.empty() && job.name.find(o.only) == std::string::npos)
            continue;
        std::vector<double> direct;
        std::vector<double> worker;
        for (int turn = 0; turn < o.turns; ++turn) {
            const ReportContext context = ReportContext::Current();
            auto start = WallClock::now();
            job.run(context);
            direct.push_back(std::chrono::duration<double, std::milli>(WallClock::now() - start).count());
            start = WallClock::now();
            const WorkOutcome outcome = RunWork(QString::fromStdString(job.name), job.run, context);
            worker.push_back(std::chrono::duration<double, std::milli>(WallClock::now() - start).count());
            if (outcome.error || outcome.cancelled)
                throw std::runtime_error(job.name + " did not end on the worker");
        }
        std::sort(direct.begin(), direct.end());
        std::sort(worker.begin(), worker.end());
        const double d = direct[direct.size() / 2];
        const double w = worker[worker.size() / 2];
        directTotal += d;
        workerTotal += w;
        std::cout << fmt::format("| {:<28} | {:>11.1f} | {:>11.1f} | {:>7.1f}% |\n", job.name, d, w,
                                 d > 0 ? (w / d - 1) * 100 : 0.0);
        std::cout.flush();
    }
    const double over = directTotal > 0 ? (workerTotal / directTotal - 1) * 100 : 0.0;
    std::cout << fmt::format("| {:<28} | {:>11.1f} | {:>11.1f} | {:>7.1f}% |\n", "all reports", directTotal,
                             workerTotal, over);
    std::cout << fmt::format("the worker costs {:.1f} % over the direct calls: {}\n", over,
                             over <= 5.0 ? "within the 5 % allowed" : "MORE than the 5 % allowed");
}

void RunAll(const std::string& host, const std::string& port, const Options& o, const std::string& label,
            bool compareWorker)
{
    Model = CreateModel();
    auto transport = std::make_unique<TimingTransport>(std::make_unique<CurlTransport>(host, port));
    TimingTransport* timing = transport.get();
    Client = std::make_unique<TSQLHttpClient>(std::move(transport), *Model, std::make_shared<SystemClock>(),
                                              std::make_unique<ThreadScheduler>());
    if (!Client->SetUser(o.user, o.password))
        throw std::runtime_error("login refused for " + o.user);

    const std::vector<Job> jobs = Jobs(o);
    std::cout << "\n" << label << "\n";
    std::cout << fmt::format("| {:<28} | {:>9} | {:>9} | {:>9} | {:>8} | {:>9} | {:>9} |\n", "report",
                             "wall ms", "server ms", "client ms", "client %", "requests", "peak MiB");
    std::cout << "|" << std::string(30, '-') << "|" << std::string(11, '-') << "|" << std::string(11, '-')
              << "|" << std::string(11, '-') << "|" << std::string(10, '-') << "|" << std::string(11, '-')
              << "|" << std::string(11, '-') << "|\n";
    for (const Job& job : jobs) {
        if (!o.only.empty() && job.name.find(o.only) == std::string::npos)
            continue;
        timing->Reset();
        ResetPeakMemory();
        const auto start = WallClock::now();
        std::string path;
        std::string failure;
        try {
            path = job.run(ReportContext::Current());
        } catch (const std::exception& e) {
            failure = e.what();
        }
        const double wall = std::chrono::duration<double>(WallClock::now() - start).count();
        const double waited = timing->Waited().count();
        const double own = wall - waited;
        std::cout << fmt::format(
            "| {:<28} | {:>9.1f} | {:>9.1f} | {:>9.1f} | {:>7.1f}% | {:>9} | {:>9.1f} |{}\n", job.name,
            wall * 1000, waited * 1000, own * 1000, wall > 0 ? own / wall * 100 : 0.0, timing->Requests(),
            PeakMemoryMiB(),
            !failure.empty() ? " refused: " + failure
            : path.empty()   ? std::string(" (no workbook)")
                             : std::string());
        std::cout.flush();
    }
    if (compareWorker)
        CompareWorker(o, label);
    Client.reset();
    Model.reset();
}

} // namespace

int main(int argc, char** argv)
{
    // The worker's progress window needs a window system; none is shown here.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    try {
        const Options o = ParseOptions(argc, argv);
        const std::string exeDir = ExecutableDir();
        if (!std::getenv("TRIMELON_BIN_DIR"))
            setenv("TRIMELON_BIN_DIR", exeDir.c_str(), 1);
        DataDir = exeDir + "data/";
        const fs::path out = o.out.empty() ? fs::current_path() / "reports-bench-out" : fs::path(o.out);
        std::cout << "period " << DateTimeToIso(o.from) << " .. " << DateTimeToIso(o.to)
                  << " (entry time); workbooks in " << out.string() << "\n";

        if (!o.server.empty()) {
            const auto colon = o.server.rfind(':');
            if (colon == std::string::npos)
                throw std::invalid_argument("--server takes HOST:PORT");
            fs::create_directories(out);
            ExportDir = out.string() + "/";
            RunAll(o.server.substr(0, colon), o.server.substr(colon + 1), o, "server " + o.server, true);
            return 0;
        }
        bool first = true;
        for (int cases : o.sizes) {
            const auto started = WallClock::now();
            trimelon::testing::DevServer server(
                {"--seed", "demo", "--orgs", "40", "--cases", std::to_string(cases)});
            const double seeding = std::chrono::duration<double>(WallClock::now() - started).count();
            const fs::path folder = out / (std::to_string(cases) + "-cases");
            fs::create_directories(folder);
            ExportDir = folder.string() + "/";
            RunAll(server.host(), server.portText(), o,
                   fmt::format("development server, 40 organisations, {} cases (started in {:.1f} s)", cases,
                               seeding),
                   std::exchange(first, false));
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "reports_bench: " << e.what() << "\n";
        return 1;
    }
}
