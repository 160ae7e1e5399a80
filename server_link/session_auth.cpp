/*
 * Supplies the parts of the server login and request signing: SHA-256 of the salted password and
 * of the login proof, a random client nonce, CRC-32 session keys and URL signatures, URL encoding
 * and the keep-alive period. SessionSigner keeps the open session's id and key under a mutex and
 * appends a signature to each URL it is given. SystemClock reads the steady clock and the wall
 * clock. ThreadScheduler runs a task once per period on its own thread until it is stopped.
 */
#include "server_link/session_auth.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

std::string ToHex(const unsigned char* data, std::size_t size)
{
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(HexDigits[data[i] >> 4]);
        out.push_back(HexDigits[data[i] & 15]);
    }
    return out;
}

std::string Hex8(std::uint32_t value)
{
    // Fixed width: digits are written from the last position back and unused leading positions
    // stay '0', e.g. 255 gives "000000ff".
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = HexDigits[value & 15];
        value >>= 4;
    }
    return out;
}

} // namespace

std::string Sha256Hex(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    return ToHex(digest, size);
}

std::string PasswordHashHexa(std::string_view password)
{
    // The fixed text goes in front of the password, and the result is the lowercase hex of the
    // SHA-256 of the whole text.
    std::string text = "vexo";
    text.append(password);
    return Sha256Hex(text);
}

std::string LoginProof(std::string_view root, std::string_view serverNonce, std::string_view clientNonce,
                       std::string_view logonName, std::string_view passwordHashHexa)
{
    std::string text;
    text.reserve(root.size() + serverNonce.size() + clientNonce.size() + logonName.size() +
                 passwordHashHexa.size());
    // The five parts are joined with nothing between them and in this order, so a change of order
    // changes the proof.
    text.append(root).append(serverNonce).append(clientNonce).append(logonName).append(passwordHashHexa);
    return Sha256Hex(text);
}

std::string NewClientNonce()
{
    unsigned char bytes[32];
    // When OpenSSL cannot supply random bytes, random_device fills them instead; either way the
    // nonce is 64 hex characters.
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::random_device device;
        for (auto& b : bytes)
            b = static_cast<unsigned char>(device());
    }
    return ToHex(bytes, sizeof bytes);
}

