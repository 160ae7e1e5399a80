#pragma once
// A network namespace of the benchmark's own whose loopback can be shaped to a link
// speed with a token bucket (tc tbf; netem is not available), so that a server and a
// client both run inside it see that speed. The machine's own loopback is never
// touched. Needs root and the ip and tc programs.
//
// The namespace is named "trimelon-bench-<pid>". It is removed by the destructor, and
// on SIGINT, SIGTERM or SIGHUP too: the handler ends the program running inside
// (RunInside), the destructor then ends whatever is still inside (the development
// server a killed child left behind) and removes the namespace, and the program
// ends with 128 + the signal. Namespaces that earlier runs left behind (their
// process is gone) are removed at the start.

#include <string>
#include <vector>

#include "bench/support/bench_figures.h"

namespace bench {

class LinkNamespace {
public:
    // Makes the namespace and brings its loopback up; Ok() says whether it worked,
    // Problem() why not.
    LinkNamespace();
    ~LinkNamespace();
    LinkNamespace(const LinkNamespace&) = delete;
    LinkNamespace& operator=(const LinkNamespace&) = delete;

    bool Ok() const { return m_problem.empty(); }
    const std::string& Problem() const { return m_problem; }

    // Shapes the loopback to `rate` in tc's words ("1gbit", "10mbit"); "" takes the
    // shaping away. False when tc refused.
    bool Shape(const std::string& rate);
    // Runs `words` inside the namespace to its end.
    ProgramRun RunInside(const std::vector<std::string>& words);
    // Whether a signal asked the benchmark to stop.
    static bool Interrupted();

private:
    void Remove();

    std::string m_name;
    std::string m_problem;
    bool m_shaped = false; // a tbf sits on the loopback
};

} // namespace bench
