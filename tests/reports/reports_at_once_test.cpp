// The reports that ask per organisation (and per region) ask at once on a few
// connections of the session. Against the demo data of forty organisations, with
// the answers made to come in another order than they were asked: the workbook
// is the one the same report writes asking one by one; the earliest failed
// organisation of the walk is the one told; a cancel with queries in flight ends
// the report; a server that refuses requests of one session at once gets them
// one at a time and the same workbook.

#include <chrono>
#include <functional>
#include <thread>

#include "records/date_time.h"
#include "reports/stat_report.h"
#include "server_link/cancel_token.h"
#include "server_link/server_failure.h"
#include "server_link/sql_table.h"
#include "tests/reports/report_fixture.h"
#include "tests/support/stalling_relay.h"

using namespace reports_testing;
using namespace std::chrono_literals;
using trimelon::testing::StallingRelay;

namespace {

const std::vector<std::string> DemoArgs = {"--seed", "demo", "--orgs", "42", "--cases", "2000"};
const TDateTime From = EncodeDate(2015, 1, 1);
const TDateTime To = EncodeDate(2030, 12, 31);
const TDateTime OneDay = EncodeDate(2020, 6, 15);

// Holds each query a while that depends on its text, so that the answers come in
// another order than the queries went; `lanes` false: no connection beside its own,
// so the client asks one by one.
class ShufflingTransport final : public HttpTransport {
public:
    ShufflingTransport(std::string port, bool lanes)
        : m_inner("127.0.0.1", port), m_port(port), m_lanes(lanes)
    {
    }
    HttpResponse Request(std::string_view method, std::string_view target, std::string_view body,
                         std::string_view contentType) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::hash<std::string_view>{}(body) % 4 * 5));
        return m_inner.Request(method, target, body, contentType);
    }
    std::string Address() const override { return m_inner.Address(); }
    std::unique_ptr<HttpTransport> NewConnection() const override
    {
        return m_lanes ? std::make_unique<ShufflingTransport>(m_port, true) : nullptr;
    }

private:
    CurlTransport m_inner;
    std::string m_port;
    bool m_lanes;
};

std::unique_ptr<TSQLHttpClient> ShuffledClient(const std::string& port, bool lanes)
{
    auto client = std::make_unique<TSQLHttpClient>(std::make_unique<ShufflingTransport>(port, lanes), *Model,
                                                   std::make_shared<SystemClock>(),
                                                   std::make_unique<ThreadScheduler>());
    if (!client->SetUser("ДЗО", "DZO1"))
        throw std::runtime_error("login as ДЗО refused");
    return client;
}

struct Kind {
    int kind;
    int basis;
    TDateTime from;
    TDateTime to;
};

// Every report that walks organisations or regions, and the one-day appendices
// that look up daily marks.
const Kind EveryWalk[] = {{1, 0, From, To},       {2, 0, From, To},      {3, 0, From, To},
                          {4, 0, From, To},       {5, 0, From, To},      {12, 1, From, To},
                          {2, 1, OneDay, OneDay}, {3, 2, OneDay, OneDay}};

// The report through `client` into its own folder; the workbook as xlrd reads it.
nlohmann::json Workbook(TSQLHttpClient& client, const Kind& k, const fs::path& folder)
{
    fs::create_directories(folder);
    ReportContext context = ReportContext::Current();
    context.client = &client;
    context.exportDir = folder.string() + "/";
    const std::string path = MakeStatReport(context, false, k.kind, k.basis, k.from, k.to);
    if (path.empty())
        throw std::runtime_error("no workbook");
    return trimelon::testing::readWithXlrd(path);
}

} // namespace

TEST(ReportsAtOnce, WriteWhatTheSameReportWritesAskingOneByOne)
{
    SeedFile none("");
    ReportServer env(DemoArgs, none.Path());
    const auto atOnce = ShuffledClient(env.Server().portText(), true);
    const auto oneByOne = ShuffledClient(env.Server().portText(), false);
    ASSERT_EQ(oneByOne->ConcurrentReads(), 1);
    for (const Kind& k : EveryWalk) {
        SCOPED_TRACE("kind " + std::to_string(k.kind) + (k.from == k.to ? ", one day" : ""));
        const std::string name = std::to_string(k.kind) + "-" + std::to_string(k.basis);
        EXPECT_EQ(Workbook(*atOnce, k, env.Folder() / "at-once" / name),
                  Workbook(*oneByOne, k, env.Folder() / "one-by-one" / name));
    }
    EXPECT_EQ(atOnce->ConcurrentReads(), MaxConcurrentReads);
}

