#include "tests/support/scratch_folder.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <stdlib.h>
#include <vector>

namespace trimelon::testing {

ScratchFolder::ScratchFolder(const std::string& prefix)
{
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("no scratch folder " + pattern);
    m_path = buffer.data();
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string MinimalConfigText(const std::string& port, int moId)
{
    return "<config><connection><ip>127.0.0.1</ip><port>" + port + "</port><mo_id>" + std::to_string(moId) +
           "</mo_id></connection></config>";
}

void WriteMinimalConfig(const std::string& folder, const std::string& port, int moId)
{
    std::ofstream out(folder + "/config.xml", std::ios::binary | std::ios::trunc);
    out << MinimalConfigText(port, moId);
    if (!out)
        throw std::runtime_error("cannot write " + folder + "/config.xml");
}

} // namespace trimelon::testing
