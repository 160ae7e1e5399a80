#include "server_link/config_file.h"

#include "records/ascii_text.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "server_link/globals.h"

namespace {

// Any failure while reading; LoadConfig turns it into the default connection.
struct ConfigReadFailure {};

// The first direct child element of that name, in any letter case.
pugi::xml_node ChildByName(pugi::xml_node node, std::string_view name) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && SameTextAscii(child.name(), name))
            return child;
    return {};
}

pugi::xml_node RequiredChild(pugi::xml_node node, std::string_view name) {
    pugi::xml_node child = ChildByName(node, name);
    if (!child)
        throw ConfigReadFailure{};
    return child;
}

// The element's text: all its character data, concatenated.
std::string ElementText(pugi::xml_node node) {
    std::string text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    return text;
}

// A decimal 32-bit integer with an optional sign; blanks around it are allowed.
std::int32_t ElementInteger(pugi::xml_node node) {
    std::string text = ElementText(node);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    if (first == std::string::npos)
        throw ConfigReadFailure{};
    text = text.substr(first, last - first + 1);
    const char* begin = text.data();
    if (*begin == '+')
        ++begin;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw ConfigReadFailure{};
    return value;
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;  // a bare CR would be read back as a line feed
        default: out += c;
        }
    }
}

void AppendElement(std::string& out, std::string_view name, std::string_view text) {
    out += "\t\t<";
    out += name;
    if (text.empty()) {
        out += "/>\r\n";
        return;
    }
    out += '>';
    AppendEscaped(out, text);
    out += "</";
    out += name;
    out += ">\r\n";
}

[[noreturn]] void RaiseWrite(const std::string& what, int error) {
    throw ConfigWriteError(fmt::format("{}: {}: {}", ConfigFileName, what, std::strerror(error)));
}

// Writes all of text to fd; false with errno set on failure.
bool WriteAll(int fd, std::string_view text) {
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
std::string FollowLinks(std::string name) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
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

}  // namespace

void SetDefaultConnection() {
    ServerAddress = std::string(DefaultServerAddress);
    ServerPort = std::string(DefaultServerPort);
}

void LoadConfig() {
    const std::string fileName(ConfigFileName);
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        SetDefaultConnection();
        return;
    }
    try {
        pugi::xml_document doc;
        if (!doc.load_file(fileName.c_str()))
            throw ConfigReadFailure{};
        const pugi::xml_node root = doc.document_element();
        if (!root)
            throw ConfigReadFailure{};
        const pugi::xml_node connection = ChildByName(root, "connection");
        if (!connection)
            return;  // a file without a connection changes nothing
        ServerAddress = ElementText(RequiredChild(connection, "ip"));
        ServerPort = ElementText(RequiredChild(connection, "port"));
        CurrentMO = ElementInteger(RequiredChild(connection, "mo_id"));
    } catch (...) {
        SetDefaultConnection();
    }
}

std::string ConfigFileText(std::string_view address, std::string_view port, int moId) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n\t<connection>\r\n";
    AppendElement(out, "ip", address);
    AppendElement(out, "port", port);
    AppendElement(out, "mo_id", std::to_string(moId));
    out += "\t</connection>\r\n</config>\r\n";
    return out;
}

void SaveConfig() {
    const std::string text = ConfigFileText(ServerAddress, ServerPort, CurrentMO);
    // A config.xml that is a symbolic link is written through, as a plain write
    // would: the file it names is replaced and the link stays.
    const std::string fileName = FollowLinks(std::string(ConfigFileName));
    struct stat link {};
    if (::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        RaiseWrite("cannot follow the links of", ELOOP);  // a loop of links, as open() finds
    const std::size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string baseName = fileName.substr(folder.size());

    // A config.xml this process may not write stays as it is, as a plain write would
    // leave it: the rename below would replace it all the same.
    if (::access(fileName.c_str(), F_OK) == 0 && ::access(fileName.c_str(), W_OK) != 0)
        RaiseWrite("cannot write", errno);

    // A fresh temporary file beside config.xml; the rename below replaces the old file
    // in one step, so readers see either the old or the new file, never a cut-off one.
    std::string tempName;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        tempName = fmt::format("{}.{}.{}.{}.tmp", folder, baseName, ::getpid(), attempt);
        fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            RaiseWrite("cannot create " + tempName, errno);
    }
    if (fd < 0)
        RaiseWrite("cannot create a temporary file", EEXIST);

    struct stat old {};
    if (::stat(fileName.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::fchmod(fd, old.st_mode & 07777);  // keep the old file's permissions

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
        RaiseWrite(step, error);
    }
}
