#pragma once
// Reads a workbook with python3-xlrd (an independent reader, formatting info on) through
// tests/support/xlrd_dump.py and hands back its JSON dump. Shared by the workbook and the
// report tests.

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/host_command.h"

namespace trimelon::testing {

inline std::string sourceDir()
{
    const char* dir = std::getenv("TRIMELON_SOURCE_DIR");
    if (!dir)
        throw std::runtime_error("TRIMELON_SOURCE_DIR is not set");
    return dir;
}

inline std::string templatePath(const std::string& name) { return sourceDir() + "/data/templates/" + name; }

struct XlrdResult {
    int exitCode = 0;
    nlohmann::json dump; // null unless exitCode is 0
    std::string output;  // raw output (stdout and stderr)
};

// Runs xlrd on `path`. xlrd's own complaint lands in `output` with a non-zero code.
inline XlrdResult runXlrd(const std::string& path)
{
    HostResult run = RunOnHost({"/usr/bin/python3", sourceDir() + "/tests/support/xlrd_dump.py", path});
    XlrdResult result;
    result.exitCode = run.exitCode;
    result.output = std::move(run.output);
    if (result.exitCode == 0)
        result.dump = nlohmann::json::parse(result.output);
    return result;
}

// The dump of a workbook that xlrd must read; throws with xlrd's message otherwise.
inline nlohmann::json readWithXlrd(const std::string& path)
{
    XlrdResult r = runXlrd(path);
    if (r.exitCode != 0)
        throw std::runtime_error("xlrd cannot read " + path + ": " + r.output);
    return r.dump;
}

// One cell of a dump (1-based row and column); null when xlrd reports no such cell.
inline nlohmann::json xlrdCell(const nlohmann::json& dump, int sheet, int row, int col)
{
    const auto& cells = dump["sheets"][sheet - 1]["cells"];
    auto it = cells.find(std::to_string(row) + "," + std::to_string(col));
    return it == cells.end() ? nlohmann::json() : *it;
}

} // namespace trimelon::testing
