#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// The development server's administrator account, made at every start. Only the
// tests and the administrative tasks log in with it; the client program holds no
// administrator password.
inline constexpr const char* AdminUserName = "Admin";
inline constexpr const char* AdminPassword = "kvartel";

namespace trimelon::testing {

class HostHelperLink;

// Runs the register's development server (trimelon-devserver from
// $TRIMELON_BIN_DIR) for the lifetime of the object.
//
// The server is started with "--port 0 --db :memory: --seed none" followed by
// extraArgs (the Windows tests under Wine ask the host helper to start the Linux
// server; Windows paths among the arguments reach it as Linux paths); a later "--seed", "--db" or "--port" in extraArgs overrides the
// default (the server takes the last value of an option). The constructor waits
// up to 30 s for the "port=N" line on the server's standard output and throws
// std::runtime_error (with the server's own error output) if the program is
// missing, exits, or does not report a port in time. The destructor sends
// SIGTERM, waits up to 5 s, then SIGKILL.
//
// The server listens on 127.0.0.1 only, under the root "root". Users made at
// every start: "Admin" (password "kvartel", administrators), "ДЗО" (password
// "DZO1") and "РПН" (password "RPN1"), supervisors; with "--seed demo" also one
// user per organisation ("MO01" / "PW01", ...). `trimelon-devserver --help`
// lists every option (--seed-sql, --fail-sql, --fail-auth, --not-expanded, --version-option,
// --no-version-option, --timeout-minutes, ...).
class DevServer {
public:
    explicit DevServer(std::vector<std::string> extraArgs = {});
    ~DevServer();

    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // The port the server listens on.
    int port() const { return m_port; }
    // Always "127.0.0.1".
    std::string host() const { return "127.0.0.1"; }
    // The port as decimal text, e.g. "38123".
    std::string portText() const { return std::to_string(m_port); }
    // "http://127.0.0.1:<port>".
    std::string baseUrl() const { return "http://" + host() + ":" + portText(); }
    // Process id of the running server.
    pid_t pid() const { return m_pid; }

    // Stops the server now (SIGTERM, SIGKILL after 5 s) and returns its wait
    // status as waitpid reports it; -1 when it was stopped already. The
    // destructor calls it.
    int stop();

private:
    pid_t m_pid = -1;
    int m_port = 0;
    std::unique_ptr<HostHelperLink> m_helper; // Windows: the server's link to the host helper
};

} // namespace trimelon::testing
