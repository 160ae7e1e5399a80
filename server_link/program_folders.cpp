/*
 * Keeps the chosen folder layout and fills the folder globals from a list of TPathDir values,
 * either as names beside the executable or through the platform's per-user lookups.
 * InitializePaths reads g_layout, so ChooseFolderLayout must run first or the BesideProgram paths
 * are built. Problems from the two steps are kept apart and merged by ProgramFoldersProblem. The
 * test setters replace the executable folder and the layout without asking the system.
 */
#include "server_link/program_folders.h"

#include <filesystem>
#include <system_error>

#include "records/file_system.h"
#include "server_link/program_folders_platform.h"

std::string AppDir;
std::string DataDir;
std::string ImportDir;
std::string ExportDir;
std::string BackupDir;

namespace {

std::string g_appDirOverride; // set by SetAppDirForTesting

FolderLayout g_layout = FolderLayout::BesideProgram;

// What the last choice of the layout and the last InitializePaths could not give.
std::string g_layoutProblem;
std::string g_pathsProblem;

} // namespace

std::string ProgramFoldersPlatform::WithDelimiter(std::string path)
{
    const char delimiter = ProgramFoldersPlatform::Delimiter();
    if (path.empty() || (path.back() != delimiter && path.back() != '/'))
        path += delimiter;
    return path;
}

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
    // Reached only for a value outside the enum; the empty name then makes the BesideProgram path
    // AppDir followed by a bare delimiter.
    return {};
}

std::string ExecutableDir()
{
    if (!g_appDirOverride.empty())
        return g_appDirOverride;
    return ProgramFoldersPlatform::ExecutableDir();
}

void SetAppDirForTesting(std::string dir)
{
    // Stored with its delimiter so that names join directly: "/tmp/app" becomes "/tmp/app/", and
    // pdData then gives "/tmp/app/data/".
    g_appDirOverride = dir.empty() ? std::string() : ProgramFoldersPlatform::WithDelimiter(std::move(dir));
}

void InitializePaths(std::span<const TPathDir> dirs)
{
    AppDir = ExecutableDir();
    g_pathsProblem.clear();
    for (const TPathDir dir : dirs) {
        // The desktop bypasses the layout and is never created here; it overwrites ExportDir, so
        // when a list holds both pdExport and pdDesktop the later one wins.
        if (dir == pdDesktop) {
            ExportDir = GetSpecialFolderPath(CSIDL_DESKTOP);
            continue;
        }
        std::string problem;
        const std::string path = g_layout == FolderLayout::PerUser
                                     ? ProgramFoldersPlatform::PerUserPath(dir, AppDir, problem)
                                     : AppDir + PathDirName(dir) + ProgramFoldersPlatform::Delimiter();
        // Each distinct problem is kept once, joined by newlines: two values failing on the same
        // missing application-data folder give a single line.
        if (!problem.empty() && g_pathsProblem.find(problem) == std::string::npos)
            g_pathsProblem += (g_pathsProblem.empty() ? "" : "\n") + problem;
        switch (dir) {
        case pdData:
        // pdData and pdInstall both write DataDir, so the later of the two in the list decides it.
        case pdInstall: DataDir = path; break;
        case pdImport: ImportDir = path; break;
        case pdExport: ExportDir = path; break;
        case pdBackUp: BackupDir = path; break;
        case pdDesktop: break;
        }
        if (path.empty() || (g_layout == FolderLayout::PerUser && dir == pdData))
            continue;       // the templates are only read, from where they were put
        std::error_code ec; // a folder that cannot be made shows later, where it is used
        std::filesystem::create_directories(FileSystem::NativePath(path), ec);
    }
}

void InitializePaths(std::initializer_list<TPathDir> dirs)
{
    InitializePaths(std::span<const TPathDir>(dirs.begin(), dirs.size()));
}

FolderLayout ChooseFolderLayout()
{
    g_layout = ProgramFoldersPlatform::RunsPerUser(ExecutableDir()) ? FolderLayout::PerUser
                                                                    : FolderLayout::BesideProgram;
    g_layoutProblem.clear();
    // Called only for its problem text, so a per-user config folder the system cannot name is
    // recorded at start and ProgramFoldersProblem can report it before ConfigFilePath is ever
    // used.
    if (g_layout == FolderLayout::PerUser)
        (void)ProgramFoldersPlatform::PerUserConfigFile(g_layoutProblem);
    return g_layout;
}

FolderLayout CurrentFolderLayout() { return g_layout; }

void SetFolderLayoutForTesting(FolderLayout layout) { g_layout = layout; }

std::string ConfigFilePath()
{
    if (g_layout == FolderLayout::BesideProgram)
        return "config.xml";
    std::string ignored; // told once, by ProgramFoldersProblem
    return ProgramFoldersPlatform::PerUserConfigFile(ignored);
}

std::string ProgramFoldersProblem()
{
    // The layout problem is left out when the paths problem already holds the same text, since
    // both can come from one failed lookup; otherwise it is listed first.
    if (g_layoutProblem.empty() || g_pathsProblem.find(g_layoutProblem) != std::string::npos)
        return g_pathsProblem;
    return g_pathsProblem.empty() ? g_layoutProblem : g_layoutProblem + "\n" + g_pathsProblem;
}
