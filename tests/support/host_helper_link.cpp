/*
 * Talks to the host helper over loopback TCP, one JSON object per line. ask() writes the request
 * as one line and returns the first complete line that comes back. Bytes read past that line are
 * kept in m_pending for the next call, so calls must alternate request and answer, one at a time.
 */
#include "tests/support/host_helper_link.h"

#include "tests/support/loopback_socket.h"
#include "tests/support/sockets.h"

#include <cstdlib>
#include <stdexcept>

namespace trimelon::testing {

HostHelperLink::HostHelperLink()
{
    const char* port = std::getenv("TRIMELON_HOST_HELPER");
    if (port == nullptr || *port == '\0')
        throw std::runtime_error(
            "TRIMELON_HOST_HELPER is not set: run the test through scripts/windows/wine-run.sh");
    m_socket = ConnectToLoopback(std::atoi(port));
    if (m_socket < 0)
        throw std::runtime_error(std::string("no host helper at 127.0.0.1:") + port);
}

HostHelperLink::~HostHelperLink() { CloseSocket(m_socket); }

nlohmann::json HostHelperLink::ask(const nlohmann::json& request)
{
    // A compact dump escapes control characters inside strings, so the newline added here is the
    // only one in the line.
    std::string line = request.dump() + "\n";
    for (std::size_t sent = 0; sent < line.size();) {
        const int n = ::send(m_socket, line.data() + sent, static_cast<int>(line.size() - sent), 0);
        if (n <= 0)
            throw std::runtime_error("the host helper went away");
        sent += static_cast<std::size_t>(n);
    }
    std::size_t end;
    // Reads until a whole line is buffered; a partial line stays pending.
    while ((end = m_pending.find('\n')) == std::string::npos) {
        char buffer[65536];
        const int got = ::recv(m_socket, buffer, static_cast<int>(sizeof buffer), 0);
        if (got <= 0)
            throw std::runtime_error("the host helper went away");
        m_pending.append(buffer, static_cast<std::size_t>(got));
    }
    // A line that is not valid JSON makes parse throw.
    nlohmann::json answer = nlohmann::json::parse(m_pending.substr(0, end));
    m_pending.erase(0, end + 1);
    return answer;
}

} // namespace trimelon::testing
