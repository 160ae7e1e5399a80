#pragma once
// The framework's default authentication as the client performs it: password hash,
// login proof, session key and the signature carried by every URL of a session;
// plus the clock and the scheduler behind the signature and the keep-alive.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "records/date_time.h"

// Lower-case hexadecimal SHA-256 of the bytes.
std::string Sha256Hex(std::string_view data);
// SHA-256 hex of "vexo" followed by the password: the stored PasswordHashHexa.
std::string PasswordHashHexa(std::string_view password);
// The proof of the second login step.
std::string LoginProof(std::string_view root, std::string_view serverNonce, std::string_view clientNonce,
                       std::string_view logonName, std::string_view passwordHashHexa);
// 64 lower-case hex digits of 32 random bytes.
std::string NewClientNonce();

// zlib CRC-32 continued from `seed` (a previous CRC result, 0 to start).
std::uint32_t Crc32(std::uint32_t seed, std::string_view data);
// The session's private key: CRC-32 of the login's result text then the hash.
std::uint32_t SessionPrivateKey(std::string_view resultText, std::string_view passwordHashHexa);
// The session id: the leading decimal digits of the result text (0 when none).
std::uint32_t SessionIdFromResult(std::string_view resultText);
// `url` (no leading "/") with "?session_signature=" or "&session_signature="
// followed by the session id, the tick and the digest, 8 lower-case hex digits each.
std::string SignUrl(std::string_view url, std::uint32_t sessionId, std::uint32_t privateKey,
                    std::uint32_t tick);
// The session a client signs its URLs for: its id, its private key and the last
// tick sent. Safe to use from several threads at once: each signature takes its
// tick under the lock, so the ticks sent never go backwards, whatever thread signs.
// The server takes a tick up to 20 below the highest it has seen, so requests that
// overtake each other on the way still pass.
class SessionSigner {
public:
    void Open(std::uint32_t sessionId, std::uint32_t privateKey);
    void Close();
    // The open session's id; 0 when none.
    std::uint32_t Id() const;
    // Signs `url` (no leading "/") with the tick of `tickMs` (monotonic
    // milliseconds), or the last tick sent when that is later; false and `url` as
    // it was without a session.
    bool Sign(std::string& url, std::uint64_t tickMs);

private:
    mutable std::mutex m_mutex;
    std::uint32_t m_sessionId = 0;
    std::uint32_t m_privateKey = 0;
    std::uint32_t m_lastTick = 0;
};

// Query value encoding: A-Z a-z 0-9 - _ . kept, blank as "+", others "%XX".
std::string UrlEncode(std::string_view value);

// Keep-alive interval: timeout minutes x 30 seconds, at most 1,500 s; a timeout of
// 0 or less counts as 60 minutes.
std::chrono::seconds KeepAlivePeriod(int timeoutMinutes);

// Time sources of the client.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds (signature ticks are this value shifted right by 8).
    virtual std::uint64_t TickMs() = 0;
    // The current UTC date-time as a day count.
    virtual TDateTime NowUtc() = 0;
};

class SystemClock final : public Clock {
public:
    std::uint64_t TickMs() override;
    TDateTime NowUtc() override;
};

// Runs one periodic task (the keep-alive) until stopped.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Replaces any running task; the first run comes one period after the start.
    virtual void Start(std::chrono::milliseconds period, std::function<void()> task) = 0;
    // Stops the task and waits for a run in progress to end. Safe to call when idle.
    virtual void Stop() = 0;
};

// A scheduler with one background thread.
class ThreadScheduler final : public Scheduler {
public:
    ThreadScheduler();
    ~ThreadScheduler() override;
    void Start(std::chrono::milliseconds period, std::function<void()> task) override;
    void Stop() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
