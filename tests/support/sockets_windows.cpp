#include "tests/support/sockets.h"

#include "tests/support/loopback_socket.h"

namespace trimelon::testing {
namespace {

// Winsock wants starting once per program before its first socket.
struct SocketsStarted {
    SocketsStarted()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};
const SocketsStarted socketsStarted;

} // namespace

void CloseSocket(int fd) { ::closesocket(static_cast<SOCKET>(fd)); }

int PollSockets(pollfd* fds, std::size_t count, int timeoutMs)
{
    return ::WSAPoll(fds, static_cast<ULONG>(count), timeoutMs);
}

int SetSocketOption(int fd, int level, int name, int value)
{
    return ::setsockopt(static_cast<SOCKET>(fd), level, name, reinterpret_cast<const char*>(&value),
                        sizeof value);
}

// Windows has no socketpair: a loopback connection made and accepted at once.
bool MakeWakePair(int fds[2])
{
    int port = 0;
    int listener = -1;
    try {
        listener = ListenOnLoopback(port);
    } catch (...) {
        return false;
    }
    fds[1] = ConnectToLoopback(port);
    fds[0] = fds[1] < 0 ? -1 : static_cast<int>(::accept(static_cast<SOCKET>(listener), nullptr, nullptr));
    CloseSocket(listener);
    if (fds[0] >= 0)
        return true;
    if (fds[1] >= 0)
        CloseSocket(fds[1]);
    return false;
}

} // namespace trimelon::testing
