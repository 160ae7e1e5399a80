#pragma once

#include <atomic>
#include <mutex>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace trimelon::testing {

// A loopback relay in front of the development server (127.0.0.1, ephemeral port)
// that reads every request whole and, for the requests a fault is set for, answers
// in the server's stead or breaks the exchange at a chosen point. It counts every
// request that reaches it by method and path (the query, which carries the
// signature, left off), so a test sees how often a write went out.
//
// A fault holds for the requests of one method whose path matches a pattern
// (ECMAScript, searched in the path), until it is cleared; the latest matching
// fault wins. Each connection of the client has its own connection to
// the server. The destructor closes every connection.
class FaultRelay {
public:
    enum class Fault {
        None,               // passed on both ways
        Answer400,          // answered 400 with the framework's error object; not passed on
        Answer403,          // the same with 403 (a refused write)
        Answer500,          // the same with 500
        Html,               // answered 200 with an HTML page; not passed on
        CloseBeforeForward, // the connection closed at once; the server never sees the request
        CloseAfterForward,  // passed on; the server's answer dropped, the connection closed
        Stall,              // not passed on; nothing sent, the connection held open
    };

    // Relays to the server at targetHost:targetPort (a name or an address).
    explicit FaultRelay(int targetPort, std::string targetHost = "127.0.0.1");
    ~FaultRelay();

    FaultRelay(const FaultRelay&) = delete;
    FaultRelay& operator=(const FaultRelay&) = delete;

    int port() const { return m_port; }
    std::string portText() const { return std::to_string(m_port); }

    // Requests of `method` whose path matches `pathPattern` meet `fault` from now on;
    // with a `bodyPattern`, only those whose body matches it too (a query's SQL);
    // the first `passFirst` of them still pass.
    void setFault(const std::string& method, const std::string& pathPattern, Fault fault,
                  const std::string& bodyPattern = {}, int passFirst = 0);
    void clearFaults();
    // How many requests of `method` whose path matches `pathPattern` reached the relay.
    int count(const std::string& method, const std::string& pathPattern) const;
    // Every request seen so far, "METHOD path" each, in order.
    std::vector<std::string> requests() const;

private:
    struct Rule {
        std::string method;
        std::regex path;
        Fault fault;
        bool anyBody = true;
        std::regex body;
        int pass = 0; // matching requests still to pass
    };
    void acceptLoop();
    void serve(int client);
    Fault faultFor(const std::string& method, const std::string& path, const std::string& body);

    int m_target = 0;
    std::string m_targetHost;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Rule> m_rules;
    std::vector<std::string> m_seen;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};

} // namespace trimelon::testing
