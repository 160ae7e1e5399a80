#include "records/file_system.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::FILE* CreateFileBeside(const std::string& target, std::string& created)
{
    std::string name = target + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return nullptr;
    // mkstemp makes the file for its owner alone; a finished file gets what any new
    // file of this user would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::FILE* file = ::fchmod(fd, 0666 & ~mask) == 0 ? ::fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(name.c_str());
        errno = error;
        return nullptr;
    }
    created = std::move(name);
    return file;
}

int FlushToDisk(std::FILE* file)
{
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0)
        return errno;
    return 0;
}

int PutInPlace(const std::string& from, const std::string& target)
{
    return std::rename(from.c_str(), target.c_str()) == 0 ? 0 : errno;
}

} // namespace FileSystem
