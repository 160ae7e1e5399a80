#pragma once
// Runs a program of the Linux machine the tests run on (python3-xlrd, the
// certificate script). The Windows tests under Wine ask the host helper that
// scripts/windows/wine-run.sh starts beside them (tests/support/host_helper.py).

#include <string>
#include <vector>

namespace trimelon::testing {

struct HostResult {
    int exitCode = -1;  // the program's exit code; -1 when it did not end normally
    std::string output; // standard output and error output, mixed
};

// Runs argv[0] (a path or a name on PATH) with the rest as its arguments; Windows
// paths among them reach it as the Linux paths they stand for.
HostResult RunOnHost(const std::vector<std::string>& argv);

} // namespace trimelon::testing
