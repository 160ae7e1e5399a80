#pragma once

#include <chrono>
#include <string>

#include "tests/support/relay_connections.h"

namespace trimelon::testing {

// A loopback relay in front of the development server (127.0.0.1, ephemeral
// port) that holds every byte of the server's answers `answerDelay` before it
// passes it on, and passes the requests at once: a link whose round trip takes
// that long, whatever is sent, on every connection alike. Each connection is
// relayed by two threads of its own; the destructor closes every connection
// and joins them.
class LatencyRelay {
public:
    LatencyRelay(int targetPort, std::chrono::milliseconds answerDelay);

    LatencyRelay(const LatencyRelay&) = delete;
    LatencyRelay& operator=(const LatencyRelay&) = delete;

    int port() const { return m_relay.port(); }
    std::string portText() const { return std::to_string(port()); }
    // Connections the client made so far.
    int connections() const { return m_relay.connections(); }

private:
    void passRequests(int client, int server);
    void holdAnswers(int server, int client);

    std::chrono::milliseconds m_delay;
    RelayConnections m_relay; // last: its threads use the members above
};

} // namespace trimelon::testing
