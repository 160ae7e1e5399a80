#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace trimelon::testing {

// What the relays that pass bytes between the client and the development server
// share: listening on 127.0.0.1 at an ephemeral port, connecting each client that
// comes to the target port and handing both sockets (TCP_NODELAY towards the
// client) to `serve`, which starts the threads that pass the bytes with spawn().
// The destructor stops accepting, shuts every socket down, joins every thread and
// closes the sockets: an owner declares it after the members its threads use.
class RelayConnections {
public:
    using Serve = std::function<void(int client, int server)>;

    RelayConnections(int targetPort, Serve serve);
    ~RelayConnections();

    RelayConnections(const RelayConnections&) = delete;
    RelayConnections& operator=(const RelayConnections&) = delete;

    int port() const { return m_port; }
    // Connections the clients made so far.
    int connections() const { return m_connections; }
    // True once the destructor began: the threads end.
    bool stopping() const { return m_stop; }
    // A thread of the relay, joined by the destructor.
    void spawn(std::function<void()> pump);

private:
    void acceptLoop();

    int m_target;
    Serve m_serve;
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
