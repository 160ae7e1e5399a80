#include "server_link/program_folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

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

std::string HomeDir()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return {};
}

// XDG_DESKTOP_DIR from user-dirs.dirs: a quoted "$HOME/..." or absolute path.
std::string XdgDesktopDir(const std::string& home)
{
    std::string configHome;
    if (const char* env = std::getenv("XDG_CONFIG_HOME"); env != nullptr && *env == '/')
        configHome = env;
    else if (!home.empty())
        configHome = home + "/.config";
    else
        return {};
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        std::string_view view(line);
        while (!view.empty() && (view.front() == ' ' || view.front() == '\t'))
            view.remove_prefix(1);
        constexpr std::string_view key = "XDG_DESKTOP_DIR=";
        if (!view.starts_with(key))
            continue;
        view.remove_prefix(key.size());
        if (view.size() < 2 || view.front() != '"')
            continue;
        const std::size_t close = view.find('"', 1);
        if (close == std::string_view::npos)
            continue;
        std::string_view value = view.substr(1, close - 1);
        if (value.starts_with("$HOME")) {
            value.remove_prefix(5);
            if (!value.empty() && value.front() != '/')
                continue;
            if (home.empty())
                continue;
            found = home + std::string(value);
        } else if (value.starts_with("/")) {
            found = std::string(value);
        }
    }
    return found;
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
        const std::string home = HomeDir();
        path = XdgDesktopDir(home);
        if (path.empty() && !home.empty())
            path = home + "/Desktop";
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
        const std::string path = AppDir + PathDirName(dir) + "/";
        switch (dir) {
        case pdData:
        case pdInstall: DataDir = path; break;
        case pdImport: ImportDir = path; break;
        case pdExport: ExportDir = path; break;
        case pdBackUp: BackupDir = path; break;
        case pdDesktop: break;
        }
        std::error_code ec; // a folder that cannot be made shows later, where it is used
        std::filesystem::create_directories(path, ec);
    }
}

void InitializePaths(std::initializer_list<TPathDir> dirs)
{
    InitializePaths(std::span<const TPathDir>(dirs.begin(), dirs.size()));
}
