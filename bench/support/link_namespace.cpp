/*
 * Creates a private network namespace named after this process, brings its loopback up, and
 * optionally puts a tbf rate limit on that loopback; programs run inside it through `ip netns
 * exec`. A SIGINT, SIGTERM or SIGHUP handler records the signal and forwards SIGTERM to the child
 * being run, and the destructor then clears the namespace and exits with 128 plus the signal.
 * Namespaces left by runs whose process no longer exists are cleared before a new one is made.
 */
#include "bench/support/link_namespace.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bench {

namespace {

// PID of the program RunInside is waiting on, or 0; RunProgram fills it so that the signal handler
// knows whom to stop.
std::atomic<pid_t> runningInside{0};
// Number of the stop signal, 0 until one arrives; once set, RunInside starts nothing and the
// destructor ends the program.
volatile std::sig_atomic_t stopSignal = 0;

// Only records the signal and sends SIGTERM to the child; the namespace is removed later, in the
// destructor.
void OnStopSignal(int signal)
{
    stopSignal = signal;
    if (const pid_t pid = runningInside.load(); pid > 0)
        kill(pid, SIGTERM);
}

constexpr const char* NamePrefix = "trimelon-bench-";

int Run(const std::vector<std::string>& words) { return RunProgram(words).exitCode; }

// Ends every process inside namespace `name` (all of them started by this benchmark).
void EndProcessesInside(const std::string& name)
{
    // `ip netns pids` prints one PID per line; our own PID is skipped so the benchmark does not
    // kill itself.
    std::istringstream pids(RunProgram({"ip", "netns", "pids", name}).output);
    for (pid_t pid = 0; pids >> pid;)
        if (pid > 0 && pid != getpid())
            kill(pid, SIGKILL);
}

// Namespaces of earlier runs whose process is gone.
void RemoveLeftBehind()
{
    DIR* dir = opendir("/run/netns");
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(NamePrefix, 0) != 0)
            continue;
        // The text after the prefix is the PID of the run that made the namespace, e.g.
        // "trimelon-bench-4321" gives 4321; kill(pid, 0) failing with ESRCH means that process is
        // gone.
        const long pid = std::strtol(name.c_str() + std::char_traits<char>::length(NamePrefix), nullptr, 10);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            stale.push_back(name);
    }
    closedir(dir);
    // Names are collected first and deleted only after closedir, so /run/netns is not changed
    // while it is being read.
    for (const std::string& name : stale) {
        EndProcessesInside(name);
        Run({"ip", "netns", "delete", name});
    }
}

} // namespace

LinkNamespace::LinkNamespace() : m_name(NamePrefix + std::to_string(getpid()))
{
    if (geteuid() != 0) {
        m_problem = "a network namespace needs root";
        return;
    }
    // Handlers are installed before the namespace exists, so a signal during setup is still
    // recorded and honoured by the destructor.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action { };
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    RemoveLeftBehind();
    if (Run({"ip", "netns", "add", m_name}) != 0) {
        m_problem = "ip netns add " + m_name + " failed";
        return;
    }
    if (Run({"ip", "netns", "exec", m_name, "ip", "link", "set", "lo", "up"}) != 0) {
        m_problem = "the loopback of " + m_name + " did not come up";
        Remove();
    }
}

LinkNamespace::~LinkNamespace()
{
    if (Ok())
        Remove();
    // E.g. SIGINT (2) ends the program with status 130; _Exit runs no atexit handlers, so stdout
    // is flushed by hand first.
    if (stopSignal != 0) {
        std::fflush(stdout);
        std::_Exit(128 + stopSignal);
    }
}

void LinkNamespace::Remove()
{
    EndProcessesInside(m_name);
    Run({"ip", "netns", "delete", m_name});
}

bool LinkNamespace::Shape(const std::string& rate)
{
    if (rate.empty()) {
        if (!m_shaped)
            return true;
        // m_shaped stays true when tc fails to delete, and the call then reports false.
        m_shaped = Run({"ip", "netns", "exec", m_name, "tc", "qdisc", "del", "dev", "lo", "root"}) != 0;
        return !m_shaped;
    }
    // "replace" installs the tbf whether or not a qdisc is already on the loopback.
    m_shaped = Run({"ip", "netns", "exec", m_name, "tc", "qdisc", "replace", "dev", "lo", "root", "tbf",
                    "rate", rate, "burst", "256kb", "latency", "50ms"}) == 0;
    return m_shaped;
}

ProgramRun LinkNamespace::RunInside(const std::vector<std::string>& words)
{
    // After a stop signal nothing more is started; the default ProgramRun is returned.
    if (stopSignal != 0)
        return {};
    std::vector<std::string> all = {"ip", "netns", "exec", m_name};
    all.insert(all.end(), words.begin(), words.end());
    return RunProgram(all, &runningInside);
}

bool LinkNamespace::Interrupted() { return stopSignal != 0; }

} // namespace bench
