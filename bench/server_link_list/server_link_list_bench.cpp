// Figures of ExecuteList("select * from recs r") on loopback, and over links of
// several speeds.
//
//   server_link_list_bench                      starts the development server itself
//                                               (20,000 and 200,000 demo cases, both
//                                               answer layouts), then the link table
//   server_link_list_bench --links-only          only the link table below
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
// The link table (root only): the list of 20,000 cases from a development server that
// compresses answers for those who ask, as the framework's server does, over the
// loopback of a network namespace of the benchmark's own (bench/support/link_namespace.h),
// unshaped and shaped to 1 Gbit/s, 100 Mbit/s and 10 Mbit/s. At each speed: our client
// with compression off, on and auto, and a framework-like client (a raw libcurl GET
// that asks for no compression, as the framework's client, parsed into the same
// table), called in turns. Per client the first call after the login, the median of
// the calls after it and the bytes that crossed the link per call. Goals: auto never slower than the
// framework-like client (within 5 % for noise) and at least 5x faster at 10 Mbit/s;
// the program ends with status 1 when one is missed. Unshaped, the stand-in can only
// tie with auto, which then makes the same call; the 1.5x wanted there is against the
// framework's own client, whose parsing is slower than ours.
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <simdjson.h>

#include "bench/support/bench_figures.h"
#include "bench/support/bench_target.h"
#include "bench/support/link_namespace.h"
#include "server_link/rest_client.h"
#include "server_link/session_auth.h"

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

    // The answer's text, with room for the parser's padding after it.
    std::string Fetch(const std::string& sql)
    {
        std::string out;
        Perform(Signed("root"), sql, nullptr, &out);
        out.reserve(out.size() + simdjson::SIMDJSON_PADDING);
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

// Bytes the loopback of this process's network namespace has carried (each packet
// counted once).
long long LoopbackBytes()
{
    std::ifstream in("/proc/self/net/dev");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || line.substr(0, colon).find("lo") == std::string::npos ||
            line.substr(0, colon).find_first_not_of(" lo") != std::string::npos)
            continue;
        return std::stoll(line.substr(colon + 1));
    }
    return 0;
}

struct LinkFigures {
    double firstMs = -1;   // the first call after the login
    double callMs = -1;    // the median of the calls after it
    double mbPerCall = -1; // bytes across the link per call, both ways
    int rows = -1;
};

const char* const LinkClients[] = {"compression off", "compression on", "compression auto", "framework-like"};

// The child's side of one link speed, run inside the namespace: a development server
// that compresses for those who ask and the four clients, logged in side by side and
// called in turns, so that whatever else the machine does weighs on each alike; one
// line per client: "<client>\t<first ms> <call ms> <MB per call> <rows>".
int LinkRow(int repeats)
{
    const std::string sql = "select * from recs r";
    const bench::DemoServer server(20000, {"--gzip"});
    const Target& t = server.target();
    // the server builds its first answer, and this process its first table, slower
    TSQLTable::Parse(RawSession(t).Fetch(sql));

    auto model = CreateModel();
    std::vector<std::unique_ptr<TSQLHttpClient>> ours;
    for (const CompressionMode mode : {CompressionMode::Off, CompressionMode::On, CompressionMode::Auto}) {
        ours.push_back(
            std::make_unique<TSQLHttpClient>(t.host, t.port, *model, HttpTimeouts{}, HttpSecurity{}, mode));
        if (!ours.back()->SetUser(t.user, t.password))
            return 1;
    }
    // The framework's client asks for no compression; it reads the whole answer, then
    // parses it (here with our parser).
    RawSession raw(t);
    if (!raw.ok())
        return 1;
    auto call = [&](std::size_t client) {
        if (client < ours.size()) {
            auto table = ours[client]->ExecuteList(sql);
            return table ? table->RowCount() : -1;
        }
        auto table = TSQLTable::Parse(raw.Fetch(sql));
        return table ? table->RowCount() : -1;
    };

    constexpr std::size_t Clients = std::size(LinkClients);
    LinkFigures figures[Clients];
    std::vector<double> times[Clients];
    long long bytes[Clients] = {};
    for (int round = 0; round <= repeats; ++round) {
        for (std::size_t i = 0; i < Clients; ++i) {
            const long long before = LoopbackBytes();
            const auto start = Clock::now();
            const int rows = call(i);
            const double ms = Ms(Clock::now() - start);
            bytes[i] += LoopbackBytes() - before;
            if (round == 0) {
                figures[i].rows = rows;
                figures[i].firstMs = ms;
            } else {
                times[i].push_back(ms);
                if (rows != figures[i].rows)
                    figures[i].rows = -1;
            }
        }
    }
    for (std::size_t i = 0; i < Clients; ++i)
        std::printf("%s\t%.1f %.1f %.2f %d\n", LinkClients[i], figures[i].firstMs, Median(times[i]),
                    static_cast<double>(bytes[i]) / (repeats + 1) / 1e6, figures[i].rows);
    return 0;
}

