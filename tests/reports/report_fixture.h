#pragma once
// What the report tests share: the development server seeded with a fixture, a
// supervisor's session through the client, the data and export folders, and the
// saved workbook as python3-xlrd reads it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "records/model.h"
#include "server_link/connection.h"
#include "server_link/program_folders.h"
#include "tests/support/dev_server.h"
#include "tests/support/xlrd_reader.h"

namespace reports_testing {

namespace fs = std::filesystem;

inline std::string EnvPath(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        throw std::runtime_error(std::string(name) + " is not set");
    return value;
}

inline std::string FixturePath(const std::string& name)
{
    return EnvPath("TRIMELON_SOURCE_DIR") + "/tests/data/reports/" + name;
}

// One cell as xlrd reads it.
struct XlsCell {
    std::string type = "empty"; // text, number, empty, bool, error
    nlohmann::json value;       // null for an empty cell
    bool bold = false;
    std::optional<std::array<int, 3>> fill;
    bool wrap = false;
    bool hidden = false;
    std::array<int, 4> border{}; // left, right, top, bottom line styles
};

struct XlsSheet {
    std::string name;
    int rows = 0;
    int cols = 0;
    std::map<std::pair<int, int>, XlsCell> cells;

    // The cell at a 1-based row and column; an empty one when xlrd listed none.
    XlsCell At(int row, int col) const
    {
        auto it = cells.find({row, col});
        return it == cells.end() ? XlsCell{} : it->second;
    }
    std::string Text(int row, int col) const
    {
        const XlsCell c = At(row, col);
        return c.type == "text" ? c.value.get<std::string>() : std::string();
    }
};

struct XlsBook {
    std::vector<XlsSheet> sheets;
};

// Reads a workbook through the shared xlrd reader. Empty cells are listed only
// when they carry a fill, a border or bold type.
inline XlsBook ReadWorkbook(const std::string& path)
{
    const nlohmann::json doc = trimelon::testing::readWithXlrd(path);
    XlsBook book;
    for (const auto& s : doc["sheets"]) {
        XlsSheet sheet;
        sheet.name = s["name"];
        sheet.rows = s["nrows"];
        sheet.cols = s["ncols"];
        for (const auto& [key, c] : s["cells"].items()) {
            XlsCell cell;
            // xlrd's cell types: 0 empty, 1 text, 2 number, 3 date, 4 boolean, 5 error, 6 blank.
            static const char* const kinds[] = {"empty", "text",  "number", "number",
                                                "bool",  "error", "empty"};
            cell.type = kinds[c["t"].get<int>()];
            if (cell.type != "empty")
                cell.value = c["v"];
            cell.bold = c["bold"].get<int>() != 0;
            if (!c["fill"].is_null()) {
                const int rgb = std::stoi(c["fill"].get<std::string>(), nullptr, 16);
                cell.fill = std::array<int, 3>{(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
            }
            cell.wrap = c["wrap"].get<int>() != 0;
            cell.hidden = c["hidden"].get<int>() != 0;
            for (int i = 0; i < 4; ++i)
                cell.border[static_cast<std::size_t>(i)] = c["borders"][i];
            const bool anyBorder = cell.border != std::array<int, 4>{};
            if (cell.type == "empty" && !cell.fill && !cell.bold && !anyBorder)
                continue;
            const std::size_t comma = key.find(',');
            sheet.cells[{std::stoi(key.substr(0, comma)), std::stoi(key.substr(comma + 1))}] = cell;
        }
        book.sheets.push_back(std::move(sheet));
    }
    return book;
}

using Rgb = std::array<int, 3>;
inline constexpr Rgb PersonRed{250, 100, 100};
inline constexpr Rgb TickPink{250, 150, 250};
inline constexpr Rgb DarkRed{142, 35, 35};
inline constexpr Rgb Grey{192, 192, 192};
inline constexpr Rgb TotalsYellow{255, 255, 225};

// An expected cell value: nothing (empty), a number or a text.
using Expected = std::variant<std::monostate, double, std::string>;

inline std::string Describe(const XlsCell& c) { return c.type + ":" + c.value.dump(); }

inline ::testing::AssertionResult CellIs(const XlsSheet& sheet, int row, int col, const Expected& expected)
{
    const XlsCell c = sheet.At(row, col);
    bool ok = false;
    std::string want;
    if (std::holds_alternative<std::monostate>(expected)) {
        ok = c.type == "empty" || (c.type == "text" && c.value.get<std::string>().empty());
        want = "empty";
    } else if (const double* number = std::get_if<double>(&expected)) {
        ok = c.type == "number" && c.value.get<double>() == *number;
        want = "number " + std::to_string(*number);
    } else {
        const std::string& text = std::get<std::string>(expected);
        ok = c.type == "text" && c.value.get<std::string>() == text;
        want = "text \"" + text + "\"";
    }
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cell (" << row << ", " << col << ") of \"" << sheet.name
                                         << "\" is " << Describe(c) << ", expected " << want;
}

// Every edge of every cell of the rectangle has a line.
inline ::testing::AssertionResult FramedRange(const XlsSheet& sheet, int row1, int col1, int row2, int col2)
{
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c) {
            const XlsCell cell = sheet.At(r, c);
            for (int side = 0; side < 4; ++side)
                if (cell.border[static_cast<std::size_t>(side)] == 0)
                    return ::testing::AssertionFailure()
                           << "cell (" << r << ", " << c << ") lacks border side " << side;
        }
    return ::testing::AssertionSuccess();
}

inline std::string FillText(const std::optional<Rgb>& fill)
{
    if (!fill)
        return "none";
    return std::to_string((*fill)[0]) + "," + std::to_string((*fill)[1]) + "," + std::to_string((*fill)[2]);
}

// The server, a supervisor's session and fresh folders for one test. Templates
// come from the build's data folder; workbooks go to a temporary export folder.
class ReportServer {
public:
    explicit ReportServer(std::vector<std::string> extraArgs = {},
                          const std::string& seedSql = FixturePath("fixture.sql"))
    {
        m_args = {"--seed", "none", "--seed-sql", seedSql};
        m_args.insert(m_args.end(), extraArgs.begin(), extraArgs.end());
        m_server = std::make_unique<trimelon::testing::DevServer>(m_args);
        m_folder = fs::temp_directory_path() /
                   ("trimelon-reports-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "export");
        DataDir = EnvPath("TRIMELON_BIN_DIR") + "/data/";
        ExportDir = (m_folder / "export").string() + "/";
        Model = CreateModel();
        Client = std::make_unique<TSQLHttpClient>("127.0.0.1", m_server->portText(), *Model);
        if (!Client->SetUser("ДЗО", "DZO1"))
            throw std::runtime_error("login as ДЗО refused");
    }
    ~ReportServer()
    {
        Client.reset();
        Model.reset();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    ReportServer(const ReportServer&) = delete;
    ReportServer& operator=(const ReportServer&) = delete;

    const fs::path& Folder() const { return m_folder; }
    trimelon::testing::DevServer& Server() { return *m_server; }

    // Stops the server and starts it again on the same port with the same data:
    // the sessions it held are gone, the client's is not told.
    void RestartServer()
    {
        const std::string port = m_server->portText();
        m_server.reset();
        std::vector<std::string> args = m_args;
        args.insert(args.end(), {"--port", port});
        m_server = std::make_unique<trimelon::testing::DevServer>(args);
    }
    // Stops the server for good; the client finds nobody at its address.
    void StopServer() { m_server->stop(); }

private:
    static int& Counter()
    {
        static int counter = 0;
        return counter;
    }
    std::vector<std::string> m_args;
    std::unique_ptr<trimelon::testing::DevServer> m_server;
    fs::path m_folder;
};

// A seed file written for one test (a few organisations and records).
class SeedFile {
public:
    explicit SeedFile(const std::string& sql)
    {
        static int counter = 0;
        m_path = fs::temp_directory_path() /
                 ("trimelon-seed-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".sql");
        std::ofstream(m_path) << sql;
    }
    ~SeedFile()
    {
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }
    std::string Path() const { return m_path.string(); }

private:
    fs::path m_path;
};

} // namespace reports_testing
