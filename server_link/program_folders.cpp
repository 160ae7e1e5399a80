#include "server_link/program_folders.h"

std::string AppDir;
std::string DataDir;
std::string ImportDir;
std::string ExportDir;
std::string BackupDir;

void InitializePaths(std::span<const TPathDir>) {}
void InitializePaths(std::initializer_list<TPathDir> dirs) {
    InitializePaths(std::span<const TPathDir>(dirs.begin(), dirs.size()));
}
std::string PathDirName(TPathDir) { return {}; }
std::string GetSpecialFolderPath(std::uint16_t) { return "/"; }
std::string ExecutableDir() { return "/"; }
void SetAppDirForTesting(std::string) {}