std::uint32_t Crc32(std::uint32_t seed, std::string_view data)
{
    uLong crc = seed;
    const auto* p = reinterpret_cast<const Bytef*>(data.data());
    std::size_t left = data.size();
    while (left > 0) {
        // zlib's crc32 takes an unsigned int length, so long data is fed in chunks of 2^30 bytes
        // and the running value is carried over.
        const uInt chunk = left > (1u << 30) ? (1u << 30) : static_cast<uInt>(left);
        crc = crc32(crc, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

std::uint32_t SessionPrivateKey(std::string_view resultText, std::string_view passwordHashHexa)
{
    return Crc32(Crc32(0, resultText), passwordHashHexa);
}

std::uint32_t SessionIdFromResult(std::string_view resultText)
{
    std::uint64_t id = 0;
    for (char c : resultText) {
        // Only the leading digits count, e.g. "1234+abc" gives 1234; text with no leading digit
        // gives 0, and so does a number above 4294967295.
        if (c < '0' || c > '9')
            break;
        id = id * 10 + static_cast<std::uint64_t>(c - '0');
        if (id > 0xFFFFFFFFull)
            return 0;
    }
    return static_cast<std::uint32_t>(id);
}

std::string SignUrl(std::string_view url, std::uint32_t sessionId, std::uint32_t privateKey,
                    std::uint32_t tick)
{
    const std::string tickHex = Hex8(tick);
    // The private key seeds a CRC over the tick's hex text, and that value seeds a CRC over the
    // URL as it was before the signature parameter.
    const std::uint32_t digest = Crc32(Crc32(privateKey, tickHex), url);
    std::string out;
    out.reserve(url.size() + 44);
    out.append(url);
    out.append(url.find('?') == std::string_view::npos ? "?session_signature=" : "&session_signature=");
    // Appends 24 hex characters: session id, tick and checksum; with the 19-character parameter
    // name that is 43, within the 44 reserved.
    out.append(Hex8(sessionId)).append(tickHex).append(Hex8(digest));
    return out;
}

void SessionSigner::Open(std::uint32_t sessionId, std::uint32_t privateKey)
{
    std::lock_guard guard(m_mutex);
    m_sessionId = sessionId;
    m_privateKey = privateKey;
}

void SessionSigner::Close()
{
    std::lock_guard guard(m_mutex);
    m_sessionId = 0;
    m_privateKey = 0;
}

std::uint32_t SessionSigner::Id() const
{
    std::lock_guard guard(m_mutex);
    return m_sessionId;
}

bool SessionSigner::Sign(std::string& url, std::uint64_t tickMs)
{
    std::lock_guard guard(m_mutex);
    if (m_sessionId == 0)
        return false;
    // never backwards, also across sessions
    m_lastTick = std::max(m_lastTick, static_cast<std::uint32_t>(tickMs >> 8));
    // The tick counts units of 256 ms, e.g. 5120 ms gives 20; Open and Close do not reset
    // m_lastTick.
    url = SignUrl(url, m_sessionId, m_privateKey, m_lastTick);
    return true;
}

std::string UrlEncode(std::string_view value)
{
    static constexpr char Upper[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(Upper[c >> 4]);
            out.push_back(Upper[c & 15]);
        }
    }
    return out;
}

std::chrono::seconds KeepAlivePeriod(int timeoutMinutes)
{
    // Gives half the session timeout, capped at 1500 s: 20 minutes gives 600 s, while 0 or less
    // counts as 60 minutes, which gives 1800 s, cut to 1500.
    const long long minutes = timeoutMinutes <= 0 ? 60 : timeoutMinutes;
    const long long seconds = minutes * 30;
    return std::chrono::seconds(seconds > 1500 ? 1500 : seconds);
}

std::uint64_t SystemClock::TickMs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

TDateTime SystemClock::NowUtc()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // Milliseconds since the Unix epoch become days with a fraction for the time of day, shifted
    // by 25569 days into the TDateTime day count.
    return 25569.0 + static_cast<double>(ms) / 86400000.0;
}

struct ThreadScheduler::Impl {
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    bool stop = false;
};

ThreadScheduler::ThreadScheduler() : m_impl(std::make_unique<Impl>()) { }

ThreadScheduler::~ThreadScheduler() { Stop(); }

void ThreadScheduler::Start(std::chrono::milliseconds period, std::function<void()> task)
{
    Stop();
    {
        std::lock_guard guard(m_impl->mutex);
        m_impl->stop = false;
    }
    Impl* impl = m_impl.get();
    m_impl->thread = std::thread([impl, period, task = std::move(task)] {
        std::unique_lock lock(impl->mutex);
        for (;;) {
            // With the predicate, wait_for returns true only once stop is set, so a spurious wake
            // does not run the task early and a Stop during the wait ends the loop.
            if (impl->wake.wait_for(lock, period, [impl] { return impl->stop; }))
                return;
            // The task runs without the mutex, so Stop can set the flag meanwhile; the next wait
            // sees the flag at once and returns.
            lock.unlock();
            try {
                task();
            } catch (...) {
                // the keep-alive only logs; nothing may escape the timer thread
            }
            lock.lock();
        }
    });
}

void ThreadScheduler::Stop()
{
    {
        std::lock_guard guard(m_impl->mutex);
        m_impl->stop = true;
    }
    m_impl->wake.notify_all();
    if (m_impl->thread.joinable()) {
        // A task that stops its own scheduler cannot join its own thread, so that thread is
        // detached and ends at its next wait, which finds stop set.
        if (m_impl->thread.get_id() == std::this_thread::get_id())
            m_impl->thread.detach();
        else
            m_impl->thread.join();
    }
}
