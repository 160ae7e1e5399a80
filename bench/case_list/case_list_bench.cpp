// Figures of the case list for "Все года" (select * from recs r ORDER BY r.id ASC):
//
//   case_list_bench                      starts the development server itself with
//                                        20,000 and then 200,000 demo cases
//   case_list_bench --server HOST:PORT --user NAME --password TEXT
//                                        the same against any server of the framework
//
// For each size: the median of 11 ExecuteList calls alone; the median of 11 runs of
// the case list's own LoadList, from sending the query to the grid ready to paint
// (adapter made, column types, captions, colours, formats and Resize done, on the
// list page of an offscreen main window); the peak resident
// growth of that path in a fresh process against the answer's size; a title click
// sorting the rows by number, by surname and by attack date (first click, then the
// second, descending); and the paint of the rows in sight at row 1 and at the row
// 10 before the end. The last line is "LoadList/ExecuteList R", R the larger of the
// two sizes' ratios of the whole path to the call alone.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/constants.h"
#include "server_link/rest_client.h"
#include "sql/sort_orders.h"
#include "tests/support/dev_server.h"
#include "server_link/connection.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/pages/case_list.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/case_list_query.h"
#include "windows/platform/sql_table_grid.h"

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

// The case list's statement for "Все года", no list filter and the initial order.
std::string CaseListStatement() { return ListStatement(YearList[0], 0, ToggleSortOrder("", OrderById)); }

// The case list of a main window built without a server, as after login: the
// initial order, the year "Все года", the grid at its design size. LoadList sends
// its query through the global Client.
class ListWindow {
public:
    ListWindow()
    {
        m_window = new TfrmMain();
        OrderBy = ToggleSortOrder("", OrderById);
        CurrentMode = 0;
        m_window->resize(1000, 700);
        m_window->show();
        QApplication::processEvents();
    }
    ~ListWindow() { delete m_window; }
    ListWindow(const ListWindow&) = delete;
    ListWindow& operator=(const ListWindow&) = delete;

    QTableView& grid() const { return *m_window->caseListPage()->dgList(); }
    // LoadList; the adapter it made, or nullptr when the query failed.
    TSQLTableToGrid* show() const
    {
        const std::shared_ptr<TSQLTable> before = ListTable;
        LoadList();
        return ListTable != before ? TSQLTableToGrid::From(&grid()) : nullptr;
    }

private:
    TfrmMain* m_window;
};

// The global client LoadList uses, for the lifetime of the object.
class GlobalClient {
public:
    explicit GlobalClient(const Target& t) : m_model(CreateModel())
    {
        Client = std::make_unique<TSQLHttpClient>(t.host, t.port, *m_model);
    }
    ~GlobalClient()
    {
        ListTable.reset();
        Client.reset();
    }
    GlobalClient(const GlobalClient&) = delete;
    GlobalClient& operator=(const GlobalClient&) = delete;

private:
    std::unique_ptr<TSQLModel> m_model;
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

// The child's side of the peak measurement: the whole path once in a fresh process;
// prints the resident growth in MiB and the answer's bytes.
int PeakChild(const Target& t)
{
    GlobalClient global(t);
    if (!Client->SetUser(t.user, t.password)) {
        std::printf("-1 -1\n");
        return 1;
    }
    ListWindow list;
    { std::ofstream("/proc/self/clear_refs") << "5"; } // reset the high-water mark
    const long before = StatusKb("VmRSS");
    TSQLTableToGrid* adapter = list.show();
    list.grid().viewport()->grab();
    const long peak = std::max(StatusKb("VmHWM"), StatusKb("VmRSS"));
    std::printf("%.2f %zu\n", (peak - before) / 1024.0, adapter ? adapter->Table().AnswerSize() : 0);
    return 0;
}

std::string SelfPath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

double PeakMemoryMB(const Target& t, std::size_t& answerBytes)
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
        execl(self.c_str(), self.c_str(), "--peak-child", server.c_str(), t.user.c_str(), t.password.c_str(),
              static_cast<char*>(nullptr));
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
    answerBytes = 0;
    std::sscanf(out.c_str(), "%lf %zu", &mb, &answerBytes);
    return mb;
}

double PaintMs(QTableView& grid, int repeats)
{
    std::vector<double> times;
    grid.viewport()->grab(); // warm-up
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        grid.viewport()->grab();
        times.push_back(Ms(Clock::now() - start));
    }
    return Median(times);
}

