#pragma once
// The client's working folders: beside its executable, or the user's own.
//
// Where the program's folder may be written (the build folder, a copy on a USB
// stick), everything lives beside the executable: a folder's name is its TPathDir
// name without "pd", in lower case ("data", "import", "export", "backup",
// "install"), its path AppDir + name + "/", and config.xml is in the current folder.
// An installed program, or one whose folder may not be written, uses the user's
// folders instead (FolderLayout::PerUser below). Every stored path ends with "/",
// so callers append a file name directly.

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
extern std::string AppDir; // the executable's folder, with a trailing "/"
extern std::string DataDir;
extern std::string ImportDir;
extern std::string ExportDir;
extern std::string BackupDir;

// Where the client keeps its files.
enum class FolderLayout : std::uint8_t {
    // config.xml in the current folder, the other folders beside the executable.
    BesideProgram,
    // config.xml in $XDG_CONFIG_HOME/trimelon/; templates from the installed data
    // folder (InstalledDataDir), else from "data" beside the executable; workbooks in
    // <XDG documents folder>/Тримелон/; the import, backup and install folders in
    // $XDG_DATA_HOME/trimelon/.
    PerUser,
};

// Chooses the layout once, at start, and keeps it for the run: PerUser when the
// executable's folder may not be written, or when the program runs installed (its
// templates in InstalledDataDir and no "data" folder beside it); BesideProgram
// otherwise. Until it is called, the layout is BesideProgram.
FolderLayout ChooseFolderLayout();
FolderLayout CurrentFolderLayout();
// Sets the layout without looking at the folders. For tests.
void SetFolderLayoutForTesting(FolderLayout layout);

// config.xml in the current layout: "config.xml" (the current folder) beside the
// program, $XDG_CONFIG_HOME/trimelon/config.xml per user.
std::string ConfigFilePath();

// The installed templates: ../share/trimelon/data/ from the executable's folder
// (the install layout's data folder relative to its programs), with a trailing "/".
std::string InstalledDataDir();

// Sets AppDir, then for each value in order the value's global, creating the folder
// with any missing parents. A folder that cannot be created is not reported: the
// global still names it, and the later use of the folder fails there.
void InitializePaths(std::span<const TPathDir> dirs);
void InitializePaths(std::initializer_list<TPathDir> dirs);

// The folder name of a value: "data", "import", "export", "desktop", "backup", "install".
std::string PathDirName(TPathDir dir);

// Windows special-folder identifier of the desktop; the only one the client asks for.
inline constexpr std::uint16_t CSIDL_DESKTOP = 0x0000;

// The special folder's path with a trailing "/". The desktop comes from
// XDG_DESKTOP_DIR in $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else
// $HOME/Desktop; the folder is created when missing. An unknown identifier or no
// home folder gives "/" alone.
std::string GetSpecialFolderPath(std::uint16_t csidl);

// The folder of the running executable (from /proc/self/exe) with a trailing "/",
// unless SetAppDirForTesting named another one.
std::string ExecutableDir();
// Makes InitializePaths take `dir` as the executable's folder; the empty text
// returns to the real one. For tests and development tools.
void SetAppDirForTesting(std::string dir);
