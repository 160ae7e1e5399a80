/*
 * Finds a loopback TCP port number with no socket bound to it, so tests can point a client at a
 * port where connections are refused.
 */
#include "tests/support/closed_port.h"

#include "tests/support/sockets.h"

#include <stdexcept>

namespace trimelon::testing {

int ClosedLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("no socket for a closed port");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the system choose a free port, which getsockname then reads back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    CloseSocket(fd); // nobody listens there any more
    if (!bound)
        throw std::runtime_error("no free loopback port");
    // sin_port is in network byte order and is turned into a host-order number here.
    return ntohs(address.sin_port);
}

} // namespace trimelon::testing
