// kinema_host_bench: what a kernel call through the host library costs, as a program linking
// it sees: DistanceSquared3 through the C++ kernel table and through the C call function,
// each against the same arithmetic as an ordinary function reached through a pointer. The
// host library supplies the chain accessor every export calls twice, so this is where its
// thread-local chain head shows. The library is the shared one on Linux (as a program links
// it), the static one on Windows.
//
//   kinema_host_bench [--summary_clock=wall] [Google Benchmark flags]

#include "bench/comparison.h"
#include "bench/summary.h"
#include "bench/summary_clock.h"
#include "kinema/host.h"
#include "kinema/host.hpp"

#include <filesystem>

namespace
{

// The host library starts a module file once per process.
const kinema::host::Module& HostModule()
{
    static const kinema::host::Module module(kinema::host::DefaultModulePath());
    return module;
}

struct Inputs
{
    KinemaFloat3 a, b;
};

// The kernel's arithmetic written plainly, in its own function.
[[gnu::noinline]] float PlainDistanceSquared3(const KinemaFloat3* a, const KinemaFloat3* b)
{
    const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return (dx * dx + dy * dy) + dz * dz;
}

template <typename Call> bench::BenchmarkBody Timed(Call call)
{
    return [call](benchmark::State& state)
    {
        Inputs in{{1.2345678f, -2.7182817f, 3.1415927f}, {4.0001f, 6.5432f, -3.3333f}};
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(in);
            auto result = call(in);
            benchmark::DoNotOptimize(result);
        }
        state.SetItemsProcessed(state.iterations());
    };
}

bench::Comparison ThroughHostLibrary()
{
#if defined(_WIN32)
    constexpr bench::Target target{1.0, 8.0, 0, "<= plain + 8 ns"};
#else
    constexpr bench::Target target{1.0, 6.0, 0, "<= plain + 6 ns"};
#endif
    // The host library's own typing of the export (kinema/kernels.h), as a program linking it sees it.
    const KinemaDistanceSquared3Fn kernel = HostModule().Kernels().DistanceSquared3;
    KinemaDistanceSquared3Fn plain = &PlainDistanceSquared3;
    benchmark::DoNotOptimize(plain); // a call through a pointer, as the export is reached

    bench::Comparison c;
    c.kernel = kinema::exports::DistanceSquared3;
    c.variant = "host_library";
    c.measure = bench::Measure::PerCall;
    c.target = target;
    c.exported = Timed([kernel](Inputs& in) { return kernel(&in.a, &in.b); });
    c.plain = Timed([plain](Inputs& in) { return plain(&in.a, &in.b); });
    KinemaModule* module = nullptr;
    KinemaOpenModule(HostModule().Path().c_str(), &module); // held open for the process
    c.references.push_back({"c_call", "through KinemaDistanceSquared3 (checks, lookup, try)",
                            Timed(
                                [module](Inputs& in)
                                {
                                    float d = 0;
                                    KinemaDistanceSquared3(module, &in.a, &in.b, &d);
                                    return d;
                                }),
                            bench::Reference::AnotherCaller});
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    const bool wallClock = bench::TakeSummaryClockFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const std::vector<bench::Comparison> comparisons{ThroughHostLibrary()};
    const bench::Registry registry(comparisons);
    bench::RunCollector collector(registry);
    benchmark::RunSpecifiedBenchmarks(&collector);
    bench::PrintSummary(stdout, comparisons, wallClock ? collector.Wall() : collector.Cpu(),
                        wallClock ? "wall" : "CPU");
    benchmark::Shutdown();
    return 0;
}
