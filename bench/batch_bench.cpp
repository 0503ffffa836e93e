// kinema_batch_bench: what one element costs through the host library's C interface, as a program
// linking it sees it (the shared library on Linux, the DLL through its import library on Windows),
// over 10^6 seeded elements per iteration:
//
//   export   the kernel's export, called directly through its address in a loop
//   single   the C call function (KinemaDistanceSquared3(module, ...)) in a loop
//   batch    the typed batched call (KinemaDistanceSquared3Batch) over all elements
//   generic  the generic batched call (KinemaCallBatch), as language bindings make it
//
// The summary gives each against the export of the same run, per element: the difference, the
// ratio and the target, each C call at most its export + 1 ns.
//
//   kinema_batch_bench [--summary_clock=wall] [Google Benchmark flags]
//   e.g. --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include "kinema/host.h"
#include "summary_clock.h" // beside this file: this program sees only the installed headers

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr std::size_t Elements = 1'000'000;
constexpr double AllowanceNs = 1.0;

const KinemaModule* TheModule()
{
    static KinemaModule* const module = []
    {
        KinemaModule* opened = nullptr;
        if (KinemaOpenModule(nullptr, &opened) != KINEMA_OK) // the module beside the host library
        {
            std::fprintf(stderr, "kinema_batch_bench: %s\n", KinemaLastErrorMessage());
            std::exit(1);
        }
        return opened;
    }();
    return module;
}

// Seeded values in [-8, 8) (or [0, 1) for a progress), the same on every platform.
class Seeded
{
  public:
    float Next(float low, float high)
    {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return low + (high - low) * static_cast<float>(state_ >> 40) / 16777216.0f;
    }
    KinemaFloat3 Next3() { return {Next(-8, 8), Next(-8, 8), Next(-8, 8)}; }

  private:
    std::uint64_t state_ = 0x5EEDu;
};

// One iteration is a pass over all elements; the figure is per element.
template <typename Pass> void PerElement(benchmark::State& state, Pass pass)
{
    for (auto _ : state)
    {
        pass();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Elements));
}

void Check(KinemaStatus status)
{
    if (status != KINEMA_OK)
    {
        std::fprintf(stderr, "kinema_batch_bench: %s\n", KinemaLastErrorMessage());
        std::exit(1);
    }
}

struct DistanceSquared3Inputs
{
    std::vector<KinemaFloat3> a, b;
    std::vector<float> result;
    DistanceSquared3Inputs() : a(Elements), b(Elements), result(Elements)
    {
        Seeded seeded;
        for (std::size_t i = 0; i < Elements; ++i)
            a[i] = seeded.Next3(), b[i] = seeded.Next3();
    }
};

struct EaseOutBounceLerpInputs
{
    std::vector<float> from, to, t, scale, result;
    EaseOutBounceLerpInputs() : from(Elements), to(Elements), t(Elements), scale(Elements), result(Elements)
    {
        Seeded seeded;
        for (std::size_t i = 0; i < Elements; ++i)
            from[i] = seeded.Next(-8, 8), to[i] = seeded.Next(-8, 8), t[i] = seeded.Next(0, 1),
            scale[i] = seeded.Next(0.5f, 2);
    }
};

const char* const Ways[] = {"export", "single", "batch", "generic"};

