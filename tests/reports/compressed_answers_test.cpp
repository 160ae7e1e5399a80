// Compressed answers: a list, a report and a save come out the same whether the
// server compresses or not, the compressed way moves far fewer bytes, and a
// compressed answer that cannot be decoded is a readable failure.
#include <gtest/gtest.h>

#include <thread>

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

// Holds everything one run produces, so a run with compression and one without can be compared
// field by field. listBytes counts only the bytes the relay passed to the client for the list
// query.
struct Outcome {
    std::string list;   // every cell of the list, in order
    std::string report; // the report's workbook as xlrd reads it
    std::string saved;  // the name of the record added, read back
    long long listBytes = 0;
};

// Starts a report server, with --no-gzip when gzip is false, and points the global client at a
// stalling relay so the bytes can be counted. It then logs in, fetches the list, builds a report,
// and saves and rereads a record. A refused login or a missing list throws, which fails the
// calling test.
Outcome RunOver(bool gzip)
{
    ReportServer env(gzip ? std::vector<std::string>{} : std::vector<std::string>{"--no-gzip"});
    StallingRelay relay(env.Server().port());
    Client = std::make_unique<TSQLHttpClient>("127.0.0.1", relay.portText(), *Model);
    if (!Client->SetUser("ДЗО", "DZO1"))
        throw std::runtime_error("login refused");
    Outcome outcome;
    // The relay counter is read just before and just after the list call, so login traffic stays
    // out of listBytes.
    const long long before = relay.bytesToClient();
    const auto list = Client->ExecuteList("SELECT * FROM Recs ORDER BY ID");
    outcome.listBytes = relay.bytesToClient() - before;
    if (!list)
        throw std::runtime_error("no list: " + Client->LastFailure().Reason());
    // The row loop includes RowCount, so RowCount + 1 rows are read. Every cell is followed by a
    // tab, so an empty cell still shows in the string.
    for (int row = 0; row <= list->RowCount(); ++row)
        for (int col = 0; col < list->FieldCount(); ++col)
            outcome.list.append(list->Get(row, col)).push_back('\t');
    const TDateTime may1 = EncodeDate(2022, 5, 1);
    const TDateTime may31 = EncodeDate(2022, 5, 31);
    outcome.report = trimelon::testing::readWithXlrd(MakeStatReport(false, 1, 0, may1, may31)).dump();
    TSQLMestoUkusa place;
    // A 2000-character repeated name makes the save body large, and the Cyrillic tail checks that
    // the text survives unchanged.
    place.Name = std::string(2000, 'x') + " сжатие";
    TSQLMestoUkusa again;
    // saved stays empty if either the add or the reread fails, and the comparison with the
    // expected name then catches it.
    if (Client->Add(place) > 0 && Client->Retrieve(place.ID, again))
        outcome.saved = again.Name;
    return outcome;
}

TEST(CompressedAnswers, TheSameResultsWithAndWithoutCompression)
{
    const Outcome plain = RunOver(false);
    const Outcome packed = RunOver(true);
    // A non-empty plain list is required, since two empty lists would also compare equal. The byte
    // check below demands that the compressed list be under a third of the plain one.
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
    // Listens on a loopback port that ListenOnLoopback picks and serves a single connection on a
    // thread. It reads up to the blank line that ends the headers, sends the answer, shuts its
    // write side and drains the client before closing.
    explicit CannedServer(std::string answer) : m_answer(std::move(answer))
    {
        m_listen = trimelon::testing::ListenOnLoopback(m_port);
        m_thread = std::thread([this] {
            const int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            char buffer[65536];
            std::string request;
            // Only the headers are awaited. A peer that closes or fails before sending them ends
            // the loop, and the answer is still sent.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            (void)!send(fd, m_answer.data(), m_answer.size(), MSG_NOSIGNAL);
            // Shutting the write side marks the end of the answer; reading on until the client
            // closes keeps the socket open until the client has finished with it.
            shutdown(fd, SHUT_WR);
            while (recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
            CloseSocket(fd);
        });
    }
    // Shutting down the listening socket before closing it makes a pending accept fail, so the
    // thread returns and join does not hang when no client ever connected.
    ~CannedServer()
    {
        shutdown(m_listen, SHUT_RDWR);
        CloseSocket(m_listen);
        m_thread.join();
    }
    std::string port() const { return std::to_string(m_port); }

private:
    std::string m_answer;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

TEST(CompressedAnswers, AnAnswerThatCannotBeDecodedIsAReadableFailure)
{
    // a gzip header, then bytes that are no deflate stream
    const std::string damaged("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xff\xff\xff garbage", 24);
    for (const char* encoding : {"gzip", "deflate"}) {
        SCOPED_TRACE(encoding);
        CannedServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: " +
                            std::string(encoding) + "\r\nContent-Length: " + std::to_string(damaged.size()) +
                            "\r\nConnection: close\r\n\r\n" + damaged);
        // The transport is tried directly first, with 2000 for each of its three timeouts. An
        // undecodable body must give status 0, the undecodable flag, a fixed message and an empty
        // body.
        CurlTransport transport("127.0.0.1", server.port(), {2000, 2000, 2000});
        const HttpResponse answer = transport.Request("GET", "/root/Timestamp", "");
        EXPECT_EQ(answer.status, 0);
        EXPECT_TRUE(answer.undecodable);
        EXPECT_EQ(answer.error, "сжатый ответ сервера не удалось распаковать");
        EXPECT_TRUE(answer.body.empty());
    }
    // through the client, the failure names the answer, not a silent server
    CannedServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n"
                        "Content-Length: " +
                        std::to_string(damaged.size()) + "\r\nConnection: close\r\n\r\n" + damaged);
    // The same damaged answer then reaches the client. The timestamp call fails with a BadAnswer
    // whose reason carries the server's host and port and the transport's message.
    auto model = CreateModel();
    TSQLHttpClient client("127.0.0.1", server.port(), *model, {2000, 2000, 2000});
    EXPECT_FALSE(client.ServerTimestampSynchronize());
    EXPECT_EQ(client.LastFailure().kind, ServerFailure::Kind::BadAnswer);
    EXPECT_EQ(client.LastFailure().Reason(),
              "Ответ сервера (127.0.0.1:" + server.port() +
                  ") не удалось прочитать: сжатый ответ сервера не удалось распаковать");
}

} // namespace
