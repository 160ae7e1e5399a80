#pragma once
// The framework's default authentication as a server sees it: the server nonce,
// the login proof, the session keys and the signed-URI check.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace devserver {

// Lower-case hex SHA-256 of a text.
std::string Sha256Hex(std::string_view text);
// zlib CRC-32 continued from `seed` (0 to start).
std::uint32_t Crc32(std::uint32_t seed, std::string_view text);
// The stored password hash: SHA-256 hex of "vexo" followed by the password.
std::string PasswordHash(std::string_view password);
// The login proof a client sends: SHA-256 hex of root, server nonce, client
// nonce, logon name and password hash, joined without separators.
std::string LoginProof(std::string_view root, std::string_view serverNonce, std::string_view clientNonce,
                       std::string_view logonName, std::string_view passwordHash);

struct Session {
    std::uint32_t id = 0;
    std::string result;           // "<id>+<key>", as sent at login
    std::uint32_t privateKey = 0; // CRC-32 of result and the password hash
    std::int64_t userId = 0;
    std::string logonName;
    std::int64_t groupId = 0;
    double timeoutMinutes = 60; // fractions allowed (short timeouts in tests)
    bool sqlRight = false;
    std::uint32_t lastTick = 0;
    std::chrono::steady_clock::time_point deadline;
};

// Outcome of a signature check.
struct SignedRequest {
    bool valid = false;
    Session session; // a copy, valid when `valid`
};

class Sessions {
public:
    using Clock = std::chrono::steady_clock;

    Sessions();

    // The server nonce of the current five-minute window (64 hex digits).
    std::string CurrentNonce() const;
    // True when `proof` matches the current or the previous window's nonce.
    bool CheckProof(std::string_view proof, std::string_view root, std::string_view clientNonce,
                    std::string_view logonName, std::string_view passwordHash) const;

    // Opens a session; returns it with its result text and key filled.
    Session Open(std::int64_t userId, std::string logonName, std::int64_t groupId, double timeoutMinutes,
                 bool sqlRight, std::string_view passwordHash);

    // Checks the session_signature of a URL (without its leading "/"); on success
    // refreshes the session's deadline and returns it.
    SignedRequest Check(std::string_view url);

    // Removes a session; false when it is not open.
    bool Close(std::uint32_t id);

    std::size_t Count();

private:
    std::string NonceFor(std::int64_t window) const;

    std::string m_seed;
    mutable std::mutex m_mutex;
    std::map<std::uint32_t, Session> m_sessions;
    std::uint32_t m_nextId;
    std::mt19937_64 m_random;
};

} // namespace devserver
