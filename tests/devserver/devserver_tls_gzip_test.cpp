// The development server's TLS and compressed answers: which clients get gzip, what
// a gzipped answer holds, the TLS versions it speaks, and its command line.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include "devserver/answer_gzip.h"
#include "devserver/server_options.h"
#include "tests/support/dev_server.h"
#include "tests/support/test_certificates.h"

using namespace devserver;

namespace {

// Builds a GET /root request whose only header is accept-encoding, added only for a non-null
// value, so nullptr tests a missing header and "" an empty one.
HttpRequest WithAcceptEncoding(const char* value)
{
    HttpRequest request;
    request.method = "GET";
    request.target = "/root";
    if (value)
        request.headers.emplace_back("accept-encoding", value);
    return request;
}

TEST(DevserverGzip, WhoAsksForIt)
{
    // gzip is accepted by name in any letter case, or through *. It is refused by q=0 or q=0.0, or
    // when only another coding is listed. x-gzip2 does not count, because the name has to match
    // whole.
    const struct {
        const char* header;
        bool gzip;
    } cases[] = {
        {nullptr, false},
        {"", false},
        {"gzip", true},
        {"deflate, gzip, br, zstd", true},
        {"GZIP;q=0.5", true},
        {"gzip;q=0", false},
        {"gzip; q=0.0, deflate", false},
        {"*", true},
        {"deflate", false},
        {"x-gzip2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AcceptsGzip(WithAcceptEncoding(c.header)), c.gzip) << (c.header ? c.header : "(none)");
}

// Inflates a gzip stream in one call. Window bits 15+16 make zlib expect the gzip header and
// trailer, and the output holds at most fifty times the input plus 1024 bytes. A corrupt stream,
// or one inflating past that size, does not reach Z_STREAM_END and yields "(no gzip stream)".
std::string Gunzip(const std::string& packed)
{
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    std::string out(packed.size() * 50 + 1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string("(no gzip stream)");
}

TEST(DevserverGzip, AnswersOverOneKilobyteAreGzippedWhole)
{
    // The repeated objects must shrink below a quarter and inflate back exactly, with two headers,
    // Content-Encoding first. A body of exactly GzipThreshold bytes stays as is, and so does a
    // body that already names an encoding.
    std::string big;
    for (int i = 0; i < 200; ++i)
        big += "{\"RowID\":" + std::to_string(i) + ",\"Fam\":\"Иванов\"},";
    HttpResponse answer;
    answer.body = big;
    GzipAnswer(answer);
    EXPECT_LT(answer.body.size(), big.size() / 4);
    EXPECT_EQ(Gunzip(answer.body), big);
    ASSERT_EQ(answer.headers.size(), 2u);
    EXPECT_EQ(answer.headers[0], (std::pair<std::string, std::string>("Content-Encoding", "gzip")));

    HttpResponse small;
    small.body = std::string(GzipThreshold, 'x');
    GzipAnswer(small);
    EXPECT_EQ(small.body, std::string(GzipThreshold, 'x'));
    EXPECT_TRUE(small.headers.empty());

    HttpResponse encoded;
    encoded.body = big;
    encoded.headers.emplace_back("Content-Encoding", "identity");
    GzipAnswer(encoded);
    EXPECT_EQ(encoded.body, big);
}

// The TLS version a handshake with the server settles on, "" when it fails.
std::string HandshakeVersion(int port, int minVersion, int maxVersion)
{
    // The client offers only the versions from minVersion to maxVersion, so the handshake succeeds
    // only if the server speaks one of them.
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(context, minVersion);
    SSL_CTX_set_max_proto_version(context, maxVersion);
    SSL_CTX_set_security_level(context, 0); // let the old versions be offered at all
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    std::string version;
    // If connect fails, the version stays empty, as for a refused handshake.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        // SSL_connect returns 1 on a finished handshake, and SSL_get_version then names the
        // protocol, such as TLSv1.2.
        if (SSL_connect(ssl) == 1)
            version = SSL_get_version(ssl);
        SSL_free(ssl);
    }
    close(fd);
    SSL_CTX_free(context);
    return version;
}

TEST(DevserverTls, SpeaksTls12And13Only)
{
    const trimelon::testing::TestCertificates certificates;
    trimelon::testing::DevServer server(
        {"--tls-cert", certificates.certFile("server"), "--tls-key", certificates.keyFile("server")});
    EXPECT_EQ(HandshakeVersion(server.port(), TLS1_2_VERSION, TLS1_2_VERSION), "TLSv1.2");
    EXPECT_EQ(HandshakeVersion(server.port(), TLS1_3_VERSION, TLS1_3_VERSION), "TLSv1.3");
    EXPECT_EQ(HandshakeVersion(server.port(), TLS1_VERSION, TLS1_1_VERSION), "");
}

TEST(DevserverTls, CommandLine)
{
    // Without arguments there is no TLS and gzip is on. Of --no-gzip and --gzip the later wins. A
    // certificate without a key, or a key without a certificate, throws invalid_argument.
    const ServerOptions plain = ParseOptions({});
    EXPECT_TRUE(plain.tlsCert.empty());
    EXPECT_TRUE(plain.gzip);
    const ServerOptions tls = ParseOptions({"--tls-cert", "a.pem", "--tls-key", "a.key", "--no-gzip"});
    EXPECT_EQ(tls.tlsCert, "a.pem");
    EXPECT_EQ(tls.tlsKey, "a.key");
    EXPECT_FALSE(tls.gzip);
    EXPECT_TRUE(ParseOptions({"--no-gzip", "--gzip"}).gzip);
    EXPECT_THROW(ParseOptions({"--tls-cert", "a.pem"}), std::invalid_argument);
    EXPECT_THROW(ParseOptions({"--tls-key", "a.key"}), std::invalid_argument);
}

} // namespace
