// Demo-data generation time of the development server: 40 organisations and
// 200,000 cases (the target is under 30 s), into memory and into a file; then,
// in memory, the time the store takes to make the answer of the case list
// ("select * from recs r", the first 20,000 rows and all) in both layouts: made
// anew (after a write, which ends the kept answers) and given again (kept).
// Usage: bench_devserver_figures [cases]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "devserver/demo_data.h"
#include "devserver/rest_api.h"
#include "devserver/server_options.h"
#include "devserver/store.h"

int main(int argc, char** argv)
{
    using namespace devserver;
    const int cases = argc > 1 ? std::atoi(argv[1]) : 200000;
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("trimelon-bench-" + std::to_string(getpid()) + ".db"))
                                 .string();
    std::filesystem::remove(file);
    for (const std::string& db : {std::string(":memory:"), file}) {
        ServerOptions options;
        Store store(db);
        SeedAccounts(store, options);
        const auto start = std::chrono::steady_clock::now();
        GenerateDemoData(store, {40, cases, 2015});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const auto count = store.Scalar("SELECT count(*) FROM Recs");
        std::printf("demo data, %s: %lld cases in %.2f s (%.0f cases per second)\n",
                    db == file ? "file" : "memory",
                    count ? static_cast<long long>(std::get<std::int64_t>(*count)) : 0LL, took.count(),
                    cases / took.count());
        if (db != ":memory:")
            continue;
        // Median of 10 calls.
        auto median = [&](const std::string& sql, bool expanded, bool anew, std::size_t& bytes) {
            std::vector<double> ms;
            for (int i = 0; i < 10; ++i) {
                if (anew)
                    store.Execute("UPDATE MO SET Name=Name WHERE 0", true);
                const auto t = std::chrono::steady_clock::now();
                const StoreAnswer a = store.Select(sql, expanded, true);
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
                bytes = a.Text().size();
            }
            std::sort(ms.begin(), ms.end());
            return (ms[4] + ms[5]) / 2;
        };
        for (const char* limit : {" limit 20000", ""}) {
            for (const bool expanded : {true, false}) {
                const std::string sql = std::string("select * from recs r") + limit;
                std::size_t bytes = 0;
                const double anew = median(sql, expanded, true, bytes);
                const double kept = median(sql, expanded, false, bytes);
                std::printf("answer of \"%s\", %s: %.2f MB, made %.2f ms, kept %.1f µs\n", sql.c_str(),
                            expanded ? "expanded" : "not expanded", bytes / 1e6, anew, kept * 1000);
            }
        }
    }
    std::filesystem::remove(file);
    std::filesystem::remove(file + "-wal");
    std::filesystem::remove(file + "-shm");
    return 0;
}
