#pragma once

namespace trimelon::testing {

// A socket listening on 127.0.0.1 at a free port (written to `port`); throws
// std::runtime_error when none can be had.
int ListenOnLoopback(int& port);

// A socket connected to 127.0.0.1:port; -1 when nobody answers there.
int ConnectToLoopback(int port);

} // namespace trimelon::testing
