// What the entry wrapper adds to every kernel call: DistanceSquared3 through its export
// (chain link and unlink, ten vector stores, argument pass-through) against the same
// arithmetic inlined here. The difference between the two is the wrapper's cost per call.

#include "core/arithmetic.h"
#include "tools/engine/engine.h"

#include <benchmark/benchmark.h>

namespace
{

using burst::Float3;

void DistanceSquared3ThroughExport(benchmark::State& state)
{
    const auto kernel = standin::KernelNamed<float (*)(const Float3*, const Float3*)>("DistanceSquared3");
    Float3 a{1, 2, 3}, b{4, 6, 3};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(kernel(&a, &b));
    }
}

void DistanceSquared3Inline(benchmark::State& state)
{
    Float3 a{1, 2, 3}, b{4, 6, 3};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(burst::LengthSquared3(a - b));
    }
}

} // namespace

BENCHMARK(DistanceSquared3ThroughExport);
BENCHMARK(DistanceSquared3Inline);
