// burst_bench: every benchmarked kernel through its export beside its plain reference, then
// the summary of the two. Before anything is timed, each plain reference must compute the
// same bits as its export on the benchmark's inputs; otherwise the run stops.
//
//   burst_bench [Google Benchmark flags]    e.g. --benchmark_repetitions=5
//   burst_bench --check_only                only the agreement of the plain references
//
// BURST_MODULE=<file> runs the exports of another build of the module.

#include "bench/comparison.h"
#include "bench/summary.h"
#include "tools/engine/engine.h"

#include <cstdio>
#include <cstring>

namespace
{

// Removes --check_only from the arguments, saying whether it was there.
bool TakeCheckOnlyFlag(int& argc, char** argv)
{
    bool found = false;
    int kept = 0;
    for (int i = 0; i < argc; ++i)
    {
        if (i > 0 && std::strcmp(argv[i], "--check_only") == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return found;
}

// Every comparison at every point count it runs at; prints each disagreement.
int Disagreements(const std::vector<bench::Comparison>& comparisons)
{
    int found = 0;
    for (const bench::Comparison& c : comparisons)
    {
        const std::vector<std::int64_t> counts =
            c.measure == bench::Measure::PerPoint ? bench::PointCounts : std::vector<std::int64_t>{0};
        for (const std::int64_t points : counts)
        {
            const std::string difference = c.agreement(points);
            if (difference.empty()) continue;
            std::fprintf(stderr,
                         "burst_bench: the plain reference of %s computes other bits than the export: %s\n",
                         bench::ReportedName(c, "plain", points).c_str(), difference.c_str());
            ++found;
        }
    }
    return found;
}

// Each side under its own name; per point, the two sides of one count run one after the
// other so that they see the machine in the same state.
void Register(const std::vector<bench::Comparison>& comparisons)
{
    for (const bench::Comparison& c : comparisons)
    {
        if (c.measure == bench::Measure::PerCall)
        {
            benchmark::RegisterBenchmark(bench::BenchmarkName(c, "export").c_str(), c.exported)
                ->Unit(benchmark::kNanosecond);
            benchmark::RegisterBenchmark(bench::BenchmarkName(c, "plain").c_str(), c.plain)
                ->Unit(benchmark::kNanosecond);
            for (const bench::Reference& reference : c.references)
                benchmark::RegisterBenchmark(bench::BenchmarkName(c, reference.side).c_str(), reference.body)
                    ->Unit(benchmark::kNanosecond);
            continue;
        }
        for (const std::int64_t points : bench::PointCounts)
        {
            benchmark::RegisterBenchmark(bench::BenchmarkName(c, "export").c_str(), c.exported)
                ->Arg(points)
                ->Unit(benchmark::kNanosecond);
            benchmark::RegisterBenchmark(bench::BenchmarkName(c, "plain").c_str(), c.plain)
                ->Arg(points)
                ->Unit(benchmark::kNanosecond);
            for (const bench::Reference& reference : c.references)
                benchmark::RegisterBenchmark(bench::BenchmarkName(c, reference.side).c_str(), reference.body)
                    ->Arg(points)
                    ->Unit(benchmark::kNanosecond);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool checkOnly = TakeCheckOnlyFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    std::printf("burst_bench: exports of %s\n", standin::SharedModule().Path().c_str());
    std::vector<bench::Comparison> comparisons = bench::PerCallComparisons();
    for (bench::Comparison& c : bench::PerPointComparisons())
        comparisons.push_back(std::move(c));

    if (Disagreements(comparisons) > 0) return 1;
    std::printf("burst_bench: every plain reference computes the same bits as its export\n");
    if (checkOnly) return 0;

    Register(comparisons);
    bench::RunCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    bench::PrintSummary(stdout, comparisons, collector.Nanoseconds());
    benchmark::Shutdown();
    return 0;
}
