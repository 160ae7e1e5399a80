#pragma once
// The connections beside a client's own on which reads of one session run at
// once (a report's queries of forty organisations): at most MaxConcurrentReads,
// each opened on first need and kept alive for the next read, each used by one
// exchange at a time. Thread-safe.
//
// A server that refuses requests of one session that come at once (a 403 on a
// signature while others are in flight) puts the lanes out of use for that
// session: after FallBack() every read goes one at a time on the client's own
// connection, until Reset() for a new session.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "server_link/http_client.h"

// Reads of one session that run at once: enough that forty organisations take
// seven round trips instead of forty, few enough to leave the server's threads
// to the other clients.
inline constexpr int MaxConcurrentReads = 6;

class ReadLanes {
public:
    using Connect = std::function<std::unique_ptr<HttpTransport>()>;

    // Lanes opened by `connect`; when it is empty or gives null, there are none.
    explicit ReadLanes(Connect connect);
    ReadLanes(const ReadLanes&) = delete;
    ReadLanes& operator=(const ReadLanes&) = delete;

    // One lane, held for one exchange and given back when the lease goes.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        ~Lease() { Release(); }
        explicit operator bool() const { return m_transport != nullptr; }
        HttpTransport& operator*() const { return *m_transport; }
        HttpTransport* operator->() const { return m_transport.get(); }
        // Gives the lane back now.
        void Release();

    private:
        friend class ReadLanes;
        Lease(ReadLanes* lanes, std::unique_ptr<HttpTransport> transport);
        ReadLanes* m_lanes = nullptr;
        std::unique_ptr<HttpTransport> m_transport;
    };

    // A lane for one read, waiting while every lane is held; an empty lease when
    // reads go one at a time.
    Lease Take();
    // How many reads may run at once now: MaxConcurrentReads, or 1 when there are
    // no lanes or the session fell back.
    int Width();
    // From now on reads go one at a time, on the client's own connection.
    void FallBack();
    // Reads may run at once again (a new session).
    void Reset();
    bool OneAtATime() const;
    // Waits until no lane is held.
    void WaitIdle();

    // Whether lane exchanges ran beside an exchange on the client's own connection:
    // RanSince(Watch()) taken around it.
    struct Mark {
        std::uint64_t taken = 0;
        int held = 0;
    };
    Mark Watch() const;
    bool RanSince(const Mark& mark) const;

private:
    bool CanOpenLocked();
    void GiveBack(std::unique_ptr<HttpTransport> transport);

    Connect m_connect;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<HttpTransport>> m_idle;
    int m_opened = 0;          // lanes that exist, idle or held
    int m_held = 0;            // lanes in an exchange now
    std::uint64_t m_taken = 0; // leases handed out so far
    bool m_oneAtATime = false;
};
