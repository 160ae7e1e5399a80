/*
 * The acceptor thread takes clients one at a time, connects each to the target port and records
 * both sockets. It then calls serve on the acceptor thread itself, so serve must start threads
 * with spawn rather than relay the bytes. A client whose target connection fails is closed and not
 * counted.
 */
#include "tests/support/relay_connections.h"

#include "tests/support/loopback_socket.h"
#include "tests/support/sockets.h"

namespace trimelon::testing {

RelayConnections::RelayConnections(int targetPort, Serve serve)
    : m_target(targetPort), m_serve(std::move(serve))
{
    m_listen = ListenOnLoopback(m_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

RelayConnections::~RelayConnections()
{
    m_stop = true;
    // Shutting the listening socket down makes the blocked accept fail, which ends acceptLoop.
    shutdown(m_listen, SHUT_RDWR);
    m_acceptor.join();
    CloseSocket(m_listen);
    {
        std::lock_guard lock(m_mutex);
        // Shutdown rather than close wakes the threads' blocked recv and send, while the
        // descriptors stay valid until every thread is joined.
        for (const int fd : m_sockets)
            shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& thread : m_threads)
        thread.join();
    for (const int fd : m_sockets)
        CloseSocket(fd);
}

void RelayConnections::spawn(std::function<void()> pump)
{
    std::lock_guard lock(m_mutex);
    m_threads.emplace_back(std::move(pump));
}

void RelayConnections::acceptLoop()
{
    while (!m_stop) {
        const int client = accept(m_listen, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = ConnectToLoopback(m_target);
        if (server < 0) {
            CloseSocket(client);
            continue;
        }
        const int yes = 1;
        SetSocketOption(client, IPPROTO_TCP, TCP_NODELAY, yes);
        ++m_connections;
        {
            std::lock_guard lock(m_mutex);
            m_sockets.push_back(client);
            m_sockets.push_back(server);
        }
        m_serve(client, server);
    }
}

} // namespace trimelon::testing
