#include "server_link/config_write.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <windows.h>

#include "records/file_system.h"

void WriteConfigFile(const std::string& fileName, std::string_view text)
{
    const std::filesystem::path file = FileSystem::NativePath(fileName);
    // A read-only config.xml stays as it is, as a plain write would leave it: the
    // replacement below would go through all the same.
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        RaiseConfigWrite("cannot write", EACCES);

    if (file.has_parent_path()) {
        std::error_code ec; // the per-user folder before the first write; a failure shows below
        std::filesystem::create_directories(file.parent_path(), ec);
    }

    std::string tempName;
    std::FILE* temp = FileSystem::CreateFileBeside(fileName, tempName);
    if (temp == nullptr)
        RaiseConfigWrite("cannot create a temporary file beside " + fileName, errno);
    int error = 0;
    std::string step;
    if (std::fwrite(text.data(), 1, text.size(), temp) != text.size()) {
        error = errno;
        step = "cannot write";
    } else if ((error = FileSystem::FlushToDisk(temp)) != 0) {
        step = "cannot flush";
    }
    if (std::fclose(temp) != 0 && error == 0) {
        error = errno;
        step = "cannot close";
    }
    if (error == 0 && (error = FileSystem::PutInPlace(tempName, fileName)) != 0)
        step = "cannot replace";
    if (error != 0) {
        FileSystem::RemoveFile(tempName);
        RaiseConfigWrite(step, error != 0 ? error : EIO);
    }
}
