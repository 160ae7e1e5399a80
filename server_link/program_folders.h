#pragma once
// The client's working folders beside its executable.
//
// A folder's name is its TPathDir name without "pd", in lower case ("data",
// "import", "export", "backup", "install"); its path is AppDir + name + "/".
// Every stored path ends with "/", so callers append a file name directly.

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
