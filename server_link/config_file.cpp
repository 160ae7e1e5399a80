#include "server_link/config_file.h"

#include "records/ascii_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <fmt/format.h>
#include <openssl/evp.h>
#include <pugixml.hpp>

#include "server_link/globals.h"
#include "server_link/program_folders.h"

namespace {

// Why the file cannot be read as the client's settings (Russian, for the user);
// LoadConfig turns it into the default connection.
struct ConfigReadFailure {
    std::string reason;
};

// The one problem the last LoadConfig found; empty when the file was read or absent.
std::string& LastReadProblem()
{
    static std::string problem;
    return problem;
}

constexpr std::string_view Blanks = " \t\r\n";

// The text without the blanks and line breaks around it (editors that lay XML out
// put the value on a line of its own).
std::string Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(Blanks);
    return std::string(text.substr(first, last - first + 1));
}

// The first direct child element of that name, in any letter case.
pugi::xml_node ChildByName(pugi::xml_node node, std::string_view name)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && SameTextAscii(child.name(), name))
            return child;
    return {};
}

pugi::xml_node RequiredChild(pugi::xml_node node, std::string_view name)
{
    pugi::xml_node child = ChildByName(node, name);
    if (!child)
        throw ConfigReadFailure{fmt::format("нет элемента «{}»", name)};
    return child;
}

// The element's text: all its character data, concatenated.
std::string ElementText(pugi::xml_node node)
{
    std::string text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    return text;
}

