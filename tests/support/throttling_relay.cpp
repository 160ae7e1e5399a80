/*
 * Relays each loopback connection to the target port through two threads, one per direction, that
 * pace what they pass to the given byte rate. An accept thread connects every client to the target
 * and closes clients the target refuses. It records both sockets and both pump threads under
 * m_mutex. The destructor stops the accept thread by shutting the listener down, then shuts every
 * relayed socket so that blocked receives return, joins the pumps and closes the sockets.
 */
#include "tests/support/throttling_relay.h"

#include "tests/support/sockets.h"

#include "tests/support/loopback_socket.h"

#include <chrono>
#include <stdexcept>

namespace trimelon::testing {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

ThrottlingRelay::ThrottlingRelay(int targetPort, double bytesPerSecond)
    : m_target(targetPort), m_rate(bytesPerSecond)
{
    // ListenOnLoopback fills m_port; the accept thread starts only once the listener exists.
    m_listen = ListenOnLoopback(m_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

ThrottlingRelay::~ThrottlingRelay()
{
    m_stop = true;
    // Shutting the listener down makes the blocked accept fail, so acceptLoop returns and can be
    // joined.
    shutdown(m_listen, SHUT_RDWR);
    m_acceptor.join();
    CloseSocket(m_listen);
    {
        std::lock_guard lock(m_mutex);
        // Shutting the relayed sockets makes each pump's blocked recv return, so its thread ends.
        // The descriptors stay open until after the joins.
        for (const int fd : m_sockets)
            shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& thread : m_threads)
        thread.join();
    for (const int fd : m_sockets)
        CloseSocket(fd);
}

void ThrottlingRelay::acceptLoop()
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
        SetSocketOption(client, IPPROTO_TCP, TCP_NODELAY, 1);
        // small socket buffers, so the pace is set here and not by what the kernel holds
        SetSocketOption(client, SOL_SOCKET, SO_SNDBUF, 64 * 1024);
        // Both sockets and both pumps are recorded under the lock, so the destructor sees them
        // together.
        std::lock_guard lock(m_mutex);
        m_sockets.push_back(client);
        m_sockets.push_back(server);
        m_threads.emplace_back([this, client, server] { pump(client, server, false); });
        m_threads.emplace_back([this, client, server] { pump(server, client, true); });
    }
}

void ThrottlingRelay::pump(int from, int to, bool towardsClient)
{
    // Chunks of 1/100 s of the rate: each goes at once, the next not before the link
    // would have carried it.
    std::vector<char> chunk(std::max<std::size_t>(1024, static_cast<std::size_t>(m_rate / 100)));
    Clock::time_point free = Clock::now();
    while (!m_stop) {
        const ssize_t got = recv(from, chunk.data(), chunk.size(), 0);
        if (got <= 0)
            break;
        const auto now = Clock::now();
        // After an idle stretch the schedule starts again from now, so saved-up time is not spent
        // on a burst.
        if (free < now)
            free = now;
        // At 10000 bytes a second the buffer is max(1024, 100) = 1024 bytes. A full chunk moves
        // free on by 0.1024 s, and the thread sleeps until then before it reads more.
        free += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(got / m_rate));
        std::size_t sent = 0;
        while (sent < static_cast<std::size_t>(got)) {
            const ssize_t n = send(to, chunk.data() + sent, static_cast<std::size_t>(got) - sent,
                                   MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        if (towardsClient)
            m_bytesToClient += got;
        std::this_thread::sleep_until(free);
    }
    // Only the writing side is shut, so the peer sees end of stream while the pump of the other
    // direction goes on.
    shutdown(to, SHUT_WR);
}

} // namespace trimelon::testing
