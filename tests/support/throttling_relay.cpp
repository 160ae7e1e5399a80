#include "tests/support/throttling_relay.h"

#include "tests/support/sockets.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace trimelon::testing {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

ThrottlingRelay::ThrottlingRelay(int targetPort, double bytesPerSecond)
    : m_rate(bytesPerSecond), m_relay(targetPort, [this](int client, int server) {
          // small socket buffers, so the pace is set here and not by what the kernel holds
          const int buffer = 64 * 1024;
          SetSocketOption(client, SOL_SOCKET, SO_SNDBUF, buffer);
          m_relay.spawn([this, client, server] { pump(client, server, false); });
          m_relay.spawn([this, client, server] { pump(server, client, true); });
      })
{
}

void ThrottlingRelay::pump(int from, int to, bool towardsClient)
{
    // Chunks of 1/100 s of the rate: each goes at once, the next not before the link
    // would have carried it.
    std::vector<char> chunk(std::max<std::size_t>(1024, static_cast<std::size_t>(m_rate / 100)));
    Clock::time_point free = Clock::now();
    while (!m_relay.stopping()) {
        const ssize_t got = recv(from, chunk.data(), chunk.size(), 0);
        if (got <= 0)
            break;
        const auto now = Clock::now();
        if (free < now)
            free = now;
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
    shutdown(to, SHUT_WR);
}

} // namespace trimelon::testing
