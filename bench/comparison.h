// A comparison: one kernel (in one variant) run through its export beside its plain
// reference on the same inputs, timed in the same run. Per-call kernels report what the
// export adds to a call (export - plain, ns); array kernels report the ratio of their cost
// per point (export / plain) at each point count.
//
// Every comparison also says how to check, before anything is timed, that its two sides
// compute the same bits on the benchmark's inputs: a speed ratio against different
// arithmetic would mean nothing.
#pragma once

#include "kinema/host.hpp"
#include "support/kernel_registry.h"
#include "support/recording_engine.h"

#include <benchmark/benchmark.h>

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench
{

enum class Measure
{
    PerCall, // one call per iteration; the figure is export - plain in ns
    PerPoint // state.range(0) points per iteration; the figure is export / plain per point
};

// Met when export <= factor x plain + allowanceNs, at point counts from fromPoints on.
// A factor of 0 means no target: the line is shown for information.
struct Target
{
    double factor = 0;
    double allowanceNs = 0;
    std::int64_t fromPoints = 0;
    const char* text = "";
    // Also allowed: the wrapper floor, DistanceSquared3's export - plain in the same run
    // (what any export costs beyond its body), added to allowanceNs.
    bool plusWrapperFloor = false;
};

using BenchmarkBody = std::function<void(benchmark::State&)>;

// Runs both sides once at the given point count (ignored per call) on the benchmark's
// inputs; returns what differs, or an empty text when every result and every written bit
// agree.
using AgreementCheck = std::function<std::string(std::int64_t points)>;

// A further side timed in the same run.
struct Reference
{
    enum Role
    {
        AnotherCaller,   // the plain arithmetic called another way (a C wrapper): shown against plain
        AnotherBaseline, // another build of the plain reference: the export is shown against it
        AnotherModule    // the same export in another build of the module: shown against plain,
                         // with the target
    };

    std::string side; // its part of the benchmark name
    std::string description;
    BenchmarkBody body;
    Role role = AnotherCaller;
};

struct Comparison
{
    kinema::exports::Export kernel; // whose export is timed: the label is its tag's name
    std::string variant;            // empty, or what distinguishes this run of the kernel
    Measure measure = Measure::PerCall;
    Target target;
    BenchmarkBody exported;
    BenchmarkBody plain;
    AgreementCheck agreement;
    std::vector<Reference> references;
};

// The comparisons, with the exports of module.
std::vector<Comparison> PerCallComparisons(const kinema::host::ModuleFile& module);
std::vector<Comparison> PerPointComparisons(const kinema::host::ModuleFile& module);
std::vector<Comparison> VariedCallComparisons(const kinema::host::ModuleFile& module);

// The recording engine's slerp records every call it serves; calling this once per slerping call
// forgets them every 1024 calls, which keeps that record small (a long one would cost cache
// misses that have nothing to do with either side) and a long run's memory flat. Both sides of
// a comparison pay the same.
void ForgetSlerpCallsNowAndThen();

// The point counts every per-point comparison runs at.
inline const std::vector<std::int64_t> PointCounts = {2, 16, 1024, 65536};

// "kernel[/variant]": the kernel's tag name and the variant.
std::string Label(const Comparison& comparison);

// One side of one comparison at one point count (0 per call): the export, the plain
// reference, or one of the further references.
struct Side
{
    static constexpr std::size_t Export = 0, Plain = 1, FirstReference = 2; // then references[i]

    std::size_t comparison; // its index in the registered comparisons
    std::size_t side;
    std::int64_t points;

    auto operator<=>(const Side&) const = default;
};

// Registers every side of every comparison as a benchmark of its own ("kernel[/variant]/side",
// per point with the count as its argument; per point, the sides of one count one after the
// other, so that they see the machine in the same state), and knows which side each reported
// run belongs to.
class Registry
{
  public:
    explicit Registry(const std::vector<Comparison>& comparisons);

    // The side a run reported under this name measured, or nullptr for none of them.
    const Side* SideOf(const std::string& reportedName) const;

  private:
    std::map<std::string, Side> sides_;
};

// The loop every per-call side runs: call() once per iteration, its inputs and result
// opaque to the optimiser.
template <typename Inputs, typename Call> BenchmarkBody TimedCalls(const Inputs& inputs, Call call)
{
    return [inputs, call](benchmark::State& state) mutable
    {
        Inputs in = inputs;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(in);
            auto result = call(in);
            benchmark::DoNotOptimize(result);
        }
        state.SetItemsProcessed(state.iterations());
    };
}

} // namespace bench
