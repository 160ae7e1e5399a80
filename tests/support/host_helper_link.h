#pragma once
// A connection to the host helper of the Windows tests (tests/support/host_helper.py),
// whose port scripts/windows/wine-run.sh passes in TRIMELON_HOST_HELPER. Requests
// and answers are JSON lines.

#include <nlohmann/json.hpp>

#include <string>

namespace trimelon::testing {

class HostHelperLink {
public:
    // Connects; throws std::runtime_error when no helper answers.
    HostHelperLink();
    ~HostHelperLink();
    HostHelperLink(const HostHelperLink&) = delete;
    HostHelperLink& operator=(const HostHelperLink&) = delete;

    // Sends a request and waits for its answer; throws when the helper goes away.
    nlohmann::json ask(const nlohmann::json& request);

private:
    int m_socket = -1;
    std::string m_pending; // bytes received past the last answer
};

} // namespace trimelon::testing