// Returns the ratio of the whole path to ExecuteList alone, -1 when it failed.
double Run(const Target& t, const std::string& label)
{
    constexpr int Repeats = 11;
    GlobalClient global(t);
    TSQLHttpClient& client = *Client;
    if (!client.SetUser(t.user, t.password)) {
        std::printf("%s: login refused\n", label.c_str());
        return -1;
    }
    const std::string sql = CaseListStatement();
    auto first = client.ExecuteList(sql); // warm-up
    if (!first) {
        std::printf("%s: no table (status %d)\n", label.c_str(), client.LastErrorCode());
        return -1;
    }
    const int rows = first->RowCount();
    const double answerMB = static_cast<double>(first->AnswerSize()) / (1024.0 * 1024.0);
    first.reset();

    std::vector<double> call;
    for (int i = 0; i < Repeats; ++i) {
        const auto start = Clock::now();
        auto table = client.ExecuteList(sql);
        call.push_back(Ms(Clock::now() - start));
    }

    ListWindow list;
    QTableView& grid = list.grid();
    std::vector<double> whole;
    TSQLTableToGrid* adapter = nullptr;
    for (int i = 0; i < Repeats; ++i) {
        const auto start = Clock::now();
        adapter = list.show();
        whole.push_back(Ms(Clock::now() - start));
        QApplication::processEvents();
    }
    if (!adapter) {
        std::printf("%s: the grid path failed\n", label.c_str());
        return -1;
    }

    std::size_t peakAnswer = 0;
    const double peakMB = PeakMemoryMB(t, peakAnswer);

    const double c = Median(call), w = Median(whole);
    std::printf("%s: %d rows, answer %.1f MiB\n", label.c_str(), rows, answerMB);
    std::printf("  ExecuteList alone        %9.1f ms\n", c);
    std::printf("  query to grid ready      %9.1f ms   (%.2fx the call)\n", w, w / c);
    std::printf("  peak memory of the path  %9.1f MiB  (%.2fx the answer)\n", peakMB,
                peakAnswer ? peakMB / (static_cast<double>(peakAnswer) / (1024.0 * 1024.0)) : 0.0);

    const TSQLTable& table = adapter->Table();
    struct SortCase {
        const char* name;
        const char* column;
    };
    for (const SortCase s : {SortCase{"number", "id"}, SortCase{"surname", "fam"}, SortCase{"attack date", "DateNapad"}}) {
        const int field = table.FieldIndex(s.column);
        if (field < 0)
            continue;
        double times[2];
        for (int click = 0; click < 2; ++click) {
            const auto start = Clock::now();
            adapter->SortByField(field, click == 0);
            QApplication::processEvents();
            times[click] = Ms(Clock::now() - start);
        }
        std::printf("  title click by %-11s %8.1f ms ascending, %.1f ms descending\n", s.name, times[0], times[1]);
    }

    adapter->SetCurrentRow(1);
    QApplication::processEvents();
    const double top = PaintMs(grid, 20);
    const int late = std::max(1, adapter->GridRowCount() - 10);
    adapter->SetCurrentRow(late);
    QApplication::processEvents();
    const double bottom = PaintMs(grid, 20);
    std::printf("  paint of the rows in sight: row 1 %.2f ms, row %d %.2f ms (%.2fx)\n", top, late, bottom,
                bottom / top);
    return w / c;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && std::string(argv[1]) == "--peak-child") {
        QApplication app(argc, argv);
        Target t;
        const std::string hp = argv[2];
        t.host = hp.substr(0, hp.rfind(':'));
        t.port = hp.substr(hp.rfind(':') + 1);
        t.user = argv[3];
        t.password = argv[4];
        return PeakChild(t);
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
            std::fprintf(stderr, "usage: %s [--server HOST:PORT --user NAME --password TEXT]\n", argv[0]);
            return 2;
        }
    }
    QApplication app(argc, argv);
    std::printf("statement: %s\n", CaseListStatement().c_str());
    double ratio = -1;
    if (external) {
        if (external->host.empty()) {
            std::fprintf(stderr, "--server HOST:PORT is needed\n");
            return 2;
        }
        ratio = Run(*external, "server " + external->host + ":" + external->port);
    } else {
        if (!std::getenv("TRIMELON_BIN_DIR"))
            setenv("TRIMELON_BIN_DIR", TRIMELON_DEFAULT_BIN_DIR, 0);
        for (int cases : {20000, 200000}) {
            trimelon::testing::DevServer server({"--seed", "demo", "--cases", std::to_string(cases)});
            Target t;
            t.host = server.host();
            t.port = server.portText();
            ratio = std::max(ratio, Run(t, std::to_string(cases) + " cases"));
        }
    }
    std::printf("LoadList/ExecuteList %.2f\n", ratio);
    return ratio > 0 ? 0 : 1;
}
