/*
 * Defines the server link's shared state, zero or empty until set.
 */
#include "server_link/globals.h"

std::string ProgramTitle;
std::string ServerAddress;
std::string ServerPort;
std::int32_t CurrentMO = 0;
ConnectionTransport ServerTransport;
