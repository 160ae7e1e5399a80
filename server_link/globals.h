#pragma once
// The server link's unit state: set at start-up, by the configuration file and by
// the login, read by every layer above.

#include <cstdint>
#include <optional>
#include <string>

// config.xml's optional transport elements inside "connection", as read (blanks
// around them trimmed); one that the file did not have stays empty and is not
// written back.
struct ConnectionTransport {
    std::optional<std::string> protocol;      // "http" (also when absent) or "https"
    std::optional<std::string> caFile;        // a PEM bundle trusted instead of the system's store
    std::optional<std::string> pin;           // the server key's "sha256//<base64>" pin(s)
    std::optional<std::string> compression{}; // "auto" (also when absent), "on" or "off"
};

extern std::string ProgramTitle;            // "Тримелон", set once at start-up
extern std::string ServerAddress;           // from config.xml, or the default address
extern std::string ServerPort;              // from config.xml, or "8078"
extern std::int32_t CurrentMO;              // 0 none, -1 the supervising account "РПН"
extern ConnectionTransport ServerTransport; // from config.xml; empty by default
