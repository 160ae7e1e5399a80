/*
 * Turns the command line into a server target, or starts a local demo server and points a target
 * at it. TargetFromArguments reads --server, --user and --password pairs and exits with a usage
 * line on anything else. DemoServer builds the demo server's arguments through DemoArgs and copies
 * its host and port into the target.
 */
#include "bench/support/bench_target.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

[[noreturn]] void Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s [--server HOST:PORT --user NAME --password TEXT]\n", program);
    std::exit(2);
}

// setenv with overwrite 0 keeps any TRIMELON_BIN_DIR already set, so the build's default only
// fills a gap. The caller's extra arguments go after the defaults.
std::vector<std::string> DemoArgs(int cases, std::vector<std::string> extraArgs)
{
    // the server program is looked for before the server object is made
    setenv("TRIMELON_BIN_DIR", TRIMELON_DEFAULT_BIN_DIR, 0);
    // answers uncompressed unless asked: on loopback, compressing only costs time
    std::vector<std::string> args = {"--seed", "demo", "--cases", std::to_string(cases), "--no-gzip"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    return args;
}

} // namespace

std::optional<Target> TargetFromArguments(int argc, char** argv)
{
    if (argc <= 1)
        return std::nullopt;
    Target t;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every word must be one of the three flags followed by its value. A stray word, or a flag
        // in last place, prints the usage line and exits with status 2.
        if (i + 1 >= argc || (arg != "--server" && arg != "--user" && arg != "--password"))
            Usage(argv[0]);
        const std::string value = argv[++i];
        if (arg == "--server") {
            const std::size_t colon = value.rfind(':');
            t.host = value.substr(0, colon);
            t.port = colon == std::string::npos ? "8078" : value.substr(colon + 1);
        } else if (arg == "--user") {
            t.user = value;
        } else {
            t.password = value;
        }
    }
    // Only --server is required; the user and password stay empty when they are left out.
    if (t.host.empty())
        Usage(argv[0]);
    return t;
}

DemoServer::DemoServer(int cases, std::vector<std::string> extraArgs)
    : m_server(DemoArgs(cases, std::move(extraArgs)))
{
    m_target.host = m_server.host();
    m_target.port = m_server.portText();
}

} // namespace bench
