/*
 * Runs one poll loop on its own thread that accepts loopback clients, connects each to the target
 * port and copies bytes both ways until a fault is armed. setFault records under m_mutex the
 * request index from which faults start. The loop counts request lines in what clients send; when
 * a chunk reaches that index, it marks its connection faulty, stops forwarding its bytes and stops
 * reading its server. Trickle connections then get a response head and one space every half
 * second. The destructor stops the loop through the wake pair and joins the thread before it
 * closes the listener.
 */
#include "tests/support/stalling_relay.h"

#include "tests/support/sockets.h"

#include "tests/support/loopback_socket.h"

#include <chrono>
#include <list>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace trimelon::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The end of an HTTP/1.1 request line; each occurrence in the client's bytes counts as one
// request.
constexpr std::string_view RequestLineEnd = " HTTP/1.1\r\n";
constexpr std::string_view TrickleHead =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=UTF-8\r\n"
    "Content-Length: 1000000\r\n\r\n";
constexpr auto TrickleStep = std::chrono::milliseconds(500); // one byte: two a second

// One relayed connection. A descriptor of -1 means closed, and a link whose client is -1 is
// dropped at the end of the loop round.
struct Link {
    int client = -1;
    int server = -1;
    StallingRelay::Fault fault = StallingRelay::Fault::None;
    std::string tail; // the last bytes from the client, for a request line cut in two
    bool headSent = false;
    // When the next trickle byte is due. It is set to now when the fault is taken, so the head
    // goes out in the same round.
    Clock::time_point nextByte{};
};

bool sendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a write to a peer that has gone return an error instead of raising
        // SIGPIPE. A zero or failed send ends with false; a partial one goes on with the rest.
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void closeLink(Link& link)
{
    if (link.client >= 0)
        CloseSocket(link.client);
    if (link.server >= 0)
        CloseSocket(link.server);
    link.client = link.server = -1;
}

// How many request lines end in `chunk`, given the bytes that came before it.
int countRequestLines(const std::string& tail, std::string_view chunk)
{
    // Only matches that end past the old tail are counted. With a 16-byte tail, a match at 10 ends
    // at 21 and counts; one at 5 ends at 16 and was counted with the previous chunk. A line end
    // cut across two chunks is found this way too.
    const std::string text = tail + std::string(chunk);
    int count = 0;
    for (std::size_t at = text.find(RequestLineEnd); at != std::string::npos;
         at = text.find(RequestLineEnd, at + 1)) {
        if (at + RequestLineEnd.size() > tail.size())
            ++count;
    }
    return count;
}

} // namespace

StallingRelay::StallingRelay(int targetPort) : m_target(targetPort)
{
    // ListenOnLoopback fills m_port with the port it listens on.
    m_listen = ListenOnLoopback(m_port);
    if (!MakeWakePair(m_wake)) {
        // A throwing constructor gets no destructor call, so the listener is closed here.
        CloseSocket(m_listen);
        throw std::runtime_error("the stalling relay has no wake pair");
    }
    // The thread starts last, once every member run() reads is set.
    m_thread = std::thread([this] { run(); });
}

StallingRelay::~StallingRelay()
{
    m_stop = true;
    const char byte = 0;
    // The wake byte makes the poll return at once instead of after its 100 ms timeout, so run()
    // sees m_stop and leaves.
    send(m_wake[1], &byte, 1, 0);
    m_thread.join();
    CloseSocket(m_listen);
    CloseSocket(m_wake[0]);
    CloseSocket(m_wake[1]);
}

void StallingRelay::setFault(Fault fault, int passed)
{
    std::lock_guard lock(m_mutex);
    m_fault = fault;
    // passed counts on from the requests seen so far. With 5 seen and passed 2, m_faultFrom is 7:
    // requests 5 and 6 go through, and the one with index 7 makes its connection faulty.
    m_faultFrom = m_requests + passed;
}

