/*
 * Timing and memory helpers shared by the benchmarks. Peak memory comes from a second run of the
 * same executable. RunPeakChild builds its --peak-child command line, and RunProgram forks it with
 * standard output on a pipe. The child, recognised by PeakChildTarget, does its step between
 * ResetPeakMemory and PeakGrowthMiB, which read sizes from /proc/self/status through StatusKb.
 */
#include "bench/support/bench_figures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace bench {

namespace {

// Reads a kB-valued field of /proc/self/status, matched as the line that starts with the field
// name and a colon; -1 when no line has it.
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

} // namespace

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes the vector by value, so sorting leaves the caller's samples alone. An odd count gives the
// middle sample and an even count the mean of the two middle ones: {4,1,3,2} sorts to 1,2,3,4 and
// gives (2+3)/2 = 2.5.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string RunPeakChild(const Target& target, const std::vector<std::string>& args)
{
    const std::string self = SelfPath();
    if (self.empty())
        return {};
    std::vector<std::string> words = {self, "--peak-child", target.Address(), target.user, target.password};
    words.insert(words.end(), args.begin(), args.end());
    return RunProgram(words).output;
}

ProgramRun RunProgram(const std::vector<std::string>& words, std::atomic<pid_t>* running)
{
    // execvp wants non-const char pointers, so they point into a private copy that lives until the
    // exec or the return.
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& w : copy)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    ProgramRun run;
    int fds[2];
    // An empty word list or a failed pipe leaves exitCode at -1 and starts nothing.
    if (words.empty() || pipe(fds) != 0)
        return run;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return run;
    }
    // In the child, standard output becomes the pipe's write end; status 127 reports an exec that
    // failed, such as a program not found in PATH.
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (running)
        running->store(pid);
    // The parent must close its write end, or read would never see end of file after the child
    // exits. Both read and waitpid are retried on EINTR, so a signal does not cut the output or
    // the wait short.
    close(fds[1]);
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (running)
        running->store(0);
    // A child ended by a signal reports 128 plus the signal's number, as shells do.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::string SelfPath()
{
    char path[4096];
    // readlink adds no terminator, so the length it returns sizes the string; one byte is kept
    // spare, and a failure gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::optional<Target> PeakChildTarget(int argc, char** argv, std::vector<std::string>& args)
{
    // A child's line is PROGRAM --peak-child HOST:PORT USER PASSWORD ARGS..., so fewer than five
    // words cannot be one. The address splits at its last colon: "h:9000" gives host h and port
    // 9000, while an address without a colon is all host with a fixed default port.
    if (argc < 5 || std::string(argv[1]) != "--peak-child")
        return std::nullopt;
    Target t;
    const std::string address = argv[2];
    const std::size_t colon = address.rfind(':');
    t.host = address.substr(0, colon);
    t.port = colon == std::string::npos ? "8078" : address.substr(colon + 1);
    t.user = argv[3];
    t.password = argv[4];
    args.assign(argv + 5, argv + argc);
    return t;
}

long ResetPeakMemory()
{
    // Writing 5 to clear_refs makes the kernel reset VmHWM to the current resident size, so the
    // later high-water mark covers only what follows.
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusKb("VmRSS");
}

double PeakGrowthMiB(long before)
{
    // the high-water mark is brought up to date lazily; what is still held counts
    // through the current size
    const long peak = std::max(StatusKb("VmHWM"), StatusKb("VmRSS"));
    // KiB over 1024 gives MiB: before 10240 and peak 61440 give 50.
    return static_cast<double>(peak - before) / 1024.0;
}

} // namespace bench
