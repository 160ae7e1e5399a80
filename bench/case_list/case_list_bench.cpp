// Figures of the case list for "Все года" (select * from recs r ORDER BY r.id ASC):
//
//   case_list_bench                      starts the development server itself with
//                                        20,000 and then 200,000 demo cases
//   case_list_bench --server HOST:PORT --user NAME --password TEXT
//                                        the same against any server of the framework
//
// For each size, after one warm-up of each: 21 ExecuteList calls alone, each followed
// by a run of the case list's own LoadList, from sending the query to the grid ready
// to paint (adapter made, column types, captions, colours, formats and Resize done,
// on the list page of an offscreen main window; the previous list freed as LoadList
// frees it), and the medians of both; the peak resident
// growth of that path in a fresh process against the answer's size; a title click
// sorting the rows by number, by surname and by attack date (first click, then the
// second, descending); and the paint of the rows in sight at row 1 and at the row
// 10 before the end. The last line is "LoadList/ExecuteList R", R the larger of the
// two sizes' ratios of the whole path to the call alone.
#include <QApplication>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/bench_figures.h"
#include "bench/support/bench_target.h"
#include "records/constants.h"
#include "server_link/connection.h"
#include "server_link/rest_client.h"
#include "sql/sort_orders.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/pages/case_list.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/case_list_query.h"
#include "windows/platform/sql_table_grid.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;
using bench::Target;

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
        m_window->state().OrderBy = ToggleSortOrder("", OrderById);
        m_window->state().CurrentMode = 0;
        m_window->resize(1000, 700);
        m_window->show();
        QApplication::processEvents();
    }
    ~ListWindow() { delete m_window; }
    ListWindow(const ListWindow&) = delete;
    ListWindow& operator=(const ListWindow&) = delete;

    QTableView& grid() const { return *m_window->caseListPage()->dgList(); }
    // LoadList; the adapter it made, or nullptr when the query failed. Nothing here
    // holds the previous table: LoadList frees it as it does in the program. (The new
    // table is made while the previous one lives, so their addresses differ.)
    TSQLTableToGrid* show() const
    {
        const TSQLTable* before = ListTable.get();
        m_window->caseListPage()->LoadList();
        return ListTable.get() != before ? TSQLTableToGrid::From(&grid()) : nullptr;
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
    const long before = bench::ResetPeakMemory();
    TSQLTableToGrid* adapter = list.show();
    list.grid().viewport()->grab();
    std::printf("%.2f %zu\n", bench::PeakGrowthMiB(before), adapter ? adapter->Table().AnswerSize() : 0);
    return 0;
}

double PeakMemoryMB(const Target& t, std::size_t& answerBytes)
{
    double mb = -1;
    answerBytes = 0;
    std::sscanf(bench::RunPeakChild(t, {}).c_str(), "%lf %zu", &mb, &answerBytes);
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
    constexpr int Repeats = 21;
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

    ListWindow list;
    QTableView& grid = list.grid();
    TSQLTableToGrid* adapter = list.show(); // warm-up
    QApplication::processEvents();
    // the call alone and the whole path in turns, so that a busy machine weighs on both
    std::vector<double> call, whole;
    for (int i = 0; i < Repeats && adapter; ++i) {
        {
            const auto start = Clock::now();
            auto table = client.ExecuteList(sql);
            call.push_back(Ms(Clock::now() - start));
        }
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
    for (const SortCase s :
         {SortCase{"number", "id"}, SortCase{"surname", "fam"}, SortCase{"attack date", "DateNapad"}}) {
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
        std::printf("  title click by %-11s %8.1f ms ascending, %.1f ms descending\n", s.name, times[0],
                    times[1]);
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
    std::vector<std::string> childArgs;
    if (const auto child = bench::PeakChildTarget(argc, argv, childArgs)) {
        QApplication app(argc, argv);
        return PeakChild(*child);
    }
    const std::optional<Target> external = bench::TargetFromArguments(argc, argv);
    QApplication app(argc, argv);
    std::printf("statement: %s\n", CaseListStatement().c_str());
    double ratio = -1;
    if (external) {
        ratio = Run(*external, "server " + external->Address());
    } else {
        for (int cases : {20000, 200000}) {
            const bench::DemoServer server(cases);
            ratio = std::max(ratio, Run(server.target(), std::to_string(cases) + " cases"));
        }
    }
    std::printf("LoadList/ExecuteList %.2f\n", ratio);
    return ratio > 0 ? 0 : 1;
}
