#pragma once
// A request to stop a long piece of work, made from any thread.
//
// While a CancelScope of a token is alive on a thread, every exchange that
// thread makes with the server ends as soon as the token is cancelled, also in
// the middle of an answer that trickles or stalls: the exchange fails with no
// answer ("запрос отменён"). Exchanges of other threads (the keep-alive's) go on
// as they are.

#include <atomic>

class CancelToken {
public:
    void Cancel() { m_cancelled.store(true, std::memory_order_release); }
    bool Cancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // For a token used again: no longer cancelled.
    void Reset() { m_cancelled.store(false, std::memory_order_release); }

private:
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
