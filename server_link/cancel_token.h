#pragma once
// A request to stop a long piece of work, made from any thread.
//
// While a CancelScope of a token is alive on a thread, every exchange that
// thread makes with the server ends as soon as the token is cancelled, also in
// the middle of an answer that trickles or stalls: the exchange fails with no
// answer ("запрос отменён"). Exchanges of other threads (the keep-alive's) go on
// as they are.

#include <atomic>

//
// A token may hang under a parent: it is cancelled when it or its parent is, so
// one part of a work (a query among several running at once) can be stopped on
// its own, and the whole work stops every part.

class CancelToken {
public:
    // `parent` (may be null) must outlive the token.
    explicit CancelToken(const CancelToken* parent = nullptr) : m_parent(parent) { }
    void Cancel() { m_cancelled.store(true, std::memory_order_release); }
    bool Cancelled() const
    {
        return m_cancelled.load(std::memory_order_acquire) || (m_parent && m_parent->Cancelled());
    }
    // For a token used again: no longer cancelled by itself (a parent's cancel stays).
    void Reset() { m_cancelled.store(false, std::memory_order_release); }

private:
    const CancelToken* m_parent;
    std::atomic<bool> m_cancelled{false};
};

class CancelScope {
public:
    explicit CancelScope(const CancelToken& token);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const CancelToken* m_outer;
};

// The token of the calling thread's innermost CancelScope; null outside any.
const CancelToken* CurrentCancelToken();

// The cause an exchange that was cancelled gives.
inline constexpr const char* CancelledExchangeCause = "запрос отменён";
