#pragma once

#include <string_view>

namespace trimelon::testing {

// A socket listening on 127.0.0.1 at a free port (written to `port`); throws
// std::runtime_error when none can be had.
int ListenOnLoopback(int& port);

// A socket connected to 127.0.0.1:port; -1 when nobody answers there.
int ConnectToLoopback(int port);

// Sends every byte of `data` on a connected socket; false when the peer is gone.
bool SendAll(int fd, std::string_view data);

} // namespace trimelon::testing
