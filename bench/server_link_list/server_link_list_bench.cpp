// Figures of ExecuteList("select * from recs r") on loopback.
//
//   server_link_list_bench                      starts the development server itself
//                                               (20,000 and 200,000 demo cases, both
//                                               answer layouts)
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
#include <curl/curl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <simdjson.h>

#include "server_link/rest_client.h"
#include "server_link/session_auth.h"
#include "tests/support/dev_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Target {
    std::string host;
    std::string port;
    std::string user = "Admin";
    std::string password = "kvartel";
};

// A session of our own for the bare transfers: the same login, made with raw libcurl.
class RawSession {
public:
    explicit RawSession(const Target& t)
        : m_base("http://" + t.host + ":" + t.port + "/")
    {
        m_curl = curl_easy_init();
        const std::string hash = PasswordHashHexa(t.password);
        Get("root/Timestamp", {});
        const std::string nonce = Member(Get("root/Auth?UserName=" + UrlEncode(t.user), {}), "result");
        const std::string clientNonce = NewClientNonce();
        const std::string answer =
            Get("root/Auth?UserName=" + UrlEncode(t.user) + "&Password=" +
                    LoginProof("root", nonce, clientNonce, t.user, hash) + "&ClientNonce=" + clientNonce,
                {});
        const std::string result = Member(answer, "result");
        m_session = SessionIdFromResult(result);
        m_key = SessionPrivateKey(result, hash);
        m_logon = Member(answer, "logonname");
    }
    ~RawSession()
    {
        if (m_session)
            Get(Signed("root/Auth?UserName=" + UrlEncode(m_logon) + "&Session=" + std::to_string(m_session)), {});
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
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            Clock::now().time_since_epoch())
                            .count();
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
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION,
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

long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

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
    { std::ofstream("/proc/self/clear_refs") << "5"; } // reset the high-water mark
    const long before = StatusKb("VmRSS");
    auto table = client.ExecuteList(sql);
    // the high-water mark is brought up to date lazily; the table still held counts
    // through the current size
    const long peak = std::max(StatusKb("VmHWM"), StatusKb("VmRSS"));
    std::printf("%.2f %d\n", (peak - before) / 1024.0, table ? table->RowCount() : -1);
    return 0;
}

std::string SelfPath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// Peak resident growth of one ExecuteList, measured in a new process of its own.
double PeakMemoryMB(const Target& t, const std::string& sql, int& rowsOut)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        const std::string self = SelfPath();
        const std::string server = t.host + ":" + t.port;
        execl(self.c_str(), self.c_str(), "--peak-child", server.c_str(), t.user.c_str(),
              t.password.c_str(), sql.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    double mb = -1;
    rowsOut = -1;
    std::sscanf(out.c_str(), "%lf %d", &mb, &rowsOut);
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
    std::printf("%-26s %7d %8.2f %9.2f %8.2f %8.2f %7.2fx %10.0f %9.0f %8.1f %6.2fx\n", label.c_str(),
                rows, mb, w, p, f, w / f, rows / (w / 1000.0), mb / (p / 1000.0), peakMB,
                peakMB / (static_cast<double>(bytes) / (1024.0 * 1024.0)));
}

void Header()
{
    std::printf("%-26s %7s %8s %9s %8s %8s %8s %10s %9s %8s %7s\n", "case", "rows", "MB", "call ms",
                "parse ms", "floor ms", "call/fl", "rows/s", "parse MB/s", "peak MiB", "peak/ans");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::string(argv[1]) == "--peak-child") {
        Target t;
        const std::string hp = argv[2];
        t.host = hp.substr(0, hp.rfind(':'));
        t.port = hp.substr(hp.rfind(':') + 1);
        t.user = argv[3];
        t.password = argv[4];
        return PeakChild(t, argv[5]);
    }
    std::optional<Target> external;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--server") {
            const std::string hp = next();
            const std::size_t colon = hp.rfind(':');
            if (!external)
                external.emplace();
            external->host = hp.substr(0, colon);
            external->port = colon == std::string::npos ? "8078" : hp.substr(colon + 1);
        } else if (arg == "--user") {
            if (!external)
                external.emplace();
            external->user = next();
        } else if (arg == "--password") {
            if (!external)
                external.emplace();
            external->password = next();
        } else {
            std::fprintf(stderr,
                         "usage: %s [--server HOST:PORT --user NAME --password TEXT]\n", argv[0]);
            return 2;
        }
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::printf("JSON stage 1 kernel: %s; medians of 10; peak = resident growth of one call in a new process\n",
                simdjson::get_active_implementation()->name().c_str());
    Header();
    if (external) {
        if (external->host.empty()) {
            std::fprintf(stderr, "--server HOST:PORT is needed\n");
            return 2;
        }
        Run(*external, "server, limit 20000", "select * from recs r limit 20000");
        Run(*external, "server, limit 200000", "select * from recs r limit 200000");
        return 0;
    }
    if (!std::getenv("TRIMELON_BIN_DIR"))
        setenv("TRIMELON_BIN_DIR", TRIMELON_DEFAULT_BIN_DIR, 0);
    for (int cases : {20000, 200000}) {
        for (bool expanded : {true, false}) {
            std::vector<std::string> args = {"--seed", "demo", "--cases", std::to_string(cases)};
            if (!expanded)
                args.push_back("--not-expanded");
            trimelon::testing::DevServer server(args);
            Target t;
            t.host = server.host();
            t.port = server.portText();
            Run(t, std::to_string(cases) + (expanded ? " expanded" : " not expanded"),
                "select * from recs r");
        }
    }
    return 0;
}
