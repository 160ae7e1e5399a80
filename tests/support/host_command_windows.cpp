/*
 * Asks the host helper to run the program over a connection opened for this call alone, and throws
 * when the answer lacks exit or output.
 */
#include "tests/support/host_command.h"

#include "tests/support/host_helper_link.h"

namespace trimelon::testing {

HostResult RunOnHost(const std::vector<std::string>& argv)
{
    HostHelperLink helper;
    const nlohmann::json answer = helper.ask({{"run", argv}});
    return {answer.at("exit").get<int>(), answer.at("output").get<std::string>()};
}

} // namespace trimelon::testing
