#pragma once
// A development server on a free loopback port and a scratch folder that is both the
// current folder (config.xml pointing at the server) and the program's folder
// (data/, export/). Tears everything down, the connection included.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "server_link/config_file.h"
#include "server_link/connection.h"
#include "server_link/program_folders.h"
#include "tests/support/dev_server.h"
#include "tests/support/scratch_folder.h"

namespace linktest {

class LinkEnv {
public:
    explicit LinkEnv(std::vector<std::string> serverArgs = {}, bool writeConfig = true)
        : server(std::make_unique<trimelon::testing::DevServer>(std::move(serverArgs)))
    {
        dir = trimelon::testing::MakeScratchFolder("trimelon-link");
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        SetAppDirForTesting(dir);
        if (writeConfig)
            WriteConfig(server->portText());
        CurrentMO = 0;
    }

    ~LinkEnv()
    {
        FreeConnection();
        ListTable.reset();
        WorkTable.reset();
        SetAppDirForTesting("");
        std::error_code ec;
        std::filesystem::current_path(oldCwd, ec);
        std::filesystem::remove_all(dir, ec);
    }

    void WriteConfig(const std::string& port, int mo = 0)
    {
        std::ofstream out(dir + "/config.xml", std::ios::binary);
        out << ConfigFileText("127.0.0.1", port, mo);
    }

    void WriteDataFile(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(dir + "/data");
        std::ofstream out(dir + "/data/" + name, std::ios::binary);
        out << bytes;
    }

    std::unique_ptr<trimelon::testing::DevServer> server;
    std::string dir;
    std::filesystem::path oldCwd;
};

// An SQL fixture file in a scratch folder of its own (before the server starts).
inline std::string WriteSqlFile(const std::string& sql)
{
    const std::string path = trimelon::testing::MakeScratchFolder("trimelon-link-sql") + "/fixture.sql";
    std::ofstream out(path, std::ios::binary);
    out << sql;
    if (!out.flush())
        throw std::runtime_error("scratch file not written");
    return path;
}

} // namespace linktest
