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
// With --answer-delay N the reports run instead behind a relay that holds every
// answer N ms (a slow round trip), against 39 active organisations and the first
// size of cases: per report the requests sent, the median wall time of the turns,
// and the requests times N, which is what they would take one after another. The reports that ask
// per organisation are to be at least 4 times faster than that. Then the same
// against a development server that refuses requests of one session at once
// (--serial-sessions): the client falls back to one request at a time and the
// reports still end.
//
//   reports_bench [--sizes 20000,200000] [--from 2015-01-01] [--to 2030-12-31]
//                 [--server HOST:PORT --user NAME --password TEXT] [--out DIR]
//                 [--only TEXT]   (only the reports whose name holds TEXT)
//                 [--turns N]     (runs of each report each way; default 5)
//                 [--answer-delay N]  (milliseconds each answer is held)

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
#include <mutex>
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
#include "tests/support/latency_relay.h"
#include "windows/pages/report_worker.h"

namespace fs = std::filesystem;
using WallClock = std::chrono::steady_clock;

namespace {

// The exchanges of one client on all its connections: how many, and the wall time
// during which at least one was in flight (exchanges side by side count once).
class ExchangeTally {
public:
    void Begin()
    {
        std::lock_guard guard(m_mutex);
        if (m_inFlight++ == 0)
            m_busySince = WallClock::now();
        ++m_requests;
    }
    void End()
    {
        std::lock_guard guard(m_mutex);
        if (--m_inFlight == 0)
            m_waited += WallClock::now() - m_busySince;
    }
    std::chrono::duration<double> Waited()
    {
        std::lock_guard guard(m_mutex);
        return m_waited;
    }
    long Requests()
    {
        std::lock_guard guard(m_mutex);
        return m_requests;
    }
    void Reset()
    {
        std::lock_guard guard(m_mutex);
        m_waited = {};
        m_requests = 0;
    }

private:
    std::mutex m_mutex;
    int m_inFlight = 0;
    WallClock::time_point m_busySince;
    std::chrono::duration<double> m_waited{};
    long m_requests = 0;
};

// Wraps the real transport, and every connection opened beside it, into the tally.
class TimingTransport final : public HttpTransport {
public:
    TimingTransport(std::unique_ptr<HttpTransport> inner, std::shared_ptr<ExchangeTally> tally)
        : m_inner(std::move(inner)), m_tally(std::move(tally))
    {
    }
    HttpResponse Request(std::string_view method, std::string_view target, std::string_view body,
                         std::string_view contentType) override
    {
        m_tally->Begin();
        HttpResponse response = m_inner->Request(method, target, body, contentType);
        m_tally->End();
        return response;
    }
    std::string Address() const override { return m_inner->Address(); }
    std::unique_ptr<HttpTransport> NewConnection() const override
    {
        std::unique_ptr<HttpTransport> inner = m_inner->NewConnection();
        return inner ? std::make_unique<TimingTransport>(std::move(inner), m_tally) : nullptr;
    }

private:
    std::unique_ptr<HttpTransport> m_inner;
    std::shared_ptr<ExchangeTally> m_tally;
};

// The client of the benchmark, logged in, its exchanges counted in the tally.
std::unique_ptr<TSQLHttpClient> TimedClient(const std::string& host, const std::string& port,
                                            const std::string& user, const std::string& password,
                                            std::shared_ptr<ExchangeTally> tally)
{
    auto client = std::make_unique<TSQLHttpClient>(
        std::make_unique<TimingTransport>(std::make_unique<CurlTransport>(host, port), std::move(tally)),
        *Model, std::make_shared<SystemClock>(), std::make_unique<ThreadScheduler>());
    if (!client->SetUser(user, password))
        throw std::runtime_error("login refused for " + user);
    return client;
}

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
    std::string only;      // run only the reports whose name contains this text
    int turns = 5;         // runs of each report on the worker and directly
    int answerDelayMs = 0; // > 0: the reports behind a relay that holds each answer this long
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
        } else if (a == "--answer-delay") {
            o.answerDelayMs = std::stoi(value());
            if (o.answerDelayMs <= 0)
                throw std::invalid_argument("--answer-delay takes milliseconds above 0");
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
    const auto timing = std::make_shared<ExchangeTally>();
    Client = TimedClient(host, port, o.user, o.password, timing);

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

// The reports behind a relay that holds every answer: the requests each sends,
// its wall time, and the requests one after another (requests x the delay).
// Returns whether every report that asks per organisation was 4 times faster.
bool RunBehindDelay(const std::string& host, int port, const Options& o, const std::string& label)
{
    constexpr double Goal = 4.0;
    const std::vector<std::string> perOrganisation = {"appendix 1", "appendix 2", "appendix 3",
                                                      "appendix 4 (stocks)", "treatments (kind 5)"};
    trimelon::testing::LatencyRelay relay(port, std::chrono::milliseconds(o.answerDelayMs));
    Model = CreateModel();
    const auto timing = std::make_shared<ExchangeTally>();
    Client = TimedClient(host, relay.portText(), o.user, o.password, timing);

    std::cout << "\n" << label << "\n";
    std::cout << fmt::format("| {:<28} | {:>8} | {:>9} | {:>14} | {:>8} | {:>8} |\n", "report", "requests",
                             "wall ms", "requests x " + std::to_string(o.answerDelayMs), "faster", "at once");
    std::cout << "|" << std::string(30, '-') << "|" << std::string(10, '-') << "|" << std::string(11, '-')
              << "|" << std::string(16, '-') << "|" << std::string(10, '-') << "|" << std::string(10, '-')
              << "|\n";
    bool met = true;
    for (const Job& job : Jobs(o)) {
        if (!o.only.empty() && job.name.find(o.only) == std::string::npos)
            continue;
        // the median wall time of the turns; the requests of the first turn, which
        // shows the reads sent again when the client falls back
        std::vector<double> walls;
        long requests = 0;
        std::string failure;
        for (int turn = 0; turn < o.turns && failure.empty(); ++turn) {
            timing->Reset();
            const auto start = WallClock::now();
            try {
                job.run(ReportContext::Current());
            } catch (const std::exception& e) {
                failure = e.what();
            }
            walls.push_back(std::chrono::duration<double, std::milli>(WallClock::now() - start).count());
            if (turn == 0)
                requests = timing->Requests();
        }
        std::sort(walls.begin(), walls.end());
        const double wall = walls[walls.size() / 2];
        const double serial = static_cast<double>(requests) * o.answerDelayMs;
        const double faster = wall > 0 ? serial / wall : 0.0;
        const bool counted = std::find(perOrganisation.begin(), perOrganisation.end(), job.name) !=
                             perOrganisation.end();
        if (counted && (faster < Goal || !failure.empty()))
            met = false;
        std::cout << fmt::format("| {:<28} | {:>8} | {:>9.1f} | {:>14.0f} | {:>7.1f}x | {:>8} |{}\n",
                                 job.name, requests, wall, serial, faster, Client->ConcurrentReads(),
                                 failure.empty() ? std::string() : " FAILED: " + failure);
        std::cout.flush();
    }
    Client.reset();
    Model.reset();
    return met;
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
        if (o.answerDelayMs > 0) {
            // 42 organisations seeded, every 13th inactive: 39 in the reports
            const std::string cases = std::to_string(o.sizes.front());
            const fs::path folder = out / ("delay-" + std::to_string(o.answerDelayMs) + "ms");
            fs::create_directories(folder);
            ExportDir = folder.string() + "/";
            bool met = true;
            for (const bool refusing : {false, true}) {
                std::vector<std::string> args = {"--seed", "demo", "--orgs", "42", "--cases", cases};
                if (refusing)
                    args.insert(args.end(), {"--serial-sessions", "0"});
                trimelon::testing::DevServer server(args);
                const bool ok = RunBehindDelay(
                    server.host(), server.port(), o,
                    fmt::format("every answer held {} ms; 39 organisations, {} cases; {}", o.answerDelayMs,
                                cases,
                                refusing ? "a server that refuses requests of one session at once"
                                         : "the development server"));
                if (!refusing)
                    met = ok;
            }
            std::cout << "\nappendices 1 to 4 and the treatments report at least 4 times faster than one "
                         "request after another: "
                      << (met ? "yes" : "NO") << "\n";
            return met ? 0 : 1;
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
