// trimelon-devserver: the register's development server on 127.0.0.1.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "devserver/demo_data.h"
#include "devserver/http_server.h"
#include "devserver/rest_api.h"
#include "devserver/server_options.h"
#include "devserver/store.h"

namespace {

// Read by the signal handler. It is set only after Listen succeeds and cleared after Run returns,
// so a signal outside that window does nothing.
devserver::HttpServer* g_server = nullptr;

void OnSignal(int)
{
    if (g_server)
        g_server->Stop();
}

} // namespace

int main(int argc, char** argv)
{
    using namespace devserver;
    ServerOptions options;
    try {
        options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "trimelon-devserver: " << e.what() << "\n";
        // Bad options exit with 2, while errors at run time exit with 1 below.
        return 2;
    }
    if (options.showHelp) {
        std::cout << HelpText();
        return 0;
    }
    // Without --db, the database file lives in the system temporary directory and is reused across
    // runs.
    if (options.db.empty())
        options.db = (std::filesystem::temp_directory_path() / "trimelon-devserver.db").string();

    try {
        Store store(options.db);
        // Query limits: the configured seconds and 512 MiB.
        store.SetQueryLimits(options.querySeconds, 512u * 1024 * 1024);
        // Seeding order: accounts first, then each seed SQL file in the given order, then demo
        // data. A failing file ends the program with its name in the message.
        SeedAccounts(store, options);
        for (const auto& file : options.seedSqlFiles) {
            std::ifstream in(file, std::ios::binary);
            if (!in)
                throw StoreError("cannot read the seed file " + file);
            std::ostringstream text;
            text << in.rdbuf();
            try {
                store.ExecScript(text.str());
            } catch (const StoreError& e) {
                throw StoreError("seed file " + file + ": " + e.what());
            }
        }
        if (options.demo) {
            const auto start = std::chrono::steady_clock::now();
            // The timing line is printed only when GenerateDemoData reports that it made data.
            if (GenerateDemoData(store, {options.orgs, options.cases, options.randomSeed})) {
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                std::fprintf(stderr,
                             "trimelon-devserver: demo data made: %d organisations, %d cases in %.2f s\n",
                             options.orgs, options.cases, took.count());
            }
        }

        RestApi api(store, options);
        HttpServer server(
            [&api, &options](const HttpRequest& r) {
                // With a redirect target set, every request gets 301, and Location is the target
                // followed by the full request target, query included.
                if (!options.redirectTo.empty()) {
                    HttpResponse moved;
                    moved.status = 301;
                    moved.headers.emplace_back("Location", options.redirectTo + r.target);
                    return moved;
                }
                return api.Handle(r);
            },
            options.maxBody);
        if (!options.tlsCert.empty())
            server.EnableTls(options.tlsCert, options.tlsKey);
        server.SetGzip(options.gzip);
        const int port = server.Listen("127.0.0.1", options.port);
        g_server = &server;
        // SIGTERM and SIGINT stop the server through g_server. SIGPIPE is ignored so that writing
        // to a closed socket does not end the process.
        struct sigaction sa { };
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
        std::signal(SIGPIPE, SIG_IGN);
        // The port that Listen returns is printed as "port=N" on stdout and flushed at once, so a
        // reader sees it before Run blocks.
        std::printf("port=%d\n", port);
        std::fflush(stdout);
        std::fprintf(stderr, "trimelon-devserver: listening on %s://127.0.0.1:%d/root, database %s\n",
                     options.tlsCert.empty() ? "http" : "https", port, options.db.c_str());
        server.Run();
        // Cleared before `server` is destroyed at the end of the block, so a late signal cannot
        // reach a destroyed object.
        g_server = nullptr;
        std::fprintf(stderr, "trimelon-devserver: stopped\n");
    } catch (const std::exception& e) {
        std::cerr << "trimelon-devserver: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
