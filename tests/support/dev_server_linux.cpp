/*
 * Starts the development server as a child process on Linux and stops it again. The constructor
 * forks and execs the program, with its standard output on a pipe and its error output in a
 * temporary file, then reads the first output line to learn the port. stop sends signals and reaps
 * the child through waitFor. A constructor that throws runs no destructor, so once the child
 * exists the constructor calls stop itself before throwing.
 */
#include "tests/support/dev_server.h"

#include "tests/support/host_helper_link.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace trimelon::testing {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kStopGrace = std::chrono::seconds(5);

std::string serverPath()
{
    const char* dir = std::getenv("TRIMELON_BIN_DIR");
    // An unset variable and an empty one both count as missing.
    if (dir == nullptr || *dir == '\0')
        throw std::runtime_error("DevServer: TRIMELON_BIN_DIR is not set");
    return std::string(dir) + "/trimelon-devserver";
}

// A file that cannot be opened gives an empty text.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits for the child for at most `limit`; true when it has been reaped, with its
// wait status in `status` (-1 when it was reaped elsewhere).
bool waitFor(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        int s = 0;
        // WNOHANG turns this into a poll every 10 ms instead of a blocking wait, so the time limit
        // holds.
        const pid_t r = waitpid(pid, &s, WNOHANG);
        // ECHILD means there is no such child left to reap.
        if (r == pid || (r < 0 && errno == ECHILD)) {
            if (status)
                *status = r == pid ? s : -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

DevServer::DevServer(std::vector<std::string> extraArgs)
{
    const std::string program = serverPath();
    // Checking before the fork gives a clear message for a missing program, instead of a child
    // that exits with 127.
    if (access(program.c_str(), X_OK) != 0)
        throw std::runtime_error("DevServer: cannot run " + program);

    std::vector<std::string> args{program, "--port", "0", "--db", ":memory:", "--seed", "none"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // These pointers point into the strings of args, which stay alive until execv.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // mkstemp replaces the six X characters in place, so errTemplate then holds the file's real
    // name.
    char errTemplate[] = "/tmp/trimelon-devserver-err-XXXXXX";
    const int errFd = mkstemp(errTemplate);
    if (errFd < 0)
        throw std::runtime_error("DevServer: cannot create a file for the server's errors");
    const std::string errPath = errTemplate;

    int out[2];
    if (pipe(out) != 0) {
        close(errFd);
        unlink(errPath.c_str());
        throw std::runtime_error("DevServer: pipe failed");
    }

    m_pid = fork();
    if (m_pid < 0) {
        close(out[0]);
        close(out[1]);
        close(errFd);
        unlink(errPath.c_str());
        throw std::runtime_error("DevServer: fork failed");
    }
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        close(errFd);
        execv(program.c_str(), argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and buffers copied from the
        // parent, and 127 is the usual status for a program that could not be run.
        _exit(127);
    }
    // The parent's copy of the write end must be closed, or read would never see end of file when
    // the server exits.
    close(out[1]);
    close(errFd);

    // Read the first line, "port=N", within the time limit.
    std::string line;
    bool gotLine = false;
    const auto end = std::chrono::steady_clock::now() + kStartTimeout;
    while (!gotLine) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{out[0], POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        char c;
        // Reading one byte at a time stops right at the newline, and each byte waits only for the
        // time still left.
        const ssize_t n = read(out[0], &c, 1);
        if (n <= 0)
            break;
        if (c == '\n')
            gotLine = true;
        else
            line.push_back(c);
    }

    // A first line other than "port=N", or one where atoi yields 0 or less, leaves m_port at 0 and
    // counts as a failed start.
    if (gotLine && line.rfind("port=", 0) == 0)
        m_port = std::atoi(line.c_str() + 5);

    if (m_port <= 0) {
        close(out[0]);
        // Stopping first means the child has exited before its error file is read.
        stop();
        const std::string errors = readFile(errPath);
        unlink(errPath.c_str());
        throw std::runtime_error("DevServer: the server did not start (first line \"" + line +
                                 "\"): " + errors);
    }
    unlink(errPath.c_str()); // the server keeps writing to the open file

    // Keep draining standard output so the server never blocks on a full pipe;
    // the thread ends when the server closes its end.
    std::thread([fd = out[0]] {
        char buffer[4096];
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        close(fd);
    }).detach();
}

DevServer::~DevServer() { stop(); }

int DevServer::stop()
{
    if (m_pid <= 0)
        return -1;
    int status = -1;
    kill(m_pid, SIGTERM);
    // If the child is not reaped within the grace time, SIGKILL follows. status stays -1 if even
    // the second wait runs out.
    if (!waitFor(m_pid, kStopGrace, &status)) {
        kill(m_pid, SIGKILL);
        waitFor(m_pid, std::chrono::seconds(5), &status);
    }
    // Clearing the pid makes a second call return -1 without sending a signal, as when the
    // destructor runs after an explicit stop.
    m_pid = -1;
    return status;
}

} // namespace trimelon::testing