// A decimal number with an optional sign and nothing else, in the range of T.
template <class T> std::optional<T> DecimalNumber(std::string_view text)
{
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    T value = 0;
    const auto [stop, ec] = std::from_chars(begin, end, value);
    if (begin == end || ec != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// A decimal 32-bit integer with an optional sign; blanks around it are allowed.
std::int32_t ElementInteger(pugi::xml_node node, std::string_view name)
{
    const std::string text = Trimmed(ElementText(node));
    const std::optional<std::int32_t> value = DecimalNumber<std::int32_t>(text);
    if (!value)
        throw ConfigReadFailure{fmt::format("«{}» не целое число: «{}»", name, text)};
    return *value;
}

// A TCP port: decimal digits only, from 1 to 65535.
std::optional<std::uint16_t> PortNumber(std::string_view text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::optional<std::uint32_t> value = DecimalNumber<std::uint32_t>(text);
    if (!value || *value == 0 || *value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

// The optional element's trimmed text; nullopt when the element is absent.
std::optional<std::string> OptionalText(pugi::xml_node connection, std::string_view name)
{
    const pugi::xml_node node = ChildByName(connection, name);
    if (!node)
        return std::nullopt;
    return Trimmed(ElementText(node));
}

bool IsHttps(const std::optional<std::string>& protocol)
{
    return protocol && SameTextAscii(*protocol, "https");
}

// The "compression" element's mode: "auto" (also empty or absent), "on" or "off" in
// any letter case; nullopt for any other text.
std::optional<CompressionMode> CompressionModeOf(const std::optional<std::string>& text)
{
    if (!text || text->empty() || SameTextAscii(*text, "auto"))
        return CompressionMode::Auto;
    if (SameTextAscii(*text, "on"))
        return CompressionMode::On;
    if (SameTextAscii(*text, "off"))
        return CompressionMode::Off;
    return std::nullopt;
}

// curl's pin form: "sha256//" and the base64 of 32 bytes, several joined by ";".
bool IsPinList(std::string_view pins)
{
    constexpr std::string_view Prefix = "sha256//";
    while (true) {
        const std::size_t end = pins.find(';');
        const std::string_view pin = pins.substr(0, end);
        if (!pin.starts_with(Prefix) || pin.size() != Prefix.size() + 44)
            return false;
        const std::string_view code = pin.substr(Prefix.size());
        unsigned char digest[33];
        const int n = EVP_DecodeBlock(digest, reinterpret_cast<const unsigned char*>(code.data()),
                                      static_cast<int>(code.size()));
        // 44 characters decode to 33 bytes, the last of them the padding's zero
        if (n != 33 || !code.ends_with("=") || code.ends_with("=="))
            return false;
        if (end == std::string_view::npos)
            return true;
        pins.remove_prefix(end + 1);
    }
}

// The "ca_file" as a path: a relative one is taken from config.xml's folder.
std::string CaFilePath(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return name;
    const std::string config = ConfigFilePath();
    const std::size_t slash = config.rfind('/');
    return slash == std::string::npos ? name : config.substr(0, slash + 1) + name;
}

// Why the "ca_file" cannot serve as the bundle of trusted certificates; "" when it can.
std::string CaFileProblem(const std::string& name)
{
    if (name.empty())
        return "не указан файл доверенных сертификатов (ca_file).";
    const int fd = ::open(CaFilePath(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fmt::format("файл доверенных сертификатов «{}» (ca_file) не удалось открыть: {}.", name,
                           std::strerror(errno));
    std::string text(64 * 1024, '\0');
    const ssize_t n = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (n < 0 ||
        std::string_view(text.data(), static_cast<std::size_t>(n)).find("-----BEGIN CERTIFICATE-----") ==
            std::string_view::npos)
        return fmt::format("в файле «{}» (ca_file) нет сертификатов в формате PEM.", name);
    return {};
}

// Why pugixml could not take the file, in the user's words.
std::string ParseFailureReason(const pugi::xml_parse_result& result)
{
    switch (result.status) {
    case pugi::status_file_not_found:
    case pugi::status_io_error: return "файл не удалось прочитать";
    case pugi::status_out_of_memory: return "не хватило памяти для чтения файла";
    case pugi::status_no_document_element: return "в файле нет ни одного элемента XML";
    default: return fmt::format("файл не является документом XML (ошибка у байта {})", result.offset);
    }
}

void AppendEscaped(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break; // a bare CR would be read back as a line feed
        default: out += c;
        }
    }
}

void AppendElement(std::string& out, std::string_view name, std::string_view text)
{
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

[[noreturn]] void RaiseWrite(const std::string& what, int error)
{
    throw ConfigWriteError(fmt::format("{}: {}: {}", ConfigFileName, what, std::strerror(error)));
}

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

void SetDefaultConnection()
{
    ServerAddress = std::string(DefaultServerAddress);
    ServerPort = std::string(DefaultServerPort);
    ServerTransport = {};
}

void LoadConfig()
{
    LastReadProblem().clear();
    const std::string fileName = ConfigFilePath();
    struct stat st { };
    if (::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        SetDefaultConnection();
        return;
    }
    try {
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_file(fileName.c_str());
        if (!parsed)
            throw ConfigReadFailure{ParseFailureReason(parsed)};
        const pugi::xml_node root = doc.document_element();
        if (!root)
            throw ConfigReadFailure{ParseFailureReason(parsed)};
        const pugi::xml_node connection = RequiredChild(root, "connection");
        // All three first: a file that fails half-way sets nothing of its own.
        std::string address = Trimmed(ElementText(RequiredChild(connection, "ip")));
        std::string port = Trimmed(ElementText(RequiredChild(connection, "port")));
        const std::int32_t mo = ElementInteger(RequiredChild(connection, "mo_id"), "mo_id");
        ConnectionTransport transport{OptionalText(connection, "protocol"),
                                      OptionalText(connection, "ca_file"), OptionalText(connection, "pin"),
                                      OptionalText(connection, "compression")};
        ServerAddress = std::move(address);
        ServerPort = std::move(port);
        CurrentMO = mo;
        ServerTransport = std::move(transport);
    } catch (const ConfigReadFailure& failure) {
        SetDefaultConnection();
        LastReadProblem() = fmt::format(
            "{}: {}. Программа работает с сервером по умолчанию {}:{}, файл остаётся без изменений.",
            ConfigFileName, failure.reason, DefaultServerAddress, DefaultServerPort);
    } catch (...) {
        SetDefaultConnection();
        LastReadProblem() = fmt::format(
            "{}: файл не удалось прочитать. Программа работает с сервером по умолчанию {}:{}, "
            "файл остаётся без изменений.",
            ConfigFileName, DefaultServerAddress, DefaultServerPort);
    }
}

const std::string& ConfigReadProblem() { return LastReadProblem(); }

std::string ConnectionSettingsProblem()
{
    std::string problem;
    auto add = [&problem](const std::string& line) {
        if (!problem.empty())
            problem += '\n';
        problem += fmt::format("{}: {}", ConfigFileName, line);
    };
    if (ServerAddress.empty())
        add("не указан адрес сервера (ip).");
    if (ServerPort.empty())
        add("не указан порт сервера (port).");
    else if (!PortNumber(ServerPort))
        add(fmt::format("порт сервера «{}» — не число от 1 до 65535.", ServerPort));
    const ConnectionTransport& transport = ServerTransport;
    if (transport.protocol && !transport.protocol->empty() && !SameTextAscii(*transport.protocol, "http") &&
        !IsHttps(transport.protocol))
        add(fmt::format("протокол «{}» (protocol) — не http и не https.", *transport.protocol));
    if (transport.caFile) {
        const std::string caProblem = CaFileProblem(*transport.caFile);
        if (!caProblem.empty())
            add(caProblem);
    }
    if (transport.pin && !transport.pin->empty() && !IsPinList(*transport.pin))
        add(fmt::format("ключ сервера (pin) «{}» записан не в виде sha256//<SHA-256 в base64>.",
                        *transport.pin));
    if (!CompressionModeOf(transport.compression))
        add(fmt::format("сжатие ответов «{}» (compression) — не auto, не on и не off.",
                        *transport.compression));
    return problem;
}

HttpSecurity ConfiguredSecurity()
{
    HttpSecurity security;
    security.tls = IsHttps(ServerTransport.protocol);
    security.caFile = CaFilePath(ServerTransport.caFile.value_or(std::string()));
    security.pin = ServerTransport.pin.value_or(std::string());
    return security;
}

CompressionMode ConfiguredCompression()
{
    return CompressionModeOf(ServerTransport.compression).value_or(CompressionMode::Auto);
}

std::string ConfigFileText(std::string_view address, std::string_view port, int moId,
                           const ConnectionTransport& transport)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n\t<connection>\r\n";
    AppendElement(out, "ip", address);
    AppendElement(out, "port", port);
    if (transport.protocol)
        AppendElement(out, "protocol", *transport.protocol);
    if (transport.caFile)
        AppendElement(out, "ca_file", *transport.caFile);
    if (transport.pin)
        AppendElement(out, "pin", *transport.pin);
    if (transport.compression)
        AppendElement(out, "compression", *transport.compression);
    AppendElement(out, "mo_id", std::to_string(moId));
    out += "\t</connection>\r\n</config>\r\n";
    return out;
}

void SaveConfig()
{
    if (!LastReadProblem().empty())
        return; // the user's file could not be read: keep it for them to mend
    const std::string text = ConfigFileText(ServerAddress, ServerPort, CurrentMO, ServerTransport);
    // A config.xml that is a symbolic link is written through, as a plain write
    // would: the file it names is replaced and the link stays.
    const std::string fileName = FollowLinks(ConfigFilePath());
    struct stat link { };
    if (::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        RaiseWrite("cannot follow the links of", ELOOP); // a loop of links, as open() finds
    const std::size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string baseName = fileName.substr(folder.size());

    // A config.xml this process may not write stays as it is, as a plain write would
    // leave it: the rename below would replace it all the same.
    if (::access(fileName.c_str(), F_OK) == 0 && ::access(fileName.c_str(), W_OK) != 0)
        RaiseWrite("cannot write", errno);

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
            RaiseWrite("cannot create " + tempName, errno);
    }
    if (fd < 0)
        RaiseWrite("cannot create a temporary file", EEXIST);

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
        RaiseWrite(step, error);
    }
}
