#include <filesystem>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "server_link/program_folders_platform.h"
#include "server_link/xdg_folders.h"

namespace {

// Where the client's own files go in the per-user layout.
constexpr std::string_view UserFolderName = "trimelon";
// The folder in the user's documents that receives the workbooks.
constexpr std::string_view DocumentsFolderName = "Тримелон";

bool IsDirectory(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

} // namespace

namespace ProgramFoldersPlatform {

char Delimiter() { return '/'; }

std::string ExecutableDir()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return WithDelimiter(exe.parent_path().string());
}

bool RunsPerUser(const std::string& appDir)
{
    const bool writable = !appDir.empty() && ::access(appDir.c_str(), W_OK) == 0;
    // Root may write /usr/bin, yet an installed program keeps its files per user.
    const bool installed = !IsDirectory(appDir + "data") && IsDirectory(InstalledDataDir());
    return !writable || installed;
}

std::string PerUserConfigFile(std::string& /*problem*/)
{
    return WithDelimiter(XdgConfigHome()) + std::string(UserFolderName) + "/config.xml";
}

// Import, backup and install under the user's data folder, the workbooks in the
// documents, the templates where they were installed.
std::string PerUserPath(TPathDir dir, const std::string& appDir, std::string& /*problem*/)
{
    switch (dir) {
    case pdData: {
        const std::string installed = InstalledDataDir();
        return IsDirectory(installed) ? installed : appDir + "data/";
    }
    case pdExport:
        return WithDelimiter(XdgUserDir("XDG_DOCUMENTS_DIR", "Documents")) +
               std::string(DocumentsFolderName) + "/";
    case pdImport:
    case pdBackUp:
    case pdInstall:
        return WithDelimiter(XdgDataHome()) + std::string(UserFolderName) + "/" + PathDirName(dir) + "/";
    case pdDesktop: break;
    }
    return {};
}

} // namespace ProgramFoldersPlatform

std::string GetSpecialFolderPath(std::uint16_t csidl)
{
    std::string path;
    if (csidl == CSIDL_DESKTOP) {
        path = XdgUserDir("XDG_DESKTOP_DIR", "Desktop");
        if (!path.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(path, ec); // as the system call does
        }
    }
    return ProgramFoldersPlatform::WithDelimiter(path);
}

std::string InstalledDataDir()
{
    const std::string appDir = ExecutableDir();
    if (appDir.empty())
        return {};
    return ProgramFoldersPlatform::WithDelimiter(
        (std::filesystem::path(appDir) / TRIMELON_INSTALLED_DATA_FROM_BIN).lexically_normal().string());
}
