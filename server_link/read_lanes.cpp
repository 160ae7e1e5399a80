/*
 * Pools extra HTTP transports for reader threads under one mutex. Take hands out an idle
 * transport, or opens a new one while fewer than MaxConcurrentReads exist, and blocks on m_changed
 * when all are held. A Lease returns its transport through GiveBack, which wakes waiters; FallBack
 * wakes them too, so they leave with empty leases. m_taken and m_held let a caller tell whether
 * any lane exchange overlapped a span of time.
 */
#include "server_link/read_lanes.h"

#include <utility>

ReadLanes::ReadLanes(Connect connect) : m_connect(std::move(connect)) { }

ReadLanes::Lease::Lease(ReadLanes* lanes, std::unique_ptr<HttpTransport> transport)
    : m_lanes(lanes), m_transport(std::move(transport))
{
}

// The moved-from lease is left with a null m_lanes, so its destructor gives nothing back.
ReadLanes::Lease::Lease(Lease&& other) noexcept
    : m_lanes(std::exchange(other.m_lanes, nullptr)), m_transport(std::move(other.m_transport))
{
}

ReadLanes::Lease& ReadLanes::Lease::operator=(Lease&& other) noexcept
{
    if (this != &other) {
        Release();
        m_lanes = std::exchange(other.m_lanes, nullptr);
        m_transport = std::move(other.m_transport);
    }
    return *this;
}

void ReadLanes::Lease::Release()
{
    // A lease whose transport was already moved out gives back nothing, and clearing both members
    // makes a second Release do nothing.
    if (m_lanes && m_transport)
        m_lanes->GiveBack(std::move(m_transport));
    m_lanes = nullptr;
    m_transport.reset();
}

// The first lane is opened when the lanes are first asked for: a transport that
// can make none leaves the reads one at a time for good.
bool ReadLanes::CanOpenLocked()
{
    if (!m_connect)
        return false;
    if (m_opened == 0 && m_idle.empty()) {
        std::unique_ptr<HttpTransport> first = m_connect();
        if (!first) {
            // Clearing m_connect makes every later CanOpenLocked return false without trying to
            // connect again.
            m_connect = nullptr;
            return false;
        }
        m_idle.push_back(std::move(first));
        m_opened = 1;
    }
    return true;
}

ReadLanes::Lease ReadLanes::Take()
{
    std::unique_lock lock(m_mutex);
    std::unique_ptr<HttpTransport> lane;
    for (;;) {
        // Checked again after every wake-up, so a FallBack during a wait ends it with an empty
        // lease.
        if (m_oneAtATime || !CanOpenLocked())
            return {};
        if (!m_idle.empty()) {
            lane = std::move(m_idle.back());
            m_idle.pop_back();
            break;
        }
        if (m_opened < MaxConcurrentReads) {
            lane = m_connect();
            // A failed open leaves m_opened unchanged, and the caller gets the same empty lease as
            // in one-at-a-time mode.
            if (!lane)
                return {};
            ++m_opened;
            break;
        }
        // Woken by GiveBack or FallBack; the loop checks again, because another thread may already
        // have taken the freed lane.
        m_changed.wait(lock);
    }
    ++m_held;
    ++m_taken;
    return Lease(this, std::move(lane));
}

void ReadLanes::GiveBack(std::unique_ptr<HttpTransport> transport)
{
    {
        std::lock_guard guard(m_mutex);
        m_idle.push_back(std::move(transport));
        --m_held;
    }
    m_changed.notify_all();
}

int ReadLanes::Width()
{
    std::lock_guard guard(m_mutex);
    return !m_oneAtATime && CanOpenLocked() ? MaxConcurrentReads : 1;
}

void ReadLanes::FallBack()
{
    {
        std::lock_guard guard(m_mutex);
        m_oneAtATime = true;
    }
    m_changed.notify_all();
}

void ReadLanes::Reset()
{
    std::lock_guard guard(m_mutex);
    m_oneAtATime = false;
}

bool ReadLanes::OneAtATime() const
{
    std::lock_guard guard(m_mutex);
    return m_oneAtATime;
}

void ReadLanes::WaitIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_held == 0; });
}

ReadLanes::Mark ReadLanes::Watch() const
{
    std::lock_guard guard(m_mutex);
    return {m_taken, m_held};
}

bool ReadLanes::RanSince(const Mark& mark) const
{
    std::lock_guard guard(m_mutex);
    // A lease held when Watch ran, or any lease taken since, counts: Watch gives {5, 0}, one lane
    // taken meanwhile makes m_taken 6, so the result is true.
    return mark.held > 0 || m_taken != mark.taken;
}
