// Writes the shape of the case-list export, 20,000 rows of 33 columns of texts and
// numbers, into "список дп.xls" and saves it; prints the time and peak memory, and the
// ratio to LibreOffice converting the same data from CSV to .xls when it is installed.
//
//   xls_save_bench [TEMPLATE] [ROWS]
// TEMPLATE defaults to data/templates/список дп.xls beside the program.
// Target: the save under 0.5 s, at least 5 times faster than LibreOffice.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "xls/xls_workbook.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The value of one cell of the export: a running number, dates as texts, yes/no flags,
// names and addresses in Cyrillic, as the case list holds them.
std::string cellText(int row, int col)
{
    static const char* names[] = {"Иванов", "Петрова", "Сидоренко", "Кузнецов", "Смирнова"};
    static const char* places[] = {"Лес", "Садовый участок", "Двор", "Парк", "Берег реки"};
    switch (col) {
    case 2: return "ГБУЗ Городская поликлиника №" + std::to_string(row % 40 + 1);
    case 3: return names[row % 5];
    case 4: return "Иван";
    case 5: return "Петрович";
    case 6:
    case 10:
    case 12:
    case 13: return std::to_string(row % 28 + 1) + ".0" + std::to_string(row % 9 + 1) + ".2022";
    case 9:
    case 11: return std::to_string(row % 28 + 1) + ".05.2022 1" + std::to_string(row % 10) + ":30";
    case 26: return places[row % 5];
    case 27: return "Тарвенский район";
    case 28: return "с. Колосово-" + std::to_string(row % 300);
    case 29: return "ул. Лесная";
    case 32: return "ГОЛЕНЬ";
    case 33: return row % 7 ? "" : "повторное обращение " + std::to_string(row);
    default: return (row + col) % 3 ? "Н" : "Д";
    }
}

std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

int main(int argc, char** argv)
{
    fs::path exe = fs::canonical("/proc/self/exe").parent_path();
    std::string templ = argc > 1 ? argv[1] : (exe / "data" / "список дп.xls").string();
    int rows = argc > 2 ? std::atoi(argv[2]) : 20000;
    fs::path dir = fs::temp_directory_path() / ("xls-save-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);

    auto t0 = Clock::now();
    TXLSWorkbook book;
    if (book.Open(templ) != xlsOpenOk) {
        std::fprintf(stderr, "cannot open %s: %s\n", templ.c_str(), book.LastError().c_str());
        return 1;
    }
    IXLSWorksheet& sheet = *book.WorkSheets(1);
    for (int r = 1; r <= rows; ++r) {
        sheet.Cells(r + 1, 1).SetValue(static_cast<double>(r));
        for (int c = 2; c <= 33; ++c)
            sheet.Cells(r + 1, c).SetValue(cellText(r, c));
        if (r % 11 == 0) // an infected case: the row is coloured, as the export does
            sheet.RCRange(r + 1, 1, r + 1, 33).SetInteriorColor(0x006464FA);
    }
    double fill = seconds(t0);

    auto t1 = Clock::now();
    std::string out = (dir / "список дп bench.xls").string();
    book.SaveAs(out);
    double save = seconds(t1);

    std::printf("rows x columns           %d x 33\n", rows);
    std::printf("fill (open + cells)      %.3f s\n", fill);
    std::printf("save                     %.3f s   (target < 0.5 s)\n", save);
    std::printf("file size                %.1f MiB\n", fs::file_size(out) / 1048576.0);
    std::printf("peak memory (max RSS)    %.1f MiB\n", peakKiB() / 1024.0);

    // LibreOffice converting the same data from CSV, when it is installed.
    if (std::system("command -v soffice >/dev/null 2>&1") == 0) {
        std::string csv = (dir / "cases.csv").string();
        {
            std::ofstream f(csv);
            for (int r = 1; r <= rows; ++r) {
                f << r;
                for (int c = 2; c <= 33; ++c)
                    f << ',' << '"' << cellText(r, c) << '"';
                f << '\n';
            }
        }
        std::string profile = "file://" + (dir / "profile").string();
        std::string warm = "soffice -env:UserInstallation=" + shellQuote(profile) +
                           " --headless --terminate_after_init >/dev/null 2>&1";
        std::system(warm.c_str()); // the first start creates the profile: not counted
        std::string command = "soffice -env:UserInstallation=" + shellQuote(profile) +
                              " --headless --infilter=CSV:44,34,76 --convert-to 'xls:MS Excel 97' --outdir " +
                              shellQuote(dir.string()) + " " + shellQuote(csv) + " >/dev/null 2>&1";
        auto t2 = Clock::now();
        int rc = std::system(command.c_str());
        double office = seconds(t2);
        if (rc == 0 && fs::exists(dir / "cases.xls")) {
            std::printf("LibreOffice CSV -> xls   %.3f s\n", office);
            std::printf("ratio LibreOffice/save   %.1f x   (target >= 5)\n", office / save);
        } else {
            std::printf("LibreOffice conversion failed; no ratio\n");
        }
    } else {
        std::printf("LibreOffice not installed; no ratio\n");
    }
    fs::remove_all(dir);
    return 0;
}
