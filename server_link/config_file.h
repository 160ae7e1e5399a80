#pragma once
// config.xml: the client's one local setting file, in the process's current folder,
// or in the user's configuration folder (ConfigFilePath, server_link/program_folders.h).
//
// It holds the globals ServerAddress, ServerPort and CurrentMO (server_link/globals.h):
//   <?xml version="1.0" encoding="utf-8"?>
//   <config>
//   	<connection>
//   		<ip>127.0.0.1</ip>
//   		<port>8078</port>
//   		<mo_id>0</mo_id>
//   	</connection>
//   </config>
// written as UTF-8 without a byte-order mark, one tab per depth, lines ended by CR LF,
// an empty text as an empty-element tag (<ip/>).
//
// Optional elements of "connection", written back only when the file had them
// (between "port" and "mo_id"): "protocol" ("http", the default, or "https"),
// "ca_file" (a PEM bundle trusted for https instead of the system's store, a path
// relative to config.xml's folder or absolute) and "pin" (the server key's SHA-256
// in curl's "sha256//<base64>" form; several joined by ";") and "compression"
// ("auto", the default, "on" or "off": whether answers are asked for compressed,
// server_link/compression_choice.h). They go to ServerTransport.

#include <stdexcept>
#include <string>
#include <string_view>

#include "server_link/globals.h"
#include "server_link/http_client.h"

// The server a new user's first start connects to.
inline constexpr std::string_view DefaultServerAddress = "127.0.0.1";
inline constexpr std::string_view DefaultServerPort = "8078";
inline constexpr std::string_view ConfigFileName = "config.xml";

// Raised by SaveConfig when the file cannot be written; what() names the file and
// the system's reason.
class ConfigWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads config.xml from the current folder into the three globals. Never raises.
// The texts of "ip", "port" and "mo_id" are taken without the blanks and line
// breaks around them. Element names are compared without regard to letter case,
// the root element may have any name.
// - no file: SetDefaultConnection (CurrentMO keeps its value);
// - a file that cannot be read as the client's settings (it cannot be opened, is no
//   XML, has no "connection" under its root, a "connection" without "ip", "port" or
//   "mo_id", or a "mo_id" that is no integer): SetDefaultConnection, CurrentMO keeps
//   its value, ConfigReadProblem says why, and SaveConfig leaves the file as it is.
void LoadConfig();

// Why the last LoadConfig could not read the existing config.xml, for the user:
// "config.xml: …" in Russian, naming what is wrong and saying that the default
// server is used and the file is kept. Empty when the file was read or did not exist.
const std::string& ConfigReadProblem();

// Why the current ServerAddress and ServerPort cannot be connected to, for the user:
// an empty address, or a port that is not a number from 1 to 65535, as
// "config.xml: …" in Russian naming the value (one line per fault). Empty when both
// are usable; likewise a "protocol" other than http or https, a "ca_file" that
// cannot be read or holds no PEM certificate, a "pin" not in curl's form, a
// "compression" other than auto, on or off.
// Connect makes no request while this is not empty.
std::string ConnectionSettingsProblem();

// Writes the three globals into config.xml in the current folder, replacing the
// whole file; does nothing when the last LoadConfig found a config.xml it could not
// read (the user's file is kept as it is). The text goes to a temporary file beside
// it that is then renamed over config.xml, so a failed write never leaves a cut-off
// file behind. A config.xml that is a symbolic link stays one: the file it names is
// replaced. Raises ConfigWriteError when the file cannot be written; the old file is
// then untouched.
void SaveConfig();

// ServerAddress := DefaultServerAddress, ServerPort := DefaultServerPort, no
// transport elements (plain http). CurrentMO does not change.
void SetDefaultConnection();

// The exact text SaveConfig writes for the given values.
std::string ConfigFileText(std::string_view address, std::string_view port, int moId,
                           const ConnectionTransport& transport = {});

// How the transport reaches the server that ServerTransport names.
HttpSecurity ConfiguredSecurity();
// Whether the transport asks for compressed answers, as ServerTransport's
// "compression" says (auto for a value it cannot mean, which
// ConnectionSettingsProblem names).
CompressionMode ConfiguredCompression();