void StallingRelay::run()
{
    // A std::list keeps the Link pointers held in owners valid while accepted links are appended.
    std::list<Link> links;
    std::vector<char> buffer(64 * 1024);
    while (!m_stop) {
        // Rebuilt every round. Index 0 is the listener and 1 the wake end; then come each link's
        // client and, for a link that is not faulty and has a server, its server.
        std::vector<pollfd> fds{WatchForInput(m_listen), WatchForInput(m_wake[0])};
        std::vector<std::pair<Link*, bool>> owners; // per fd from index 2: link, from the client
        for (Link& link : links) {
            fds.push_back(WatchForInput(link.client));
            owners.emplace_back(&link, true);
            if (link.server >= 0 && link.fault == Fault::None) {
                fds.push_back(WatchForInput(link.server));
                owners.emplace_back(&link, false);
            }
        }
        // The 100 ms timeout wakes the loop even when nothing arrives, so trickle bytes leave on
        // time. Only revents is used, not the result.
        PollSockets(fds.data(), fds.size(), 100);
        if (m_stop)
            break;

        if (fds[0].revents & POLLIN) {
            const int client = accept(m_listen, nullptr, nullptr);
            if (client >= 0) {
                Link link;
                link.client = client;
                link.server = ConnectToLoopback(m_target);
                // No server to pass to: the client sees its connection closed at
                // once, as a proxy would show it, instead of a silent stall.
                if (link.server < 0)
                    CloseSocket(client);
                else
                    links.push_back(link);
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            Link& link = *owners[i - 2].first;
            // A link closed earlier in this round may still have a descriptor in fds, so it is
            // skipped.
            if (link.client < 0)
                continue;
            const ssize_t got = recv(fds[i].fd, buffer.data(), buffer.size(), 0);
            // End of stream or an error on either side closes both sides of the link.
            if (got <= 0) {
                closeLink(link);
                continue;
            }
            const std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
            if (!owners[i - 2].second) {
                // Counted as received, before the forwarding.
                m_bytesToClient += got;
                sendAll(link.client, chunk.data(), chunk.size());
                continue;
            }
            const int lines = countRequestLines(link.tail, chunk);
            // Keeps the last 16 bytes, or the whole chunk when it is shorter. That is enough to
            // hold a request-line end of 11 bytes cut in two.
            link.tail = std::string(chunk.substr(chunk.size() > 16 ? chunk.size() - 16 : 0));
            if (link.fault == Fault::None && lines > 0) {
                std::lock_guard lock(m_mutex);
                const int first = m_requests;
                m_requests += lines;
                // The chunk holds the request with index m_faultFrom when the count after it
                // passes that index. The whole chunk, earlier requests in it included, is then
                // swallowed.
                if (m_fault != Fault::None && first + lines > m_faultFrom) {
                    link.fault = m_fault;
                    link.nextByte = Clock::now();
                }
            } else if (lines > 0) {
                // A faulty link keeps counting its client's requests. It does so without the lock,
                // since m_requests is atomic.
                m_requests += lines;
            }
            if (link.fault == Fault::None && link.server >= 0 &&
                !sendAll(link.server, chunk.data(), chunk.size()))
                closeLink(link); // the server went away: so does the client's connection
        }
        const auto now = Clock::now();
        for (Link& link : links) {
            // Stall links send nothing. Trickle links get the head once, then one space per
            // TrickleStep.
            if (link.client < 0 || link.fault != Fault::Trickle || now < link.nextByte)
                continue;
            if (!link.headSent) {
                sendAll(link.client, TrickleHead.data(), TrickleHead.size());
                link.headSent = true;
            }
            sendAll(link.client, " ", 1);
            link.nextByte = now + TrickleStep;
        }
        // Closed links are removed only here, after this round's owners entries that point at them
        // are no longer used.
        links.remove_if([](const Link& link) { return link.client < 0; });
    }
    // Stopping closes every connection still open.
    for (Link& link : links)
        closeLink(link);
}

} // namespace trimelon::testing
