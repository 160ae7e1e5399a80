/*
 * Linux forms of the test socket helpers: plain close, poll and setsockopt calls, and a connected
 * AF_UNIX stream pair, closed on exec, that can wake a poll loop.
 */
#include "tests/support/sockets.h"

namespace trimelon::testing {

void CloseSocket(int fd) { ::close(fd); }

int PollSockets(pollfd* fds, std::size_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }

int SetSocketOption(int fd, int level, int name, int value)
{
    return ::setsockopt(fd, level, name, &value, sizeof value);
}

bool MakeWakePair(int fds[2]) { return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0; }

} // namespace trimelon::testing