std::map<std::string, LinkFigures> ReadLinkRow(const std::string& output)
{
    std::map<std::string, LinkFigures> row;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        LinkFigures f;
        std::istringstream(line.substr(tab + 1)) >> f.firstMs >> f.callMs >> f.mbPerCall >> f.rows;
        row[line.substr(0, tab)] = f;
    }
    return row;
}

// Prints the link table; false when a goal is missed or the table could not be made.
bool RunLinkTable()
{
    struct Link {
        const char* name;
        const char* rate; // tc's words; "" unshaped
        int repeats;
    } const links[] = {{"unshaped", "", 25},
                       {"1 Gbit/s", "1gbit", 25},
                       {"100 Mbit/s", "100mbit", 7},
                       {"10 Mbit/s", "10mbit", 3}};
    std::printf(
        "\nthe list of 20,000 cases over a namespace's loopback, the server compressing for those who ask\n");
    bench::LinkNamespace space;
    if (!space.Ok()) {
        std::printf("no link table: %s\n", space.Problem().c_str());
        return false;
    }
    std::printf("%-11s %-17s %6s %10s %9s %9s %11s\n", "link", "client", "rows", "first ms", "call ms",
                "MB/call", "vs fw-like");
    bool met = true;
    std::vector<std::string> goals;
    for (const Link& link : links) {
        if (!space.Shape(link.rate)) {
            std::printf("%-11s tc refused the shaping\n", link.name);
            return false;
        }
        const bench::ProgramRun run = space.RunInside(
            {bench::SelfPath(), "--link-row", std::to_string(link.repeats)});
        if (bench::LinkNamespace::Interrupted())
            return false;
        auto row = ReadLinkRow(run.output);
        const double framework = row.count(LinkClients[3]) ? row[LinkClients[3]].callMs : -1;
        for (const char* client : LinkClients) {
            if (!row.count(client)) {
                std::printf("%-11s %-17s no figures (exit %d)\n", link.name, client, run.exitCode);
                met = false;
                continue;
            }
            const LinkFigures& f = row[client];
            std::printf("%-11s %-17s %6d %10.1f %9.1f %9.2f %10.2fx\n", link.name, client, f.rows, f.firstMs,
                        f.callMs, f.mbPerCall, f.callMs > 0 ? framework / f.callMs : 0.0);
            if (f.rows != 20000)
                met = false;
        }
        std::fflush(stdout);
        if (!row.count(LinkClients[2]) || framework <= 0)
            continue;
        const double speedUp = framework / row[LinkClients[2]].callMs;
        const bool notSlower = speedUp >= 0.95;
        met = met && notSlower;
        char line[200];
        std::snprintf(line, sizeof line, "%-11s auto is %.2fx the framework-like client: not slower %s",
                      link.name, speedUp, notSlower ? "met" : "NOT MET");
        std::string goal = line;
        if (std::string(link.rate) == "10mbit") {
            const bool fast = speedUp >= 5;
            met = met && fast;
            goal += fast ? ", at least 5x met" : ", at least 5x NOT MET";
        } else if (std::string(link.rate).empty()) {
            // the stand-in parses with our own parser, so unshaped it can only tie
            goal += speedUp >= 1.5 ? ", at least 1.5x met"
                                   : ", at least 1.5x not shown (the stand-in parses with our parser)";
        }
        goals.push_back(goal);
    }
    for (const std::string& goal : goals)
        std::printf("%s\n", goal.c_str());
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
    if (argc == 3 && std::string(argv[1]) == "--link-row") {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return LinkRow(std::max(1, std::atoi(argv[2])));
    }
    if (argc == 2 && std::string(argv[1]) == "--links-only") {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return RunLinkTable() ? 0 : 1;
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
    return RunLinkTable() ? 0 : 1;
}
