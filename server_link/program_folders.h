#pragma once
// The client's working folders: beside its executable, or the user's own.
//
// Where the program's folder may be written (the build folder, a copy on a USB
// stick), everything lives beside the executable: a folder's name is its TPathDir
// name without "pd", in lower case ("data", "import", "export", "backup",
// "install"), its path AppDir + name + delimiter, and config.xml is in the current
// folder. An installed program, or one whose folder may not be written, uses the
// user's folders instead (FolderLayout::PerUser below). Every stored path ends with
// the platform's delimiter ("/" on Linux, "\" on Windows), so callers append a file
// name directly. Paths are UTF-8; records/file_system.h turns them into what the
// file calls take.
//
// The platform's side is in program_folders_linux.cpp and program_folders_windows.cpp.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

enum TPathDir : std::uint8_t {
    pdData,    // DataDir: report templates and import files
    pdImport,  // ImportDir
    pdExport,  // ExportDir: finished workbooks
    pdDesktop, // ExportDir := the user's desktop folder (nothing is created)
    pdBackUp,  // BackupDir
    pdInstall, // DataDir
};

// Empty until the first InitializePaths; overwritten by each later call for the
// values it lists.
extern std::string AppDir; // the executable's folder, with a trailing delimiter
extern std::string DataDir;
extern std::string ImportDir;
extern std::string ExportDir;
extern std::string BackupDir;

// Where the client keeps its files.
enum class FolderLayout : std::uint8_t {
    // config.xml in the current folder, the other folders beside the executable.
    BesideProgram,
    // Linux: config.xml in $XDG_CONFIG_HOME/trimelon/; templates from the installed
    // data folder (InstalledDataDir), else from "data" beside the executable;
    // workbooks in <XDG documents folder>/Тримелон/; the import, backup and install
    // folders in $XDG_DATA_HOME/trimelon/.
    // Windows: config.xml in %APPDATA%\Тримелон\; templates from "data" beside the
    // executable (only read); workbooks on the user's desktop (GetSpecialFolderPath);
    // the import, backup and install folders in %APPDATA%\Тримелон\.
    PerUser,
};

// Chooses the layout once, at start, and keeps it for the run: PerUser when the
// executable's folder may not be written, or when the program runs installed (on
// Linux its templates in InstalledDataDir and no "data" folder beside it; on Windows
// a folder under Program Files or the user's own programs folder, or one without
// "data"); BesideProgram otherwise. Until it is called, the layout is BesideProgram.
FolderLayout ChooseFolderLayout();
FolderLayout CurrentFolderLayout();
// Sets the layout without looking at the folders. For tests.
void SetFolderLayoutForTesting(FolderLayout layout);

// config.xml in the current layout: "config.xml" (the current folder) beside the
// program; per user $XDG_CONFIG_HOME/trimelon/config.xml, or on Windows
// %APPDATA%\Тримелон\config.xml.
std::string ConfigFilePath();

// The installed templates, with a trailing delimiter: on Linux
// ../share/trimelon/data/ from the executable's folder (the install layout's data
// folder relative to its programs), on Windows "data\" beside the executable.
std::string InstalledDataDir();

// Sets AppDir, then for each value in order the value's global, creating the folder
// with any missing parents. A folder that cannot be created is not reported: the
// global still names it, and the later use of the folder fails there. A per-user
// folder the system cannot name leaves its global empty and is told by
// ProgramFoldersProblem.
void InitializePaths(std::span<const TPathDir> dirs);
void InitializePaths(std::initializer_list<TPathDir> dirs);

// What the last ChooseFolderLayout and InitializePaths could not find (a desktop or
// application-data folder the system does not give), for the user in Russian with
// the folder it concerns, one line each; empty when all was found.
std::string ProgramFoldersProblem();

// The folder name of a value: "data", "import", "export", "desktop", "backup", "install".
std::string PathDirName(TPathDir dir);

// Windows special-folder identifier of the desktop; the only one the client asks for.
inline constexpr std::uint16_t CSIDL_DESKTOP = 0x0000;

// The special folder's path with a trailing delimiter; the folder is created when
// missing. On Windows SHGetSpecialFolderPathW; on Linux the desktop comes from
// XDG_DESKTOP_DIR in $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else
// $HOME/Desktop. A folder the system cannot give gives the delimiter alone.
std::string GetSpecialFolderPath(std::uint16_t csidl);

// The folder of the running executable (from /proc/self/exe, on Windows
// GetModuleFileNameW) with a trailing delimiter, unless SetAppDirForTesting named
// another one.
std::string ExecutableDir();
// Makes InitializePaths take `dir` as the executable's folder; the empty text
// returns to the real one. For tests and development tools.
void SetAppDirForTesting(std::string dir);
