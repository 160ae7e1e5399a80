/*
 * Runs a host program through popen, with each argument single-quoted for the shell and standard
 * error folded into standard output. It reads all the output, then decodes the wait status that
 * pclose returns.
 */
#include "tests/support/host_command.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace trimelon::testing {
namespace {

// Wraps s in single quotes and turns each ' into '\'' (close, escaped quote, reopen), so it's
// becomes 'it'\''s'.
std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

HostResult RunOnHost(const std::vector<std::string>& argv)
{
    std::string command;
    for (const std::string& arg : argv)
        command += shellQuote(arg) + " ";
    command += "2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + argv.at(0));
    HostResult result;
    std::array<char, 65536> buffer;
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // A program ended by a signal gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace trimelon::testing