// The name of the export with this hash (a KINEMA_HASH_ macro) as the generated export list
// spells it: the benchmarks' labels and the summary's look-up of their timings both take it from
// here, so no kernel name is typed twice.
std::string NameOf(const char* hash)
{
#define KINEMA_NAME_IF_HASH(name, exportHash)                                                                \
    if (std::strcmp(hash, #exportHash) == 0) return #name;
    KINEMA_KERNEL_EXPORTS(KINEMA_NAME_IF_HASH)
#undef KINEMA_NAME_IF_HASH
    std::fprintf(stderr, "kinema_batch_bench: no export has the hash %s\n", hash);
    std::exit(1);
}

// The benchmarked kernels, in the summary's order.
const char* const Benchmarked[] = {KINEMA_HASH_DistanceSquared3, KINEMA_HASH_EaseOutBounceLerp};

void RegisterDistanceSquared3()
{
    static DistanceSquared3Inputs in;
    const auto kernel = reinterpret_cast<KinemaDistanceSquared3Fn>(
        KinemaKernelAddress(TheModule(), KINEMA_HASH_DistanceSquared3));
    const int32_t row = KinemaKernelIndex(KINEMA_HASH_DistanceSquared3);
    const std::string name = NameOf(KINEMA_HASH_DistanceSquared3);
    benchmark::RegisterBenchmark((name + "/export").c_str(),
                                 [kernel](benchmark::State& state)
                                 {
                                     PerElement(state,
                                                [&]
                                                {
                                                    for (std::size_t i = 0; i < Elements; ++i)
                                                        in.result[i] = kernel(&in.a[i], &in.b[i]);
                                                });
                                 });
    benchmark::RegisterBenchmark((name + "/single").c_str(),
                                 [](benchmark::State& state)
                                 {
                                     const KinemaModule* module = TheModule();
                                     PerElement(state,
                                                [&]
                                                {
                                                    for (std::size_t i = 0; i < Elements; ++i)
                                                        KinemaDistanceSquared3(module, &in.a[i], &in.b[i],
                                                                               &in.result[i]);
                                                });
                                 });
    benchmark::RegisterBenchmark(
        (name + "/batch").c_str(),
        [](benchmark::State& state)
        {
            PerElement(state,
                       [&]
                       {
                           Check(KinemaDistanceSquared3Batch(
                               TheModule(), Elements, in.a.data(), sizeof(KinemaFloat3), in.b.data(),
                               sizeof(KinemaFloat3), in.result.data(), sizeof(float), nullptr));
                       });
        });
    benchmark::RegisterBenchmark(
        (name + "/generic").c_str(),
        [row](benchmark::State& state)
        {
            void* const arguments[] = {in.a.data(), in.b.data(), in.result.data()};
            const std::ptrdiff_t strides[] = {sizeof(KinemaFloat3), sizeof(KinemaFloat3), sizeof(float)};
            PerElement(state, [&]
                       { Check(KinemaCallBatch(TheModule(), row, Elements, arguments, strides, nullptr)); });
        });
}

void RegisterEaseOutBounceLerp()
{
    static EaseOutBounceLerpInputs in;
    const auto kernel = reinterpret_cast<KinemaEaseOutBounceLerpFn>(
        KinemaKernelAddress(TheModule(), KINEMA_HASH_EaseOutBounceLerp));
    const int32_t row = KinemaKernelIndex(KINEMA_HASH_EaseOutBounceLerp);
    const std::string name = NameOf(KINEMA_HASH_EaseOutBounceLerp);
    benchmark::RegisterBenchmark((name + "/export").c_str(),
                                 [kernel](benchmark::State& state)
                                 {
                                     PerElement(state,
                                                [&]
                                                {
                                                    for (std::size_t i = 0; i < Elements; ++i)
                                                        in.result[i] = kernel(in.from[i], in.to[i], in.t[i],
                                                                              in.scale[i]);
                                                });
                                 });
    benchmark::RegisterBenchmark((name + "/single").c_str(),
                                 [](benchmark::State& state)
                                 {
                                     const KinemaModule* module = TheModule();
                                     PerElement(state,
                                                [&]
                                                {
                                                    for (std::size_t i = 0; i < Elements; ++i)
                                                        KinemaEaseOutBounceLerp(module, in.from[i], in.to[i],
                                                                                in.t[i], in.scale[i],
                                                                                &in.result[i]);
                                                });
                                 });
    benchmark::RegisterBenchmark((name + "/batch").c_str(),
                                 [](benchmark::State& state)
                                 {
                                     PerElement(state,
                                                [&]
                                                {
                                                    Check(KinemaEaseOutBounceLerpBatch(
                                                        TheModule(), Elements, in.from.data(), sizeof(float),
                                                        in.to.data(), sizeof(float), in.t.data(),
                                                        sizeof(float), in.scale.data(), sizeof(float),
                                                        in.result.data(), sizeof(float), nullptr));
                                                });
                                 });
    benchmark::RegisterBenchmark(
        (name + "/generic").c_str(),
        [row](benchmark::State& state)
        {
            void* const arguments[] = {in.from.data(), in.to.data(), in.t.data(), in.scale.data(),
                                       in.result.data()};
            const std::ptrdiff_t strides[] = {4, 4, 4, 4, 4};
            PerElement(state, [&]
                       { Check(KinemaCallBatch(TheModule(), row, Elements, arguments, strides, nullptr)); });
        });
}

// Nanoseconds per iteration of every repetition, by benchmark name.
using Timings = std::map<std::string, std::vector<double>>;

// The console table as usual, every repetition's times kept.
class Collector : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
            {
                cpu[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
                wall[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
            }
    }
    Timings cpu, wall;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Per element, each C call against the export of the same run: from the medians over the
// repetitions (judged), then from the fastest repetition of each (less moved by other work on
// the machine).
void PrintSummary(const Timings& timings, const char* clock)
{
    std::printf(
        "\nPer element over %zu elements, in %s time; target: each C call <= export + %.0f ns, judged on\n"
        "the medians; then the same from the fastest repetitions.\n",
        Elements, clock, AllowanceNs);
    for (const char* hash : Benchmarked)
    {
        const std::string kernel = NameOf(hash);
        auto perElement = [&](const char* way, bool fastest) -> double
        {
            const auto found = timings.find(kernel + "/" + way);
            if (found == timings.end()) return -1;
            const double ns = fastest ? *std::min_element(found->second.begin(), found->second.end())
                                      : Median(found->second);
            return ns / static_cast<double>(Elements);
        };
        const double exported = perElement(Ways[0], false), exportedFastest = perElement(Ways[0], true);
        if (exported < 0) continue;
        std::printf("%-18s export %6.2f ns%28s| fastest %6.2f ns\n", kernel.c_str(), exported, "",
                    exportedFastest);
        for (const char* way : {Ways[1], Ways[2], Ways[3]})
        {
            const double ns = perElement(way, false), fastest = perElement(way, true);
            if (ns < 0) continue;
            std::printf(
                "%-18s %-7s%6.2f ns  export %+5.2f ns  x%.2f  %-7s | fastest %6.2f ns  export %+5.2f ns\n",
                "", way, ns, ns - exported, ns / exported, ns <= exported + AllowanceNs ? "met" : "NOT MET",
                fastest, fastest - exportedFastest);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool wallClock = bench::TakeSummaryClockFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    RegisterDistanceSquared3();
    RegisterEaseOutBounceLerp();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintSummary(wallClock ? collector.wall : collector.cpu, wallClock ? "wall" : "CPU");
    benchmark::Shutdown();
    return 0;
}
