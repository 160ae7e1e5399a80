/*
 * Implements the server side of the framework's login and URL signing. A server nonce is derived
 * from a random per-process seed and the current five-minute window, and a login proof is accepted
 * against that window or the one before. Open stores a session under the mutex, with a private key
 * that is the CRC-32 of its result text continued over the password hash. Check later recomputes
 * each URL's signature from that key, enforces a lower bound on the tick and pushes the session's
 * deadline forward. Expired sessions are removed when Open runs or when Check meets one.
 */
#include "devserver/sessions.h"

#include "records/ascii_text.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

namespace devserver {
namespace {

// Each byte becomes two lower-case digits, high nibble first, so 0xA5 gives "a5".
std::string Hex(const unsigned char* data, std::size_t size)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += Digits[data[i] >> 4];
        out += Digits[data[i] & 15];
    }
    return out;
}

// Reads exactly the first eight characters as a big-endian 32-bit hex number in either letter
// case. Anything after them is ignored, while a shorter view or a non-hex character gives nullopt.
// Example: "0000001f" gives 31.
std::optional<std::uint32_t> ParseHex8(std::string_view s)
{
    if (s.size() < 8)
        return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

// Server nonces change every 300 seconds. Because CheckProof also accepts the previous window, a
// fetched nonce stays usable until the end of the following window.
constexpr std::int64_t NonceWindowSeconds = 300;
// How far, in ticks, a signed request's tick may lie below the highest tick seen for its session.
constexpr std::uint32_t TickTolerance = 20;

} // namespace

std::string Sha256Hex(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest writes the digest length into size, 32 for SHA-256, so Hex yields 64 characters.
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    return Hex(digest, size);
}

