// Demo-data generation time of the development server: 40 organisations and
// 200,000 cases (the target is under 30 s), into memory and into a file.
// Usage: bench_devserver_figures [cases]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "devserver/demo_data.h"
#include "devserver/rest_api.h"
#include "devserver/server_options.h"
#include "devserver/store.h"

int main(int argc, char** argv)
{
    using namespace devserver;
    const int cases = argc > 1 ? std::atoi(argv[1]) : 200000;
    const std::string file =
        (std::filesystem::temp_directory_path() / ("trimelon-bench-" + std::to_string(getpid()) + ".db")).string();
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
    }
    std::filesystem::remove(file);
    std::filesystem::remove(file + "-wal");
    std::filesystem::remove(file + "-shm");
    return 0;
}
