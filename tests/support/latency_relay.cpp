/*
 * Delays the server-to-client direction of every relayed connection by a fixed time and passes the
 * other direction at once. RelayConnections accepts clients and connects them to the target, and
 * the serve callback starts two threads per connection: one copies requests, one holds answers.
 * Each thread shuts down the writing side of its destination when its source ends, so a close on
 * either side passes through the relay.
 */
#include "tests/support/latency_relay.h"

#include "tests/support/loopback_socket.h"
#include "tests/support/sockets.h"

#include <algorithm>
#include <deque>
#include <string>
#include <thread>
#include <utility>

namespace trimelon::testing {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

LatencyRelay::LatencyRelay(int targetPort, std::chrono::milliseconds answerDelay)
    : m_delay(answerDelay), m_relay(targetPort, [this](int client, int server) {
          const int yes = 1;
          // TCP_NODELAY on the server side as well, so small requests are not held back and gain
          // delay beyond the chosen one.
          SetSocketOption(server, IPPROTO_TCP, TCP_NODELAY, yes);
          m_relay.spawn([this, client, server] { passRequests(client, server); });
          m_relay.spawn([this, client, server] { holdAnswers(server, client); });
      })
{
}

void LatencyRelay::passRequests(int client, int server)
{
    char chunk[64 * 1024];
    while (!m_relay.stopping()) {
        const ssize_t got = recv(client, chunk, sizeof chunk, 0);
        if (got <= 0 || !SendAll(server, std::string_view(chunk, static_cast<std::size_t>(got))))
            break;
    }
    // Shutting down only the writing side lets the server see the end of the requests while its
    // answers still flow back.
    shutdown(server, SHUT_WR);
}

// Reads what the server sends as it comes, each piece stamped with its arrival,
// and sends every piece on once its delay has passed: a large answer takes the
// delay once, not once per piece.
void LatencyRelay::holdAnswers(int server, int client)
{
    std::deque<std::pair<Clock::time_point, std::string>> held;
    bool open = true;
    char chunk[64 * 1024];
    while (!m_relay.stopping() && (open || !held.empty())) {
        int waitMs = -1;
        if (!held.empty()) {
            // The wait is the time until the oldest held piece is due, rounded up so no piece goes
            // early: 12.3 ms left waits 13 ms. An overdue piece waits 0, and with nothing held the
            // poll waits without limit.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(held.front().first - Clock::now());
            waitMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        if (open) {
            pollfd ready{server, POLLIN, 0};
            if (PollSockets(&ready, 1, waitMs) > 0) {
                const ssize_t got = recv(server, chunk, sizeof chunk, 0);
                if (got <= 0)
                    open = false;
                else
                    held.emplace_back(Clock::now() + m_delay,
                                      std::string(chunk, static_cast<std::size_t>(got)));
            }
        } else if (waitMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        }
        while (!held.empty() && held.front().first <= Clock::now()) {
            if (!SendAll(client, held.front().second)) {
                // the client is gone: nothing more to pass
                open = false;
                held.clear();
                break;
            }
            held.pop_front();
        }
    }
    shutdown(client, SHUT_WR);
}

} // namespace trimelon::testing
