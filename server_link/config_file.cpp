#include "server_link/config_file.h"

#include "records/ascii_text.h"
#include "records/file_system.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <openssl/evp.h>
#include <pugixml.hpp>

#include "server_link/config_write.h"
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
    if (name.empty() || FileSystem::NativePath(name).is_absolute())
        return name;
    return FileSystem::Utf8Path(FileSystem::NativePath(ConfigFilePath()).parent_path() /
                                FileSystem::NativePath(name));
}

// Why the "ca_file" cannot serve as the bundle of trusted certificates; "" when it can.
std::string CaFileProblem(const std::string& name)
{
    if (name.empty())
        return "не указан файл доверенных сертификатов (ca_file).";
    std::FILE* file = FileSystem::OpenFile(CaFilePath(name), "rb");
    if (file == nullptr)
        return fmt::format("файл доверенных сертификатов «{}» (ca_file) не удалось открыть: {}.", name,
                           std::strerror(errno));
    std::string text(64 * 1024, '\0');
    const std::size_t n = std::fread(text.data(), 1, text.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed ||
        std::string_view(text.data(), n).find("-----BEGIN CERTIFICATE-----") == std::string_view::npos)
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

} // namespace

void RaiseConfigWrite(const std::string& what, int error)
{
    const std::string fileName = ConfigFilePath();
    throw ConfigWriteError(fmt::format(
        "{}: {}: {}", fileName.empty() ? std::string(ConfigFileName) : fileName, what, std::strerror(error)));
}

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
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(FileSystem::NativePath(fileName), ec);
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        SetDefaultConnection();
        return;
    }
    try {
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_file(FileSystem::NativePath(fileName).c_str());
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
                                      OptionalText(connection, "ca_file"), OptionalText(connection, "pin")};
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
    AppendElement(out, "mo_id", std::to_string(moId));
    out += "\t</connection>\r\n</config>\r\n";
    return out;
}

void SaveConfig()
{
    if (!LastReadProblem().empty())
        return; // the user's file could not be read: keep it for them to mend
    const std::string text = ConfigFileText(ServerAddress, ServerPort, CurrentMO, ServerTransport);
    const std::string fileName = ConfigFilePath();
    if (fileName.empty()) // the system named no folder for it (ProgramFoldersProblem says so)
        RaiseConfigWrite("no folder to keep it in", ENOENT);
    WriteConfigFile(fileName, text);
}
