// Figures of ExecuteList("select * from recs r") on loopback.
//
//   server_link_list_bench                      starts the development server itself
//                                               (20,000 and 200,000 demo cases, both
//                                               answer layouts)
//   server_link_list_bench --slow-link-only      only the 10 Mbit/s case below
//   server_link_list_bench --server HOST:PORT --user NAME --password TEXT
//                                               the same login and queries against any
//                                               server of the framework ("limit 20000"
//                                               and "limit 200000"; its own layout)
//
// For each case: the median of 10 whole calls, the median of 10 parses of the same
// answer, the median of 10 bare transfers (a raw libcurl GET of the signed URL with
// the SQL body, the answer discarded: the floor), the answer's bytes, rows per second
// of the whole call, parse MB/s, and the peak memory of one call in a fresh process
// (resident high-water mark over the process's size before the call).
//
// Then the list of 20,000 cases over a 10 Mbit/s link (a throttling relay in front of
// the development server), with and without compressed answers: the median of 3
// whole calls each, the bytes that crossed the link, and the speed-up, which must be
// at least 5x (the program ends with status 1 otherwise).
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <simdjson.h>

#include "bench/support/bench_figures.h"
#include "bench/support/bench_target.h"
#include "server_link/rest_client.h"
#include "server_link/session_auth.h"
#include "tests/support/throttling_relay.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;
using bench::Target;

// A session of our own for the bare transfers: the same login, made with raw libcurl.
class RawSession {
public:
    explicit RawSession(const Target& t) : m_base("http://" + t.host + ":" + t.port + "/")
    {
        m_curl = curl_easy_init();
        const std::string hash = PasswordHashHexa(t.password);
        Get("root/Timestamp", {});
        const std::string nonce = Member(Get("root/Auth?UserName=" + UrlEncode(t.user), {}), "result");
        const std::string clientNonce = NewClientNonce();
        const std::string answer = Get("root/Auth?UserName=" + UrlEncode(t.user) + "&Password=" +
                                           LoginProof("root", nonce, clientNonce, t.user, hash) +
                                           "&ClientNonce=" + clientNonce,
                                       {});
        const std::string result = Member(answer, "result");
        m_session = SessionIdFromResult(result);
        m_key = SessionPrivateKey(result, hash);
        m_logon = Member(answer, "logonname");
    }
    ~RawSession()
    {
        if (m_session)
            Get(Signed("root/Auth?UserName=" + UrlEncode(m_logon) + "&Session=" + std::to_string(m_session)),
                {});
        curl_easy_cleanup(m_curl);
    }
    bool ok() const { return m_session != 0; }

    // The answer's text.
    std::string Fetch(const std::string& sql)
    {
        std::string out;
        Perform(Signed("root"), sql, nullptr, &out);
        return out;
    }

    // The GET of the SQL with the answer thrown away; returns the bytes received.
    std::size_t Discard(const std::string& sql)
    {
        std::size_t bytes = 0;
        Perform(Signed("root"), sql, &bytes, nullptr);
        return bytes;
    }

private:
    std::string Signed(const std::string& url)
    {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
        auto tick = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms) >> 8);
        m_tick = std::max(m_tick, tick);
        return SignUrl(url, m_session, m_key, m_tick);
    }
    std::string Get(const std::string& url, const std::string& body)
    {
        std::string out;
        Perform(url, body, nullptr, &out);
        return out;
    }
    void Perform(const std::string& url, const std::string& body, std::size_t* bytes, std::string* out)
    {
        struct Sink {
            std::size_t* bytes;
            std::string* out;
        } sink{bytes, out};
        const std::string full = m_base + url;
        curl_slist* headers = nullptr;
        headers = curl_slist_append(headers, "Content-Type: application/json; charset=UTF-8");
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(m_curl, CURLOPT_URL, full.c_str());
        curl_easy_setopt(m_curl, CURLOPT_PROXY, "");
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, "GET");
        curl_easy_setopt(m_curl, CURLOPT_USERAGENT, "Mozilla/5.0 (Linux; mORMot 1.18 THttpClientSocket)");
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(
            m_curl, CURLOPT_WRITEFUNCTION,
            +[](char* p, std::size_t s, std::size_t n, void* u) -> std::size_t {
                auto* k = static_cast<Sink*>(u);
                if (k->bytes)
                    *k->bytes += s * n;
                if (k->out)
                    k->out->append(p, s * n);
                return s * n;
            });
        curl_easy_perform(m_curl);
        curl_slist_free_all(headers);
    }
    static std::string Member(const std::string& json, const std::string& name)
    {
        const std::string key = "\"" + name + "\":\"";
        const std::size_t at = json.find(key);
        if (at == std::string::npos)
            return {};
        const std::size_t start = at + key.size();
        return json.substr(start, json.find('"', start) - start);
    }

    std::string m_base;
    CURL* m_curl = nullptr;
    std::uint32_t m_session = 0;
    std::uint32_t m_key = 0;
    std::uint32_t m_tick = 0;
    std::string m_logon;
};

