#include "server_link/program_folders.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "server_link/xdg_folders.h"

std::string AppDir;
std::string DataDir;
std::string ImportDir;
std::string ExportDir;
std::string BackupDir;

namespace {

std::string g_appDirOverride; // set by SetAppDirForTesting

std::string WithDelimiter(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// Where the client's own files go in the per-user layout.
constexpr std::string_view UserFolderName = "trimelon";
// The folder in the user's documents that receives the workbooks.
constexpr std::string_view DocumentsFolderName = "Тримелон";

FolderLayout g_layout = FolderLayout::BesideProgram;

bool IsDirectory(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// The per-user folder of a value: import, backup and install under the user's data
// folder, the workbooks in the documents, the templates where they were installed.
std::string PerUserPath(TPathDir dir, const std::string& appDir)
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

} // namespace

std::string PathDirName(TPathDir dir)
{
    switch (dir) {
    case pdData: return "data";
    case pdImport: return "import";
    case pdExport: return "export";
    case pdDesktop: return "desktop";
    case pdBackUp: return "backup";
    case pdInstall: return "install";
    }
    return {};
}

std::string ExecutableDir()
{
    if (!g_appDirOverride.empty())
        return g_appDirOverride;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return WithDelimiter(exe.parent_path().string());
}

void SetAppDirForTesting(std::string dir)
{
    g_appDirOverride = dir.empty() ? std::string() : WithDelimiter(std::move(dir));
}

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
    return WithDelimiter(path);
}

void InitializePaths(std::span<const TPathDir> dirs)
{
    AppDir = ExecutableDir();
    for (const TPathDir dir : dirs) {
        if (dir == pdDesktop) {
            ExportDir = GetSpecialFolderPath(CSIDL_DESKTOP);
            continue;
        }
        const std::string path = g_layout == FolderLayout::PerUser ? PerUserPath(dir, AppDir)
                                                                   : AppDir + PathDirName(dir) + "/";
        switch (dir) {
        case pdData:
        case pdInstall: DataDir = path; break;
        case pdImport: ImportDir = path; break;
        case pdExport: ExportDir = path; break;
        case pdBackUp: BackupDir = path; break;
        case pdDesktop: break;
        }
        if (g_layout == FolderLayout::PerUser && dir == pdData)
            continue;       // the templates are only read, from where they were put
        std::error_code ec; // a folder that cannot be made shows later, where it is used
        std::filesystem::create_directories(path, ec);
    }
}

void InitializePaths(std::initializer_list<TPathDir> dirs)
{
    InitializePaths(std::span<const TPathDir>(dirs.begin(), dirs.size()));
}

FolderLayout ChooseFolderLayout()
{
    const std::string appDir = ExecutableDir();
    const bool writable = !appDir.empty() && ::access(appDir.c_str(), W_OK) == 0;
    // Root may write /usr/bin, yet an installed program keeps its files per user.
    const bool installed = !IsDirectory(appDir + "data") && IsDirectory(InstalledDataDir());
    g_layout = writable && !installed ? FolderLayout::BesideProgram : FolderLayout::PerUser;
    return g_layout;
}

FolderLayout CurrentFolderLayout() { return g_layout; }

void SetFolderLayoutForTesting(FolderLayout layout) { g_layout = layout; }

std::string ConfigFilePath()
{
    if (g_layout == FolderLayout::BesideProgram)
        return "config.xml";
    return WithDelimiter(XdgConfigHome()) + std::string(UserFolderName) + "/config.xml";
}

std::string InstalledDataDir()
{
    const std::string appDir = ExecutableDir();
    if (appDir.empty())
        return {};
    return WithDelimiter(
        (std::filesystem::path(appDir) / TRIMELON_INSTALLED_DATA_FROM_BIN).lexically_normal().string());
}
