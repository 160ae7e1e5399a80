#include "tests/support/dev_server.h"

#include "tests/support/host_helper_link.h"

#include <stdexcept>

// Under Wine the Linux development server is started and stopped by the host
// helper; the server lives as long as the connection that asked for it.
namespace trimelon::testing {

DevServer::DevServer(std::vector<std::string> extraArgs) : m_helper(std::make_unique<HostHelperLink>())
{
    const nlohmann::json answer = m_helper->ask({{"devserver", extraArgs}});
    if (answer.contains("error"))
        throw std::runtime_error("DevServer: " + answer["error"].get<std::string>());
    m_port = answer.at("port").get<int>();
    m_pid = answer.at("pid").get<pid_t>();
}

DevServer::~DevServer() { stop(); }

int DevServer::stop()
{
    if (!m_helper)
        return -1;
    int status = -1;
    try {
        status = m_helper->ask({{"stop", true}}).at("status").get<int>();
    } catch (const std::exception&) {
        // the helper went away, and the server with it
    }
    m_helper.reset();
    m_pid = -1;
    return status;
}

} // namespace trimelon::testing