// The child's side of the peak measurement: one login and one ExecuteList in a fresh
// process; prints the resident growth in MiB and the rows.
int PeakChild(const Target& t, const std::string& sql)
{
    auto model = CreateModel();
    TSQLHttpClient client(t.host, t.port, *model);
    if (!client.SetUser(t.user, t.password)) {
        std::printf("-1 -1\n");
        return 1;
    }
    const long before = bench::ResetPeakMemory();
    auto table = client.ExecuteList(sql);
    std::printf("%.2f %d\n", bench::PeakGrowthMiB(before), table ? table->RowCount() : -1);
    return 0;
}

// Peak resident growth of one ExecuteList, measured in a new process of its own.
double PeakMemoryMB(const Target& t, const std::string& sql, int& rowsOut)
{
    double mb = -1;
    rowsOut = -1;
    std::sscanf(bench::RunPeakChild(t, {sql}).c_str(), "%lf %d", &mb, &rowsOut);
    return mb;
}

void Run(const Target& t, const std::string& label, const std::string& sql)
{
    constexpr int Repeats = 10;
    auto model = CreateModel();
    TSQLHttpClient client(t.host, t.port, *model);
    if (!client.SetUser(t.user, t.password)) {
        std::printf("%-26s login refused\n", label.c_str());
        return;
    }
    auto first = client.ExecuteList(sql); // warm-up
    if (!first) {
        std::printf("%-26s no table (status %d)\n", label.c_str(), client.LastErrorCode());
        return;
    }
    const int rows = first->RowCount();
    first.reset();

    std::vector<double> whole;
    for (int i = 0; i < Repeats; ++i) {
        const auto start = Clock::now();
        auto table = client.ExecuteList(sql);
        const auto stop = Clock::now();
        if (!table)
            std::printf("  call %d failed\n", i);
        whole.push_back(Ms(stop - start));
    }

    RawSession raw(t);
    if (!raw.ok()) {
        std::printf("%-26s raw login refused\n", label.c_str());
        return;
    }
    std::vector<double> floor;
    std::size_t bytes = 0;
    raw.Discard(sql); // warm-up
    for (int i = 0; i < Repeats; ++i) {
        const auto start = Clock::now();
        bytes = raw.Discard(sql);
        floor.push_back(Ms(Clock::now() - start));
    }

    const std::string answer = raw.Fetch(sql);
    std::vector<double> parse;
    for (int i = 0; i < Repeats; ++i) {
        std::string copy;
        copy.reserve(answer.size() + simdjson::SIMDJSON_PADDING);
        copy = answer;
        const auto start = Clock::now();
        auto table = TSQLTable::Parse(std::move(copy));
        const auto stop = Clock::now();
        if (!table || table->RowCount() != rows)
            std::printf("  parse %d gave another table\n", i);
        parse.push_back(Ms(stop - start));
        table.reset();
    }

    int peakRows = 0;
    const double peakMB = PeakMemoryMB(t, sql, peakRows);

    const double mb = static_cast<double>(bytes) / 1e6;
    const double w = Median(whole), p = Median(parse), f = Median(floor);
    std::printf("%-26s %7d %8.2f %9.2f %8.2f %8.2f %7.2fx %10.0f %9.0f %8.1f %6.2fx\n", label.c_str(), rows,
                mb, w, p, f, w / f, rows / (w / 1000.0), mb / (p / 1000.0), peakMB,
                peakMB / (static_cast<double>(bytes) / (1024.0 * 1024.0)));
}

