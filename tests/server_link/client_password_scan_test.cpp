// The client program holds no administrator password: neither the sources of the
// layers it links nor the built libraries and program contain it, in plain or as
// its stored hash. (The development server, the tests and the benchmarks may.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "server_link/session_auth.h"
#include "tests/support/dev_server.h"

namespace fs = std::filesystem;

namespace {

const char* const ClientLayers[] = {"records", "server_link", "sql", "xls", "reports", "windows"};

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files among `paths` (folders searched through) that contain one of `secrets`.
std::vector<std::string> FilesHolding(const std::vector<fs::path>& paths,
                                      const std::vector<std::string>& secrets)
{
    std::vector<std::string> found;
    auto check = [&](const fs::path& file) {
        const std::string bytes = ReadBytes(file);
        for (const std::string& secret : secrets)
            if (bytes.find(secret) != std::string::npos)
                found.push_back(file.string() + " holds \"" + secret + "\"");
    };
    for (const fs::path& path : paths) {
        if (fs::is_regular_file(path)) {
            check(path);
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(path))
            if (entry.is_regular_file())
                check(entry.path());
    }
    return found;
}

TEST(ClientPasswordScan, NoLayerOfTheClientHoldsTheAdministratorPassword)
{
    const char* source = std::getenv("TRIMELON_SOURCE_DIR");
    const char* bin = std::getenv("TRIMELON_BIN_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(bin, nullptr);
    const std::vector<std::string> secrets = {AdminPassword, PasswordHashHexa(AdminPassword)};

    std::vector<fs::path> sources;
    std::vector<fs::path> built;
    const fs::path buildDir = fs::path(bin).parent_path();
    for (const char* layer : ClientLayers) {
        if (fs::is_directory(fs::path(source) / layer))
            sources.push_back(fs::path(source) / layer);
        const fs::path library = buildDir / layer / (std::string("lib") + layer + ".a");
        if (fs::exists(library))
            built.push_back(library);
    }
    if (fs::exists(fs::path(bin) / "trimelon"))
        built.push_back(fs::path(bin) / "trimelon");
    // the layers this test itself links are built whatever else is
    ASSERT_TRUE(fs::exists(buildDir / "server_link" / "libserver_link.a"));
    ASSERT_TRUE(fs::exists(buildDir / "records" / "librecords.a"));

    EXPECT_EQ(FilesHolding(sources, secrets), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding(built, secrets), std::vector<std::string>{});
}

// The scan itself finds what it looks for.
TEST(ClientPasswordScan, FindsThePasswordWhereItIs)
{
    const char* source = std::getenv("TRIMELON_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(FilesHolding({fs::path(source) / "devserver" / "server_options.h"}, {AdminPassword}).size(),
              1u);
}

} // namespace
