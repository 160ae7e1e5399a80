#pragma once
// Figures the benchmarks share: times, medians, and the peak memory of one step
// measured in a fresh process of its own.
//
// The peak measurement runs the benchmark again as
//
//   PROGRAM --peak-child HOST:PORT USER PASSWORD ARGS...
//
// The child sees that command line through PeakChildTarget, does its step between
// ResetPeakMemory and PeakGrowthMiB and prints its figures on standard output, which
// RunPeakChild hands back to the parent.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/bench_target.h"

namespace bench {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d);
double Median(std::vector<double> v); // 0 for none

// The program at the benchmark's own path.
std::string SelfPath();

struct ProgramRun {
    std::string output; // its standard output
    int exitCode = -1;  // 128 + the signal when one ended it; -1 when it could not be run
};
// Runs `words` (the program, looked up in PATH, and its arguments) to its end. While it
// runs, `running` (when given) holds its process id, for a signal handler to end it.
ProgramRun RunProgram(const std::vector<std::string>& words, std::atomic<pid_t>* running = nullptr);

// The child's standard output ("" when it could not be run).
std::string RunPeakChild(const Target& target, const std::vector<std::string>& args);
// The target of a --peak-child command line and its ARGS; std::nullopt for any other.
std::optional<Target> PeakChildTarget(int argc, char** argv, std::vector<std::string>& args);

// Resets the resident high-water mark; returns the resident size (KiB) to count from.
long ResetPeakMemory();
// The peak resident growth in MiB since ResetPeakMemory gave `before`.
double PeakGrowthMiB(long before);

} // namespace bench
