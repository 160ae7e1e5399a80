// Login proof, session key and URL signature against worked values that a server of
// the framework accepts, and the keep-alive interval.
#include "server_link/session_auth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both nonces are fixed so that the login proof below is reproducible; NewClientNonce is tested
// separately.
constexpr const char* ServerNonce = "d4f1c0a96b7e2f3a58c1e0b4a7d6923f0e5b8c7a1d2f3e4b5c6a7d8e9f0a1b2c";
constexpr const char* ClientNonce = "3c9a0f1e2d4b6a8c0e1f3a5b7c9d1e2f4a6b8c0d2e4f6a8b0c1d3e5f7a9b0c2d";
// A login result has the form "<decimal id>+<hex>". SessionIdFromResult reads the digits before
// '+', and SessionPrivateKey uses the whole text.
constexpr const char* ResultText = "1234567+0123456789abcdef0123456789abcdef";

TEST(SessionAuth, PasswordHashAndProof)
{
    const std::string hash = PasswordHashHexa("synopse");
    EXPECT_EQ(hash, "f529eb87e4c83876a60d19b66927b12a7d38f4b780a0f4d289dd0d984727e599");
    EXPECT_EQ(LoginProof("root", ServerNonce, ClientNonce, "Admin", hash),
              "8b1e32e96553d2db0bc5ee337513ed49bbb02b4a5c710c8ebbf105d7f41e291e");
    // the framework's stock prefix gives the other known value, so the prefix is
    // really in front of the password
    EXPECT_EQ(Sha256Hex(std::string("salt") + "synopse"),
              "67aeea294e1cb515236fd7829c55ec820ef888e8e221814d24d83b3dc4d825dd");
    // A client nonce is 64 lowercase hex characters, and two calls give different values.
    const std::string nonce = NewClientNonce();
    EXPECT_EQ(nonce.size(), 64u);
    EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(nonce, NewClientNonce());
}

TEST(SessionAuth, KeyAndIdFromTheLoginResult)
{
    // 0xcbf43926 is the standard CRC-32 check value for "123456789", so this pins the CRC variant
    // that the session key builds on.
    EXPECT_EQ(Crc32(0, "123456789"), 0xcbf43926u);
    EXPECT_EQ(SessionPrivateKey(ResultText, PasswordHashHexa("synopse")), 0x1466959fu);
    EXPECT_EQ(SessionPrivateKey("299312+fa16dd1cc412a0d2cb0bfe6d94c3e5b1",
                                "73f51248e5ecefd070b8751e45855313a12174c792c48fb262c840527469b5b7"),
              0x39db54fdu);
    // An id is 0 when no digits come before '+', when the text is empty, or when the number does
    // not fit in 32 bits (99999999999), rather than wrapping.
    struct {
        const char* text;
        std::uint32_t id;
    } ids[] = {
        {ResultText, 1234567u}, {"299312+fa16", 299312u}, {"+abc", 0u}, {"", 0u}, {"99999999999+x", 0u}};
    for (const auto& c : ids)
        EXPECT_EQ(SessionIdFromResult(c.text), c.id) << c.text;
}

TEST(SessionAuth, SignedUrls)
{
    const std::uint32_t key = 0x1466959fu;
    struct {
        const char* url;
        const char* signedUrl;
    } cases[] = {
        {"root/Recs/5", "root/Recs/5?session_signature=0012d6870001f3a2111c77a9"},
        {"root", "root?session_signature=0012d6870001f3a22d07cd42"},
        {"root/CacheFlush/_ping_", "root/CacheFlush/_ping_?session_signature=0012d6870001f3a2def364a2"},
        {"root/Auth?UserName=Admin&Session=1234567",
         "root/Auth?UserName=Admin&Session=1234567&session_signature=0012d6870001f3a2ce389acd"},
        {"root/Recs?select=ID%2CName&where=Flag%3D1",
         "root/Recs?select=ID%2CName&where=Flag%3D1&session_signature=0012d6870001f3a28b84b85d"},
    };
    // The signature is appended after '?', or after '&' when the URL already has a query. It is 24
    // hex characters: the session id (1234567 = 0x0012d687), the tick 0001f3a2, and 8 more that
    // vary with the URL.
    for (const auto& c : cases)
        EXPECT_EQ(SignUrl(c.url, 1234567u, key, 0x0001f3a2u), c.signedUrl);
    // the example a running server accepted
    EXPECT_EQ(SignUrl("root", 299312u, 0x39db54fdu, 0x00000f08u),
              "root?session_signature=0004913000000f08f94242f9");
}

