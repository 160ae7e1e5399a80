#include "server_link/config_write.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <fmt/format.h>

namespace {

// Writes all of text to fd; false with errno set on failure.
bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file a chain of symbolic links ends at (the name itself when it is no link);
// a link relative to its folder is taken from that folder.
std::string FollowLinks(std::string name)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st { };
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(name.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            break;
        target.resize(static_cast<std::size_t>(n));
        const std::size_t slash = name.rfind('/');
        if (target.front() != '/' && slash != std::string::npos)
            target = name.substr(0, slash + 1) + target;
        name = std::move(target);
    }
    return name;
}

} // namespace

void WriteConfigFile(const std::string& configFile, std::string_view text)
{
    // A config.xml that is a symbolic link is written through, as a plain write
    // would: the file it names is replaced and the link stays.
    const std::string fileName = FollowLinks(configFile);
    struct stat link { };
    if (::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        RaiseConfigWrite("cannot follow the links of", ELOOP); // a loop of links, as open() finds
    const std::size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string baseName = fileName.substr(folder.size());

    // A config.xml this process may not write stays as it is, as a plain write would
    // leave it: the rename below would replace it all the same.
    if (::access(fileName.c_str(), F_OK) == 0 && ::access(fileName.c_str(), W_OK) != 0)
        RaiseConfigWrite("cannot write", errno);

    if (!folder.empty()) {
        std::error_code ec; // the per-user folder before the first write; a failure shows below
        std::filesystem::create_directories(folder, ec);
    }

    // A fresh temporary file beside config.xml; the rename below replaces the old file
    // in one step, so readers see either the old or the new file, never a cut-off one.
    std::string tempName;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        tempName = fmt::format("{}.{}.{}.{}.tmp", folder, baseName, ::getpid(), attempt);
        fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            RaiseConfigWrite("cannot create " + tempName, errno);
    }
    if (fd < 0)
        RaiseConfigWrite("cannot create a temporary file", EEXIST);

    struct stat old { };
    if (::stat(fileName.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::fchmod(fd, old.st_mode & 07777); // keep the old file's permissions

    int error = 0;
    std::string step;
    if (!WriteAll(fd, text)) {
        error = errno;
        step = "cannot write";
    } else if (::fsync(fd) != 0) {
        error = errno;
        step = "cannot flush";
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
        step = "cannot close";
    }
    if (error == 0 && ::rename(tempName.c_str(), fileName.c_str()) != 0) {
        error = errno;
        step = "cannot replace";
    }
    if (error != 0) {
        ::unlink(tempName.c_str());
        RaiseConfigWrite(step, error);
    }
}
