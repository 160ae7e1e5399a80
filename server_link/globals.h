#pragma once
// The server link's unit state: set at start-up, by the configuration file and by
// the login, read by every layer above.

#include <cstdint>
#include <string>

extern std::string ProgramTitle;  // "Тримелон", set once at start-up
extern std::string ServerAddress; // from config.xml, or the default address
extern std::string ServerPort;    // from config.xml, or "8078"
extern std::int32_t CurrentMO;    // 0 none, -1 the supervising account "РПН"
