#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace trimelon::testing {

// A loopback relay between the client and the development server (127.0.0.1,
// ephemeral port) that can stop answering: the server that hangs, or the one that
// sends a trickle, without closing the connection.
//
// Until a fault is set every byte is passed on both ways. setFault(fault, passed)
// lets `passed` more requests through; from the next request on (on any
// connection, kept-alive ones included) the relay swallows what the client sends
// and either sends nothing at all (Stall) or an answer head that promises a large
// body, followed by two bytes of it a second (Trickle). A faulty connection stays
// faulty until the client closes it; one that the server closes, or that finds no
// server to pass to, is closed towards the client too. The destructor closes every connection.
class StallingRelay {
public:
    enum class Fault { None, Stall, Trickle };

    explicit StallingRelay(int targetPort);
    ~StallingRelay();

    StallingRelay(const StallingRelay&) = delete;
    StallingRelay& operator=(const StallingRelay&) = delete;

    int port() const { return m_port; }
    std::string portText() const { return std::to_string(m_port); }

    void setFault(Fault fault, int passed = 0);
    // Connections made from now on go to this port (a server started anew).
    void setTarget(int targetPort) { m_target = targetPort; }
    // Requests seen so far, passed or not.
    int requests() const { return m_requests; }
    // Bytes passed from the server to the client so far.
    long long bytesToClient() const { return m_bytesToClient; }

private:
    void run();

    std::atomic<int> m_target{0};
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::atomic<long long> m_bytesToClient{0};
    std::mutex m_mutex;
    Fault m_fault = Fault::None;
    int m_faultFrom = 0; // index of the first faulty request
    std::thread m_thread;
};

} // namespace trimelon::testing
