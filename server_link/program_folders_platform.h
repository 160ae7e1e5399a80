#pragma once
// The platform's part of the program folders (server_link/program_folders.h), in
// program_folders_linux.cpp and program_folders_windows.cpp.

#include <string>

#include "server_link/program_folders.h"

namespace ProgramFoldersPlatform {

// The separator that ends every stored path: '/' on Linux, '\' on Windows.
char Delimiter();

// The path with the delimiter at its end (a "/" there counts as one too); the empty
// text becomes the delimiter alone.
std::string WithDelimiter(std::string path);

// The folder of the running executable, as the system reports it, with a trailing
// delimiter; empty when the system does not say.
std::string ExecutableDir();

// True when a client in `appDir` keeps its files per user (an installed program, or
// a folder it may not write).
bool RunsPerUser(const std::string& appDir);

// config.xml in the per-user layout. A problem goes to `problem`, for the user.
std::string PerUserConfigFile(std::string& problem);

// The per-user folder of a value other than pdDesktop, with a trailing delimiter;
// empty, with the reason in `problem`, when the system gives none.
std::string PerUserPath(TPathDir dir, const std::string& appDir, std::string& problem);

} // namespace ProgramFoldersPlatform