// The signer of a session: nothing signed without one; the tick is the clock's
// milliseconds / 256 but never below the last one sent, also after a new login;
// threads signing at once never send a tick below an earlier one of theirs.
TEST(SessionAuth, TheSessionSignerNeverSendsATickBackwards)
{
    // A signer that has not been opened refuses to sign, leaves the URL untouched and reports id
    // 0.
    SessionSigner signer;
    std::string url = "root";
    EXPECT_FALSE(signer.Sign(url, 0x10000));
    EXPECT_EQ(url, "root");
    EXPECT_EQ(signer.Id(), 0u);

    signer.Open(299312u, 0x39db54fdu);
    EXPECT_EQ(signer.Id(), 299312u);
    // The tick is the milliseconds shifted right by 8. So 0xf08<<8 plus 255 still gives 0xf08, and
    // an earlier clock reading keeps 0xf08.
    const struct {
        std::uint64_t tickMs;
        std::uint32_t tick; // the tick signed
    } steps[] = {
        {0x00000f08ull << 8, 0x00000f08u},
        {(0x00000f08ull << 8) + 255, 0x00000f08u},
        {0x00000f00ull << 8, 0x00000f08u}, // a clock that went back
        {0x00000f09ull << 8, 0x00000f09u},
    };
    for (const auto& step : steps) {
        std::string signedUrl = "root";
        ASSERT_TRUE(signer.Sign(signedUrl, step.tickMs));
        EXPECT_EQ(signedUrl, SignUrl("root", 299312u, 0x39db54fdu, step.tick)) << step.tickMs;
    }
    signer.Close();
    EXPECT_EQ(signer.Id(), 0u);
    // After Close and a new Open, the clock value 0x100 would give tick 1, but the signer still
    // sends 0xf09, the last tick it signed.
    signer.Open(7u, 1u);
    std::string again = "root";
    ASSERT_TRUE(signer.Sign(again, 0x100));
    EXPECT_EQ(again, SignUrl("root", 7u, 1u, 0x00000f09u));

    std::vector<std::thread> threads;
    std::atomic<bool> backwards{false};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&signer, &backwards, t] {
            std::uint32_t last = 0;
            for (std::uint64_t i = 0; i < 2000; ++i) {
                std::string signedUrl = "root";
                // Offsetting by t interleaves the threads' clock values while each thread's own
                // values keep rising.
                signer.Sign(signedUrl, (0x1000 + i * 4 + static_cast<std::uint64_t>(t)) << 8);
                // The tick is the 8 hex digits before the final 8 of the signature.
                const std::uint32_t tick = static_cast<std::uint32_t>(
                    std::stoul(signedUrl.substr(signedUrl.size() - 16, 8), nullptr, 16));
                if (tick < last)
                    backwards = true;
                last = tick;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(backwards.load());
}

// Letters, digits, '-', '_' and '.' are kept, a space becomes '+', and everything else, including
// '~' and every UTF-8 byte, becomes uppercase %XX.
TEST(SessionAuth, QueryValueEncoding)
{
    EXPECT_EQ(UrlEncode("ID,Name"), "ID%2CName");
    EXPECT_EQ(UrlEncode("Flag=1"), "Flag%3D1");
    EXPECT_EQ(UrlEncode("ДЗО"), "%D0%94%D0%97%D0%9E");
    EXPECT_EQ(UrlEncode("a b~-_.Z9"), "a+b%7E-_.Z9");
    EXPECT_EQ(UrlEncode("&?%/"), "%26%3F%25%2F");
}

// The period is half the timeout in seconds, capped at 1500 (25 minutes): 49 minutes gives 1470
// and 1 minute gives 30. Zero, negative and very large timeouts all give 1500.
TEST(SessionAuth, KeepAlivePeriodIsHalfTheTimeoutAtMost25Minutes)
{
    struct {
        int minutes;
        long long seconds;
    } cases[] = {{10, 300}, {60, 1500}, {50, 1500}, {49, 1470},
                 {1, 30},   {0, 1500},  {-5, 1500}, {100000, 1500}};
    for (const auto& c : cases)
        EXPECT_EQ(KeepAlivePeriod(c.minutes).count(), c.seconds) << c.minutes;
}

} // namespace
