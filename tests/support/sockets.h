#pragma once
// What the tests' socket code takes from the system, the same on Linux and on
// Windows: the headers, poll, closing, and a wake pair a thread can wait on beside
// its sockets. A socket is an int on both (Winsock's handles fit one).

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0 // Windows sends no signal for a closed peer anyway
#endif
#define SOCK_CLOEXEC 0 // the Windows tests start no program that could inherit one
#ifndef SHUT_WR
#define SHUT_WR SD_SEND
#define SHUT_RDWR SD_BOTH
#endif
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstddef>

namespace trimelon::testing {

// Closes a socket.
void CloseSocket(int fd);

// A poll entry waiting for input on `fd`.
inline pollfd WatchForInput(int fd)
{
    pollfd entry{};
    entry.fd = fd;
    entry.events = POLLIN;
    return entry;
}

// poll(2) over sockets (WSAPoll on Windows).
int PollSockets(pollfd* fds, std::size_t count, int timeoutMs);

// setsockopt for an int option.
int SetSocketOption(int fd, int level, int name, int value);

// Two connected stream sockets: sending a byte into [1] makes [0] readable. False
// when none can be made.
bool MakeWakePair(int fds[2]);

// True when the peer has closed its side and nothing is left to read; never waits.
inline bool PeerHasClosed(int fd)
{
    pollfd p = WatchForInput(fd);
    char byte;
    return PollSockets(&p, 1, 0) > 0 && ::recv(fd, &byte, 1, MSG_PEEK) == 0;
}

} // namespace trimelon::testing
