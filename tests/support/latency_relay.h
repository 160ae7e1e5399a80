#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    ~LatencyRelay();

    LatencyRelay(const LatencyRelay&) = delete;
    LatencyRelay& operator=(const LatencyRelay&) = delete;

    int port() const { return m_port; }
    std::string portText() const { return std::to_string(m_port); }
    // Connections the client made so far.
    int connections() const { return m_connections; }

private:
    void acceptLoop();
    void passRequests(int client, int server);
    void holdAnswers(int server, int client);

    int m_target;
    std::chrono::milliseconds m_delay;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::mutex m_mutex;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

} // namespace trimelon::testing
