// A benchmark that reports an error when DOTWREN_PROBE_FAIL is set, the way
// ours do when what they measure cannot be had (no X server, a failed save).
#include <benchmark/benchmark.h>

#include <cstdlib>

static void BM_Probe(benchmark::State &state)
{
    const bool fail = std::getenv("DOTWREN_PROBE_FAIL") != nullptr;
    for (auto _ : state) {
        if (fail) {
            state.SkipWithError("the probe could not measure");
            break;
        }
    }
}
BENCHMARK(BM_Probe);

BENCHMARK_MAIN();
