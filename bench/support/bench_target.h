#pragma once
// The server a benchmark measures: either the one named on its command line
//
//   --server HOST:PORT --user NAME --password TEXT    (port 8078 when left out)
//
// or development servers with demo data that the benchmark starts itself, on
// 127.0.0.1 and an ephemeral port, logged in as the administrator.

#include <optional>
#include <string>
#include <vector>

#include "tests/support/dev_server.h"

namespace bench {

struct Target {
    std::string host;
    std::string port;
    std::string user = AdminUserName;
    std::string password = AdminPassword;

    std::string Address() const { return host + ":" + port; } // HOST:PORT
};

// The target named by --server/--user/--password; std::nullopt when the command line
// is empty. Any other argument, a missing value or --user/--password without --server
// prints the usage and ends the program with status 2.
std::optional<Target> TargetFromArguments(int argc, char** argv);

// A development server with `cases` demo cases (and `extraArgs` after them) for the
// lifetime of the object; it compresses no answer unless `extraArgs` has "--gzip". Finds the server program in $TRIMELON_BIN_DIR, else in the
// build's bin folder.
class DemoServer {
public:
    explicit DemoServer(int cases, std::vector<std::string> extraArgs = {});
    const Target& target() const { return m_target; }

private:
    trimelon::testing::DevServer m_server;
    Target m_target;
};

} // namespace bench
