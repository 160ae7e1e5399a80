#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trimelon::testing {

// A loopback relay that passes every byte both ways at no more than `bytesPerSecond`
// in each direction (127.0.0.1, ephemeral port): a slow network link in front of the
// development server. Each connection is relayed by two threads of its own; the
// destructor closes every connection and joins them.
class ThrottlingRelay {
public:
    ThrottlingRelay(int targetPort, double bytesPerSecond);
    ~ThrottlingRelay();

    ThrottlingRelay(const ThrottlingRelay&) = delete;
    ThrottlingRelay& operator=(const ThrottlingRelay&) = delete;

    int port() const { return m_port; }
    std::string portText() const { return std::to_string(m_port); }
    // Bytes passed from the server to the client so far.
    long long bytesToClient() const { return m_bytesToClient; }

private:
    void acceptLoop();
    void pump(int from, int to, bool towardsClient);

    int m_target;
    double m_rate;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_bytesToClient{0};
    std::mutex m_mutex;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

} // namespace trimelon::testing
