// kinema_bench: every benchmarked kernel through its export beside its plain reference, then
// the summary of the two. Before anything is timed, each plain reference must compute the
// same bits as its export on the benchmark's inputs; otherwise the run stops.
//
//   kinema_bench [--baseline_module=<file>] [--check_only] [Google Benchmark flags]
//
//   --baseline_module=<file>  also times every export of that build of the module, in the
//                             same run, and shows it beside the module's: before and after a
//                             change, measured under the same conditions
//   --check_only              only the agreement of the plain references, nothing timed
//   --summary_clock=wall      the summary in wall time instead of CPU time (under Wine the
//                             thread CPU clock advances in 10 ms ticks)
//
// The module is the one beside the executable, or the file KINEMA_MODULE names. On a shared
// machine, repetitions and interleaving give the steadiest medians, e.g.
//   --benchmark_repetitions=8 --benchmark_min_time=0.3 --benchmark_enable_random_interleaving=true

#include "bench/comparison.h"
#include "bench/summary.h"
#include "bench/summary_clock.h"
#include "support/recording_engine.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

struct Options
{
    bool checkOnly = false;
    bool wallClock = false;
    std::string baselineModule; // empty: none
};

// Takes this program's own flags out of the arguments, leaving Google Benchmark's.
Options TakeOwnFlags(int& argc, char** argv)
{
    constexpr char BaselineFlag[] = "--baseline_module=";
    Options options;
    options.wallClock = bench::TakeSummaryClockFlag(argc, argv);
    int kept = 0;
    for (int i = 0; i < argc; ++i)
    {
        if (i > 0 && std::strcmp(argv[i], "--check_only") == 0)
            options.checkOnly = true;
        else if (i > 0 && std::strncmp(argv[i], BaselineFlag, sizeof BaselineFlag - 1) == 0)
            options.baselineModule = argv[i] + sizeof BaselineFlag - 1;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return options;
}

std::vector<bench::Comparison> Comparisons(const kinema::host::ModuleFile& module)
{
    std::vector<bench::Comparison> comparisons = bench::VariedCallComparisons(module);
    for (bench::Comparison& c : bench::PerCallComparisons(module))
        comparisons.push_back(std::move(c));
    for (bench::Comparison& c : bench::PerPointComparisons(module))
        comparisons.push_back(std::move(c));
    return comparisons;
}

// The baseline module's export of each comparison becomes a further side of it, and its
// agreement with the plain reference a further check.
void AddBaseline(std::vector<bench::Comparison>& comparisons, std::vector<bench::Comparison> baseline)
{
    for (std::size_t i = 0; i < comparisons.size(); ++i)
    {
        bench::Comparison& c = comparisons[i];
        c.references.push_back({"baseline_export", "export of the baseline module", baseline[i].exported,
                                bench::Reference::AnotherModule});
        const bench::AgreementCheck ours = c.agreement, theirs = baseline[i].agreement;
        c.agreement = [ours, theirs](std::int64_t points)
        {
            std::string difference = ours(points);
            if (difference.empty() && !(difference = theirs(points)).empty())
                difference = "in the baseline module, " + difference;
            return difference;
        };
    }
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
            const std::string at = points > 0 ? " at " + std::to_string(points) + " points" : "";
            std::fprintf(
                stderr, "kinema_bench: the plain reference of %s%s computes other bits than the export: %s\n",
                bench::Label(c).c_str(), at.c_str(), difference.c_str());
            ++found;
        }
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = TakeOwnFlags(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    std::printf("kinema_bench: module %s\n", recording::SharedModule().Path().c_str());
    std::vector<bench::Comparison> comparisons = Comparisons(recording::SharedModule());
    // A private copy, so that the loader cannot hand back the module itself for the same file.
    std::unique_ptr<kinema::host::ModuleFile> baseline;
    if (!options.baselineModule.empty())
    {
        baseline = kinema::host::LoadPrivateCopy(options.baselineModule);
        recording::StartRecording(*baseline);
        std::printf("kinema_bench: baseline module %s\n", options.baselineModule.c_str());
        AddBaseline(comparisons, Comparisons(*baseline));
    }

    if (Disagreements(comparisons) > 0) return 1;
    std::printf("kinema_bench: every plain reference computes the same bits as its export\n");
    if (options.checkOnly) return 0;

    const bench::Registry registry(comparisons);
    bench::RunCollector collector(registry);
    benchmark::RunSpecifiedBenchmarks(&collector);
    if (options.wallClock)
        bench::PrintSummary(stdout, comparisons, collector.Wall(), "wall");
    else
        bench::PrintSummary(stdout, comparisons, collector.Cpu(), "CPU");
    benchmark::Shutdown();
    return 0;
}
