/*
 * Windows side of the file calls: UTF-8 paths become wide paths through NativePath and go to the
 * wide-character functions of the C runtime or to Win32. Failures come back as errno values,
 * straight from the runtime or, for the rename, through ErrnoOf, so callers read the same codes as
 * on Linux. CreateFileBeside tries random names until an exclusive create succeeds.
 */
#include "records/file_system.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <sys/stat.h>
#include <windows.h>

namespace FileSystem {
namespace {

// The errno value of a Windows error, for the messages the client shares with Linux.
int ErrnoOf(DWORD error)
{
    // Any code not listed here becomes EIO.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
    }
}

} // namespace

std::FILE* OpenFile(const std::string& path, const char* mode)
{
    // Widens byte by byte, which keeps ASCII mode letters such as "wb" intact.
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return ::_wfopen(NativePath(path).c_str(), wideMode.c_str());
}

std::FILE* CreateFileBeside(const std::string& target, std::string& created)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::minstd_rand random(seed());
    // After 100 names that all exist, the call gives up with EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target + ".";
        // Six draws from the 36 letters; sizeof minus one leaves out the terminating zero.
        for (int i = 0; i < 6; ++i)
            name += Letters[random() % (sizeof Letters - 1)];
        // _O_EXCL makes the open fail with EEXIST when the name is already taken, which sends the
        // loop on to the next name instead of opening an existing file.
        const int fd = ::_wopen(NativePath(name).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                                _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        std::FILE* file = ::_fdopen(fd, "wb");
        if (file == nullptr) {
            const int error = errno;
            ::_close(fd);
            // The empty file just made is removed, so no stray name is left beside the target.
            RemoveFile(name);
            errno = error;
            return nullptr;
        }
        created = std::move(name);
        return file;
    }
    errno = EEXIST;
    return nullptr;
}

int FlushToDisk(std::FILE* file)
{
    if (std::fflush(file) != 0 || ::_commit(::_fileno(file)) != 0)
        return errno;
    return 0;
}

int PutInPlace(const std::string& from, const std::string& target)
{
    // A folder in the target's place is told as the rename of Linux tells it, not as
    // the denied access Windows reports.
    const DWORD attributes = ::GetFileAttributesW(NativePath(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return EISDIR;
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
    if (::MoveFileExW(NativePath(from).c_str(), NativePath(target).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return ErrnoOf(::GetLastError());
}

} // namespace FileSystem
