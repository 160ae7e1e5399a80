// The time from a cancel to the end of the report it cancels, against the goal
// of one second. Appendix 1 runs on a thread of its own against the development
// server behind the stalling relay of the tests: the organisations' list comes,
// then the first organisation's answer trickles (two bytes a second) or stalls
// (nothing at all). The cancel comes at a random moment 0.2 to 2 s after that
// answer began; the figure is the time until the report's thread has ended.
//
//   cancel_bench [--trials N]   (per fault; default 20)

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "bench/support/bench_figures.h"
#include "records/model.h"
#include "reports/stat_report.h"
#include "server_link/cancel_token.h"
#include "server_link/connection.h"
#include "server_link/program_folders.h"
#include "tests/support/dev_server.h"
#include "tests/support/stalling_relay.h"

using trimelon::testing::StallingRelay;
using namespace std::chrono_literals;

int main(int argc, char** argv)
{
    int trials = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--trials")
            trials = std::max(1, std::atoi(argv[++i]));
    try {
        const std::string exeDir = ExecutableDir();
        if (!std::getenv("TRIMELON_BIN_DIR"))
            setenv("TRIMELON_BIN_DIR", exeDir.c_str(), 1);
        trimelon::testing::DevServer server({"--seed", "demo", "--orgs", "40", "--cases", "2000"});
        StallingRelay relay(server.port());
        Model = CreateModel();
        Client = std::make_unique<TSQLHttpClient>("127.0.0.1", relay.portText(), *Model);
        if (!Client->SetUser("ДЗО", "DZO1"))
            throw std::runtime_error("login refused");
        ReportContext base = ReportContext::Current();
        base.dataDir = exeDir + "data/";
        base.exportDir = "/nonexistent/"; // nothing may be saved anyway

        std::mt19937 random(2026);
        std::cout << fmt::format("| {:<8} | {:>6} | {:>10} | {:>10} | {:>10} | {:>9} |\n", "fault", "trials",
                                 "median ms", "p90 ms", "max ms", "within 1 s");
        std::cout << "|----------|--------|------------|------------|------------|-----------|\n";
        for (const auto fault : {StallingRelay::Fault::Trickle, StallingRelay::Fault::Stall}) {
            std::vector<double> ends;
            int within = 0;
            for (int t = 0; t < trials; ++t) {
                relay.setFault(fault, 1); // the list of organisations passes
                const int before = relay.requests();
                CancelToken token;
                ReportContext context = base;
                context.cancel = &token;
                std::atomic<bool> cancelledOut{false};
                std::thread worker([&] {
                    try {
                        MakeStatReport(context, false, 1, 0, EncodeDate(2015, 1, 1), Today());
                    } catch (const EReportCancelled&) {
                        cancelledOut = true;
                    } catch (const std::exception&) {
                    }
                });
                while (relay.requests() < before + 2)
                    std::this_thread::sleep_for(1ms);
                std::this_thread::sleep_for(std::chrono::milliseconds(200 + random() % 1800));
                const auto cancelled = bench::Clock::now();
                token.Cancel();
                worker.join();
                const double ms = bench::Ms(bench::Clock::now() - cancelled);
                if (!cancelledOut)
                    throw std::runtime_error("the report did not end as cancelled");
                ends.push_back(ms);
                within += ms <= 1000 ? 1 : 0;
                relay.setFault(StallingRelay::Fault::None);
            }
            std::vector<double> sorted = ends;
            std::sort(sorted.begin(), sorted.end());
            const double p90 = sorted[static_cast<std::size_t>((sorted.size() - 1) * 9 / 10)];
            std::cout << fmt::format("| {:<8} | {:>6} | {:>10.0f} | {:>10.0f} | {:>10.0f} | {:>9} |\n",
                                     fault == StallingRelay::Fault::Trickle ? "trickle" : "stall", trials,
                                     bench::Median(ends), p90, sorted.back(),
                                     fmt::format("{}/{}", within, trials));
            std::cout.flush();
        }
        Client.reset();
        Model.reset();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "cancel_bench: " << e.what() << "\n";
        return 1;
    }
}