// Passing an earlier result as seed continues the checksum, so Crc32(Crc32(0, a), b) equals the
// CRC-32 of a followed by b. Open and Check rely on this.
std::uint32_t Crc32(std::uint32_t seed, std::string_view text)
{
    return static_cast<std::uint32_t>(
        crc32(seed, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

std::string PasswordHash(std::string_view password) { return Sha256Hex("vexo" + std::string(password)); }

std::string LoginProof(std::string_view root, std::string_view serverNonce, std::string_view clientNonce,
                       std::string_view logonName, std::string_view passwordHash)
{
    std::string text(root);
    text += serverNonce;
    text += clientNonce;
    text += logonName;
    text += passwordHash;
    return Sha256Hex(text);
}

Sessions::Sessions()
{
    unsigned char seed[32];
    if (RAND_bytes(seed, sizeof seed) != 1)
        std::random_device{}();
    m_seed.assign(reinterpret_cast<const char*>(seed), sizeof seed);
    std::random_device rd;
    // The 64-bit generator is seeded from two 32-bit random_device draws. It chooses the first
    // session ID and fills key bytes when RAND_bytes fails.
    m_random.seed((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    // Session IDs start somewhere random above the reserved 0 and 1.
    m_nextId = 2 + static_cast<std::uint32_t>(m_random() % 1000000);
}

namespace {
Sessions::Clock::time_point Now() { return Sessions::Clock::now(); }
Sessions::Clock::duration Minutes(double minutes)
{
    return std::chrono::duration_cast<Sessions::Clock::duration>(
        std::chrono::duration<double, std::ratio<60>>(minutes));
}
} // namespace

std::string Sessions::NonceFor(std::int64_t window) const
{
    // The nonce is deterministic for a given seed and window, so none needs storing: the same
    // window number always rebuilds the same nonce.
    return Sha256Hex(m_seed + std::to_string(window));
}

std::string Sessions::CurrentNonce() const
{
    const auto unix = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    // Integer division numbers the window: at Unix time 1000 the window is 1000 / 300 = 3.
    return NonceFor(unix / NonceWindowSeconds);
}

bool Sessions::CheckProof(std::string_view proof, std::string_view root, std::string_view clientNonce,
                          std::string_view logonName, std::string_view passwordHash) const
{
    // An empty password hash is refused before any hashing is done.
    if (passwordHash.empty())
        return false;
    const auto unix = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    const std::int64_t window = unix / NonceWindowSeconds;
    // Trying the previous window as well lets a login whose nonce was fetched just before a window
    // boundary still succeed.
    for (const std::int64_t w : {window, window - 1})
        if (SameTextAscii(proof, LoginProof(root, NonceFor(w), clientNonce, logonName, passwordHash)))
            return true;
    return false;
}

Session Sessions::Open(std::int64_t userId, std::string logonName, std::int64_t groupId,
                       double timeoutMinutes, bool sqlRight, std::string_view passwordHash)
{
    std::lock_guard lock(m_mutex);
    // Forget the sessions that have expired without a further request.
    const auto now = Now();
    // Sweeping here keeps the map from filling with sessions that were never closed; Check removes
    // an expired session only when a request names it.
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = now > it->second.deadline ? m_sessions.erase(it) : std::next(it);
    Session s;
    // IDs grow by one. When the counter wraps past 0xFFFFFFFF, 0 and 1 are skipped, and IDs still
    // held by open sessions are stepped over.
    do {
        s.id = m_nextId++;
        if (m_nextId < 2)
            m_nextId = 2;
    } while (m_sessions.count(s.id) != 0);
    unsigned char key[16];
    if (RAND_bytes(key, sizeof key) != 1)
        for (auto& k : key)
            k = static_cast<unsigned char>(m_random());
    // The result text is the decimal ID, a plus sign and 32 hex digits of random key. The private
    // key is the CRC-32 of this text continued over the password hash, so it can be rebuilt by
    // anyone who holds both.
    s.result = std::to_string(s.id) + "+" + Hex(key, sizeof key);
    s.privateKey = Crc32(Crc32(0, s.result), passwordHash);
    s.userId = userId;
    s.logonName = std::move(logonName);
    s.groupId = groupId;
    // A zero or negative timeout falls back to 60 minutes.
    s.timeoutMinutes = timeoutMinutes > 0 ? timeoutMinutes : 60;
    s.sqlRight = sqlRight;
    s.deadline = Now() + Minutes(s.timeoutMinutes);
    // The map keeps its own copy of the session. Later changes to the map entry (tick, deadline)
    // do not reach the Session returned here.
    m_sessions[s.id] = s;
    return s;
}

SignedRequest Sessions::Check(std::string_view url)
{
    SignedRequest out;
    const std::size_t q = url.find('?');
    if (q == std::string_view::npos)
        return out;
    constexpr std::string_view Name = "session_signature=";
    std::size_t at;
    if (url.substr(q + 1, Name.size()) == Name) {
        at = q;
    } else {
        at = url.find("&session_signature=", q);
        if (at == std::string_view::npos)
            return out;
    }
    // covered stops before the '?' or '&' that opens the signature parameter. Example: in
    // "x?a=1&session_signature=…" covered is "x?a=1". hex is everything after the parameter name,
    // and its first 24 characters are read as three 8-digit fields: session ID, tick and
    // signature.
    const std::string_view covered = url.substr(0, at);
    const std::string_view hex = url.substr(at + 1 + Name.size());
    if (hex.size() < 24)
        return out;
    const auto id = ParseHex8(hex.substr(0, 8));
    const auto tick = ParseHex8(hex.substr(8, 8));
    const auto signature = ParseHex8(hex.substr(16, 8));
    if (!id || !tick || !signature)
        return out;

    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(*id);
    if (it == m_sessions.end())
        return out;
    Session& s = it->second;
    const auto now = Now();
    if (now > s.deadline) {
        m_sessions.erase(it);
        return out;
    }
    // With lastTick 100 the floor is 80, so tick 79 is refused and tick 80 passes. When lastTick
    // is below 20 the unsigned subtraction wraps, the cast to int32 makes it negative, and no
    // floor applies.
    const std::uint32_t floor = s.lastTick - TickTolerance;
    if (static_cast<std::int32_t>(floor) >= 0 && *tick < floor)
        return out;
    // The expected signature continues the CRC-32 from the private key over the tick's eight
    // characters as sent, then over the covered URL text. Because the tick text is hashed as it
    // arrived, its letter case matters.
    const std::uint32_t expected = Crc32(Crc32(s.privateKey, hex.substr(8, 8)), covered);
    if (expected != *signature)
        return out;
    // lastTick only rises, so an older tick that is still within the tolerance passes without
    // lowering the floor.
    if (*tick > s.lastTick)
        s.lastTick = *tick;
    // Each accepted request restarts the session's full timeout from now.
    s.deadline = now + Minutes(s.timeoutMinutes);
    out.valid = true;
    // Returns a copy holding the state after this request; the map entry can change afterwards
    // without affecting it.
    out.session = s;
    return out;
}

// Also false for a session already swept after expiry.
bool Sessions::Close(std::uint32_t id)
{
    std::lock_guard lock(m_mutex);
    return m_sessions.erase(id) != 0;
}

// The count includes expired sessions that have not been swept yet.
std::size_t Sessions::Count()
{
    std::lock_guard lock(m_mutex);
    return m_sessions.size();
}

} // namespace devserver
