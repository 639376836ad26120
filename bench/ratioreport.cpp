/*
 * Collects benchmark timings and prints how each subject compares with its baseline. runWithRatios
 * hands a RatioReporter to Google Benchmark, which calls ReportRuns as results arrive and Finalize
 * at the end; the first fills two maps keyed by benchmark name, the second reads them through
 * medianOf. PairedTimes works apart from that, inside a benchmark, turning paired timings into
 * counters.
 */
#include "ratioreport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

#include <time.h>
#include <unistd.h>

namespace dotwren::bench {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    // For 1, 2, 4, 9 mid is 2, so the result is (2 + 4) / 2 = 3; for three values mid is 1, the
    // middle one.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double processorSeconds()
{
    timespec now;
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void PairedTimes::add(const Took &a, const Took &b)
{
    // The six vectors grow together, so an index means the same pair in each. A failed Took holds
    // -1 and would be stored like a real time, so it has to be kept out before the call.
    ours.push_back(a.wall);
    base.push_back(b.wall);
    ratio.push_back(a.wall / b.wall);
    oursCpu.push_back(a.cpu);
    baseCpu.push_back(b.cpu);
    // A baseline that hardly takes the processor is not to divide by nothing.
    cpuRatio.push_back(a.cpu / std::max(b.cpu, 1e-9));
}

void PairedTimes::count(benchmark::State &state, const std::string &baseName) const
{
    state.counters["ours_ms"] = median(ours) * 1e3;
    state.counters[baseName + "_ms"] = median(base) * 1e3;
    // Not ours_ms over the baseline's: pairs 1/1, 2/4 and 9/3 give a median ratio of 1, while
    // their medians are 2 and 3.
    state.counters["ratio"] = median(ratio);
    state.counters["ours_cpu_ms"] = median(oursCpu) * 1e3;
    state.counters[baseName + "_cpu_ms"] = median(baseCpu) * 1e3;
    state.counters["cpu_ratio"] = median(cpuRatio);
}

RatioReporter::RatioReporter(std::vector<Comparison> comparisons)
    : ConsoleReporter(isatty(fileno(stdout)) ? OO_Color : OO_None)
    , m_comparisons(std::move(comparisons))
{
}

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        // A run that ended in an error must not enter the medians or the run counts.
        if (run.error_occurred)
            continue;
        // The adjusted time is per iteration in the run's own unit: 2.5 ms with a multiplier of
        // 1e3 becomes 0.0025 s, so benchmarks with different units can be compared.
        const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        if (run.run_type == Run::RT_Iteration)
            m_seconds[run.run_name.str()].push_back(seconds);
        else if (run.aggregate_name == "median")
            m_reportedMedian[run.run_name.str()] = {seconds, run.repetitions};
    }
}

namespace {

std::string formatTime(double seconds)
{
    char text[32];
    if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    return text;
}

} // namespace

std::pair<double, int64_t> RatioReporter::medianOf(const std::string &name) const
{
    // With --benchmark_report_aggregates_only only the aggregates arrive.
    if (const auto runs = m_seconds.find(name); runs != m_seconds.end())
        return {median(runs->second), int64_t(runs->second.size())};
    if (const auto reported = m_reportedMedian.find(name); reported != m_reportedMedian.end())
        return reported->second;
    return {0, 0};
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::ostream &out = GetOutputStream();
    bool header = false;
    for (const Comparison &c : m_comparisons) {
        const auto [s, sRuns] = medianOf(c.subject);
        const auto [b, bRuns] = medianOf(c.baseline);
        // A command-line filter may leave out either side; such a row is dropped, and the header
        // waits for the first complete one.
        if (sRuns == 0 || bRuns == 0)
            continue;
        if (!header) {
            out << "\nMedians of the repetitions, against the baseline of this run:\n";
            header = true;
        }
        char line[512];
        std::snprintf(line, sizeof line, "  %-40s %10s  baseline %10s  ratio %5.2f", c.row.c_str(),
                      formatTime(s).c_str(), formatTime(b).c_str(), b > 0 ? s / b : 0.0);
        out << line;
        if (c.target > 0) {
            std::snprintf(line, sizeof line, "  (target <= %.2f: %s)", c.target,
                          b > 0 && s / b <= c.target ? "met" : "MISSED");
            out << line;
        }
        out << "  [" << sRuns << " x " << bRuns << " runs]\n";
    }
}

int runWithRatios(int argc, char **argv, std::vector<Comparison> comparisons)
{
    // Looked for before Initialize, which removes the flags it recognises from argv.
    bool otherFormat = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 && std::strcmp(argv[i] + 19, "console") != 0)
            otherFormat = true;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (otherFormat) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        RatioReporter reporter(std::move(comparisons));
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace dotwren::bench
