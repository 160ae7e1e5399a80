/*
 * Makes temporary folders with unique names, removes them with the owning object, and writes the
 * shortest client config into a folder.
 */
#include "tests/support/scratch_folder.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>

namespace trimelon::testing {

// The shared generator and mutex let concurrent calls draw names one at a time. When
// create_directory returns false the name exists, so another is drawn, up to 100 tries. Any
// filesystem error ends the loop and leads to the throw. The path comes back in generic form, with
// forward slashes, as UTF-8.
std::string MakeScratchFolder(const std::string& prefix)
{
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard lock(mutex);
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    for (int attempt = 0; !ec && attempt < 100; ++attempt) {
        const std::filesystem::path folder = temp / (prefix + "-" + std::to_string(random() % 1000000000));
        if (std::filesystem::create_directory(folder, ec)) {
            const std::u8string utf8 = folder.generic_u8string();
            return std::string(utf8.begin(), utf8.end());
        }
    }
    throw std::runtime_error("no scratch folder for " + prefix);
}

ScratchFolder::ScratchFolder(const std::string& prefix) : m_path(MakeScratchFolder(prefix)) { }

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // Errors are ignored, so the destructor never throws.
    std::filesystem::remove_all(m_path, ignored);
}

std::string MinimalConfigText(const std::string& port, int moId)
{
    return "<config><connection><ip>127.0.0.1</ip><port>" + port + "</port><mo_id>" + std::to_string(moId) +
           "</mo_id></connection></config>";
}

void WriteMinimalConfig(const std::string& folder, const std::string& port, int moId)
{
    // Truncation overwrites any config.xml already in the folder.
    std::ofstream out(folder + "/config.xml", std::ios::binary | std::ios::trunc);
    out << MinimalConfigText(port, moId);
    if (!out)
        throw std::runtime_error("cannot write " + folder + "/config.xml");
}

} // namespace trimelon::testing