TEST(ReportsAtOnce, TheEarliestFailedOrganisationOfTheWalkIsTold)
{
    const struct {
        const char* failSql; // the organisations whose query the server refuses
        int kind;
    } cases[] = {
        {"r.mo = :(7):", 1},
        {"r.mo = :(2", 3}, // 2 and 20 to 29
        {"r.mo = :(1", 4}, // 1 and 10 to 19
        {"):", 2},         // every organisation
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failSql);
        SeedFile none("");
        std::vector<std::string> args = DemoArgs;
        args.insert(args.end(), {"--fail-sql", c.failSql});
        ReportServer env(args, none.Path());
        const auto client = ShuffledClient(env.Server().portText(), true);

        // the first organisation of the walk (by name) whose query text holds it
        std::string expected;
        const auto walk = Client->ExecuteList("SELECT ID, Name FROM MO WHERE actual = 1 ORDER BY Name");
        ASSERT_NE(walk, nullptr);
        for (int row = 1; row <= walk->RowCount() && expected.empty(); ++row)
            if (("r.mo = :(" + std::string(walk->Get(row, 0)) + "):").find(c.failSql) != std::string::npos)
                expected = walk->Get(row, 1);
        ASSERT_FALSE(expected.empty());

        ReportContext context = ReportContext::Current();
        context.client = client.get();
        try {
            MakeStatReport(context, false, c.kind, 0, From, To);
            ADD_FAILURE() << "no error raised";
        } catch (const EServerError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("данные организации «" + expected + "» не получены"), std::string::npos)
                << text;
            EXPECT_EQ(e.Failure().status, 400);
        }
        EXPECT_TRUE(fs::is_empty(ExportDir));
        EXPECT_TRUE(client->HasSession());
    }
}

TEST(ReportsAtOnce, ACancelWithQueriesInFlightEndsTheReport)
{
    SeedFile none("");
    ReportServer env(DemoArgs, none.Path());
    StallingRelay relay(env.Server().port());
    // stalled exchanges would end by themselves only after ten minutes
    TSQLHttpClient client(std::make_unique<CurlTransport>("127.0.0.1", relay.portText(), HttpTimeouts{},
                                                          HttpStallLimit{1024, 600s}),
                          *Model, std::make_shared<SystemClock>(), std::make_unique<ThreadScheduler>());
    ASSERT_TRUE(client.SetUser("ДЗО", "DZO1"));
    for (const int kind : {1, 12}) {
        SCOPED_TRACE(kind);
        // the organisation list (and the region list) pass; every query after them stalls
        relay.setFault(StallingRelay::Fault::Stall, kind == 12 ? 2 : 1);
        const int before = relay.requests();
        CancelToken token;
        ReportContext context = ReportContext::Current();
        context.client = &client;
        context.cancel = &token;
        std::exception_ptr ended;
        std::thread report([&] {
            try {
                MakeStatReport(context, false, kind, 0, From, To);
            } catch (...) {
                ended = std::current_exception();
            }
        });
        const int listed = kind == 12 ? 2 : 1;
        while (relay.requests() < before + listed + MaxConcurrentReads)
            std::this_thread::sleep_for(5ms);
        token.Cancel();
        report.join();
        ASSERT_TRUE(ended);
        EXPECT_THROW(std::rethrow_exception(ended), EReportCancelled);
        EXPECT_TRUE(fs::is_empty(ExportDir));

        relay.setFault(StallingRelay::Fault::None);
        EXPECT_TRUE(client.HasSession());
        EXPECT_NE(client.ExecuteList("SELECT ID FROM MO"), nullptr);
    }
}

TEST(ReportsAtOnce, AServerThatRefusesThemGetsThemOneAtATimeAndTheSameWorkbook)
{
    SeedFile none("");
    std::vector<std::string> args = DemoArgs;
    args.insert(args.end(), {"--serial-sessions", "10"});
    ReportServer refusing(args, none.Path());
    const auto atOnce = ShuffledClient(refusing.Server().portText(), true);
    const auto oneByOne = ShuffledClient(refusing.Server().portText(), false);
    for (const Kind& k : {EveryWalk[0], EveryWalk[6]}) {
        SCOPED_TRACE("kind " + std::to_string(k.kind));
        const std::string name = std::to_string(k.kind) + "-" + std::to_string(k.basis);
        EXPECT_EQ(Workbook(*atOnce, k, refusing.Folder() / "at-once" / name),
                  Workbook(*oneByOne, k, refusing.Folder() / "one-by-one" / name));
    }
    EXPECT_EQ(atOnce->ConcurrentReads(), 1);
    EXPECT_TRUE(atOnce->HasSession());
}
