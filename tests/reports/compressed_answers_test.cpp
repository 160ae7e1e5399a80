// Compressed answers: a list, a report and a save come out the same whether the
// server compresses or not, the compressed way moves far fewer bytes, a compressed
// answer is decoded whether the client asked for it or not, and one that cannot be
// decoded is a readable failure.
#include <gtest/gtest.h>

#include "tests/support/sockets.h"

#include <mutex>
#include <thread>

#include <zlib.h>

#include "records/data_records.h"
#include "records/date_time.h"
#include "reports/stat_report.h"
#include "tests/reports/report_fixture.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/sockets.h"
#include "tests/support/stalling_relay.h"

using trimelon::testing::CloseSocket;

using namespace reports_testing;
using trimelon::testing::StallingRelay;

namespace {

struct Outcome {
    std::string list;   // every cell of the list, in order
    std::string report; // the report's workbook as xlrd reads it
    std::string saved;  // the name of the record added, read back
    long long listBytes = 0;
};

Outcome RunOver(bool gzip)
{
    ReportServer env(gzip ? std::vector<std::string>{} : std::vector<std::string>{"--no-gzip"});
    StallingRelay relay(env.Server().port());
    // on the loopback only "on" asks for compression
    Client = std::make_unique<TSQLHttpClient>("127.0.0.1", relay.portText(), *Model, HttpTimeouts{},
                                              HttpSecurity{},
                                              gzip ? CompressionMode::On : CompressionMode::Auto);
    if (!Client->SetUser("ДЗО", "DZO1"))
        throw std::runtime_error("login refused");
    Outcome outcome;
    const long long before = relay.bytesToClient();
    const auto list = Client->ExecuteList("SELECT * FROM Recs ORDER BY ID");
    outcome.listBytes = relay.bytesToClient() - before;
    if (!list)
        throw std::runtime_error("no list: " + Client->LastFailure().Reason());
    for (int row = 0; row <= list->RowCount(); ++row)
        for (int col = 0; col < list->FieldCount(); ++col)
            outcome.list.append(list->Get(row, col)).push_back('\t');
    const TDateTime may1 = EncodeDate(2022, 5, 1);
    const TDateTime may31 = EncodeDate(2022, 5, 31);
    outcome.report = trimelon::testing::readWithXlrd(MakeStatReport(false, 1, 0, may1, may31)).dump();
    TSQLMestoUkusa place;
    place.Name = std::string(2000, 'x') + " сжатие";
    TSQLMestoUkusa again;
    if (Client->Add(place) > 0 && Client->Retrieve(place.ID, again))
        outcome.saved = again.Name;
    return outcome;
}

TEST(CompressedAnswers, TheSameResultsWithAndWithoutCompression)
{
    const Outcome plain = RunOver(false);
    const Outcome packed = RunOver(true);
    EXPECT_FALSE(plain.list.empty());
    EXPECT_EQ(packed.list, plain.list);
    EXPECT_EQ(packed.report, plain.report);
    EXPECT_EQ(plain.saved, std::string(2000, 'x') + " сжатие");
    EXPECT_EQ(packed.saved, plain.saved);
    // the client asked for compression and took it
    EXPECT_LT(packed.listBytes * 3, plain.listBytes) << packed.listBytes << " / " << plain.listBytes;
}

// A one-connection server that answers whatever comes with `answer`.
class CannedServer {
public:
    explicit CannedServer(std::string answer) : m_answer(std::move(answer))
    {
        m_listen = trimelon::testing::ListenOnLoopback(m_port);
        m_thread = std::thread([this] {
            const int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            char buffer[65536];
            std::string request;
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            {
                std::lock_guard lock(m_mutex);
                m_request = request;
            }
            (void)!send(fd, m_answer.data(), m_answer.size(), MSG_NOSIGNAL);
            shutdown(fd, SHUT_WR);
            while (recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
            CloseSocket(fd);
        });
    }
    ~CannedServer()
    {
        shutdown(m_listen, SHUT_RDWR);
        CloseSocket(m_listen);
        m_thread.join();
    }
    std::string port() const { return std::to_string(m_port); }
    // The head of the request that came.
    std::string request() const
    {
        std::lock_guard lock(m_mutex);
        return m_request;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_request;
    std::string m_answer;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

std::string Packed(const std::string& text, bool gzip)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string Answer(const std::string& encoding, const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" +
           (encoding.empty() ? std::string() : "Content-Encoding: " + encoding + "\r\n") +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Whatever the client asked for, a compressed answer is decoded (a server that
// compresses unasked), and one whose Content-Encoding a proxy took away is passed on
// as it came, for the layer above to find unreadable.
TEST(CompressedAnswers, AnswersAreReadTheSameWhateverTheClientAsked)
{
    const std::string text = "[" + std::string(4000, ' ') + "136010189685]";
    const struct Answered {
        const char* name;
        std::string answer;
        std::string body;
    } answers[] = {
        {"whole", Answer("", text), text},
        {"gzip unasked or asked", Answer("gzip", Packed(text, true)), text},
        {"deflate unasked or asked", Answer("deflate", Packed(text, false)), text},
        {"identity", Answer("identity", text), text},
        {"gzip without its Content-Encoding", Answer("", Packed(text, true)), Packed(text, true)},
    };
    const struct Mode {
        CompressionMode mode;
        bool asks; // to the loopback
    } modes[] = {{CompressionMode::Auto, false}, {CompressionMode::On, true}, {CompressionMode::Off, false}};
    for (const Mode& m : modes) {
        for (const Answered& a : answers) {
            SCOPED_TRACE(std::string(a.name) + ", mode " + std::to_string(static_cast<int>(m.mode)));
            CannedServer server(a.answer);
            CurlTransport transport("127.0.0.1", server.port(), {2000, 2000, 2000}, {}, {}, m.mode);
            const HttpResponse answer = transport.Request("GET", "/root/Timestamp", "");
            EXPECT_EQ(answer.status, 200) << answer.error;
            EXPECT_EQ(answer.body, a.body);
            EXPECT_EQ(server.request().find("Accept-Encoding: ") != std::string::npos, m.asks);
        }
    }
}

TEST(CompressedAnswers, AnAnswerThatCannotBeDecodedIsAReadableFailure)
{
    // a gzip header, then bytes that are no deflate stream
    const std::string damaged("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xff\xff\xff garbage", 24);
    for (const CompressionMode mode : {CompressionMode::Auto, CompressionMode::On, CompressionMode::Off}) {
        for (const char* encoding : {"gzip", "deflate"}) {
            SCOPED_TRACE(std::string(encoding) + ", mode " + std::to_string(static_cast<int>(mode)));
            CannedServer server(Answer(encoding, damaged));
            CurlTransport transport("127.0.0.1", server.port(), {2000, 2000, 2000}, {}, {}, mode);
            const HttpResponse answer = transport.Request("GET", "/root/Timestamp", "");
            EXPECT_EQ(answer.status, 0);
            EXPECT_TRUE(answer.undecodable);
            EXPECT_EQ(answer.error, "сжатый ответ сервера не удалось распаковать");
            EXPECT_TRUE(answer.body.empty());
        }
    }
    // through the client, the failure names the answer, not a silent server
    CannedServer server(Answer("gzip", damaged));
    auto model = CreateModel();
    TSQLHttpClient client("127.0.0.1", server.port(), *model, {2000, 2000, 2000});
    EXPECT_FALSE(client.ServerTimestampSynchronize());
    EXPECT_EQ(client.LastFailure().kind, ServerFailure::Kind::BadAnswer);
    EXPECT_EQ(client.LastFailure().Reason(),
              "Ответ сервера (127.0.0.1:" + server.port() +
                  ") не удалось прочитать: сжатый ответ сервера не удалось распаковать");
}

} // namespace