// The list call through a 10 Mbit/s link; the median time in ms, the bytes across.
double OverSlowLink(const Target& t, const std::string& sql, long long& bytes, int& rows)
{
    constexpr double TenMbitPerSecond = 10e6 / 8;
    constexpr int Repeats = 3;
    trimelon::testing::ThrottlingRelay link(std::stoi(t.port), TenMbitPerSecond);
    auto model = CreateModel();
    TSQLHttpClient client(t.host, link.portText(), *model);
    if (!client.SetUser(t.user, t.password))
        return -1;
    std::vector<double> times;
    rows = -1;
    for (int i = 0; i < Repeats; ++i) {
        const long long before = link.bytesToClient();
        const auto start = Clock::now();
        auto table = client.ExecuteList(sql);
        times.push_back(Ms(Clock::now() - start));
        bytes = link.bytesToClient() - before;
        rows = table ? table->RowCount() : -1;
    }
    return Median(times);
}

// Returns false when compression is less than 5x faster.
bool RunSlowLink()
{
    std::printf("\nover 10 Mbit/s: %-13s %7s %9s %9s\n", "answers", "rows", "MB", "call ms");
    double ms[2] = {0, 0};
    for (const bool gzip : {false, true}) {
        const bench::DemoServer server(20000, gzip ? std::vector<std::string>{"--gzip"}
                                                   : std::vector<std::string>{});
        long long bytes = 0;
        int rows = 0;
        ms[gzip] = OverSlowLink(server.target(), "select * from recs r", bytes, rows);
        std::printf("                %-13s %7d %9.2f %9.0f\n", gzip ? "gzip" : "uncompressed", rows,
                    static_cast<double>(bytes) / 1e6, ms[gzip]);
    }
    const double speedUp = ms[1] > 0 ? ms[0] / ms[1] : 0;
    const bool met = speedUp >= 5;
    std::printf("compressed is %.1fx faster (at least 5x wanted): %s\n", speedUp, met ? "met" : "NOT MET");
    return met;
}

void Header()
{
    std::printf("%-26s %7s %8s %9s %8s %8s %8s %10s %9s %8s %7s\n", "case", "rows", "MB", "call ms",
                "parse ms", "floor ms", "call/fl", "rows/s", "parse MB/s", "peak MiB", "peak/ans");
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> childArgs;
    if (const auto child = bench::PeakChildTarget(argc, argv, childArgs); child && childArgs.size() == 1)
        return PeakChild(*child, childArgs[0]);
    if (argc == 2 && std::string(argv[1]) == "--slow-link-only") {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return RunSlowLink() ? 0 : 1;
    }
    const std::optional<Target> external = bench::TargetFromArguments(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::printf(
        "JSON stage 1 kernel: %s; medians of 10; peak = resident growth of one call in a new process\n",
        simdjson::get_active_implementation()->name().c_str());
    Header();
    if (external) {
        Run(*external, "server, limit 20000", "select * from recs r limit 20000");
        Run(*external, "server, limit 200000", "select * from recs r limit 200000");
        return 0;
    }
    for (int cases : {20000, 200000}) {
        for (bool expanded : {true, false}) {
            const bench::DemoServer server(cases, expanded ? std::vector<std::string>{}
                                                           : std::vector<std::string>{"--not-expanded"});
            Run(server.target(), std::to_string(cases) + (expanded ? " expanded" : " not expanded"),
                "select * from recs r");
        }
    }
    return RunSlowLink() ? 0 : 1;
}
