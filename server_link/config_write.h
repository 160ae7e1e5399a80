#pragma once
// Writing config.xml: the platform's part of SaveConfig (server_link/config_file.h).

#include <string>
#include <string_view>

// Replaces the file `fileName` with `text` in one step: the text goes to a new file
// beside it that then takes its place, so a failed write never leaves a cut-off file
// and an old file stays as it was. The folder is made when missing. Raises
// ConfigWriteError (through RaiseConfigWrite) when the file cannot be written.
void WriteConfigFile(const std::string& fileName, std::string_view text);

// Raises ConfigWriteError "config.xml: <what>: <the system's reason for error>".
[[noreturn]] void RaiseConfigWrite(const std::string& what, int error);
