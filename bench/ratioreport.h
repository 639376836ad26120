#pragma once

// Console output of Google Benchmark, followed by a table that sets each of
// our measurements beside its baseline from the same run.

#include <benchmark/benchmark.h>

#include <chrono>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dotwren::bench {

struct Comparison
{
    std::string row;      ///< What is compared, for the table.
    std::string subject;  ///< Benchmark name (without aggregate suffix) of our code.
    std::string baseline; ///< Benchmark name of what it is held against.
    double target;        ///< Ratio the subject should stay within; 0 for none.
};

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(std::vector<Comparison> comparisons);

    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

private:
    /// Median seconds per iteration and the number of repetitions behind it.
    std::pair<double, int64_t> medianOf(const std::string &name) const;

    std::vector<Comparison> m_comparisons;
    // Seconds per iteration of every repetition, by benchmark name.
    std::map<std::string, std::vector<double>> m_seconds;
    std::map<std::string, std::pair<double, int64_t>> m_reportedMedian;
};

/// Runs the benchmarks selected on the command line. The ratio table goes
/// after the console output; it is left out when another output format is
/// asked for (--benchmark_format), whose reporter Google Benchmark picks.
int runWithRatios(int argc, char **argv, std::vector<Comparison> comparisons);

/// Median of `values` (which it sorts); 0 for none.
double median(std::vector<double> values);

/// Processor seconds of every thread of this process so far.
double processorSeconds();

/// The time that some work took, on the clock and on the processors of every
/// thread of this process; negative when it failed.
struct Took
{
    double wall = -1;
    double cpu = -1;
};

template<typename Work>
Took timed(Work &&work)
{
    const double cpuStart = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = work();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const double cpu = processorSeconds() - cpuStart;
    return ok ? Took{wall.count(), cpu} : Took{};
}

/// Our work and a baseline timed in pairs, with the ratios taken pair by pair.
struct PairedTimes
{
    std::vector<double> ours, base, ratio, oursCpu, baseCpu, cpuRatio;

    void add(const Took &a, const Took &b);
    /// The medians as the counters ours_ms, BASE_ms, ratio, ours_cpu_ms,
    /// BASE_cpu_ms and cpu_ratio.
    void count(benchmark::State &state, const std::string &baseName) const;
};

} // namespace dotwren::bench
