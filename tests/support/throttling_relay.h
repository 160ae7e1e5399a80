#pragma once

#include <atomic>
#include <string>

#include "tests/support/relay_connections.h"

namespace trimelon::testing {

// A loopback relay that passes every byte both ways at no more than `bytesPerSecond`
// in each direction (127.0.0.1, ephemeral port): a slow network link in front of the
// development server. Each connection is relayed by two threads of its own; the
// destructor closes every connection and joins them.
class ThrottlingRelay {
public:
    ThrottlingRelay(int targetPort, double bytesPerSecond);

    ThrottlingRelay(const ThrottlingRelay&) = delete;
    ThrottlingRelay& operator=(const ThrottlingRelay&) = delete;

    int port() const { return m_relay.port(); }
    std::string portText() const { return std::to_string(port()); }
    // Bytes passed from the server to the client so far.
    long long bytesToClient() const { return m_bytesToClient; }

private:
    void pump(int from, int to, bool towardsClient);

    double m_rate;
    std::atomic<long long> m_bytesToClient{0};
    RelayConnections m_relay; // last: its threads use the members above
};

} // namespace trimelon::testing
