// Cost per point of the chord-sum length and of the path sampling kernels, called through
// their exports as the engine calls them. Items are points (chords for the length), so the
// items-per-second column reads directly as points per second; it should not fall as the
// count grows from 16 to 65,536.

#include "core/engine_array.h"
#include "tools/engine/engine.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

using burst::ArrayView;
using burst::Float3;
using burst::TruthResult;

using LengthFn = float (*)(const Float3*, const Float3*, const Float3*, const Float3*, std::int32_t);
using DirectedCurveFn = void (*)(std::int32_t, float, const Float3*, const Float3*, const Float3*,
                                 const ArrayView*);
using DirectedTrimmedFn = TruthResult (*)(std::int32_t, float, const Float3*, const Float3*, const Float3*,
                                          const ArrayView*, float, float, float);
using QuadraticTrimmedFn = TruthResult (*)(std::int32_t, const Float3*, const Float3*, const Float3*,
                                           const ArrayView*, float, float, float);

const Float3 start{0, 0, 0}, direction{0, 1, 0}, end{40, 0, 3}, control{20, 15, 1};

// A whole-range array of count points whose handle matches its version word: the access
// tests run on every write but call no engine check.
struct Points
{
    explicit Points(std::int32_t count) : elements(static_cast<std::size_t>(count))
    {
        view.buffer = elements.data();
        view.length = count;
        view.minIndex = 0;
        view.maxIndex = count - 1;
        view.safety = {&versionWord, 8u, 1u};
    }

    std::vector<Float3> elements;
    std::uint32_t versionWord = 8;
    ArrayView view{};
};

void CubicBezierLength(benchmark::State& state)
{
    const auto kernel = standin::KernelNamed<LengthFn>("CubicBezierLength");
    const Float3 p[4] = {{0, 0, 0}, {10, 20, 0}, {30, -20, 5}, {40, 0, 3}};
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(kernel(&p[0], &p[1], &p[2], &p[3], count));
    state.SetItemsProcessed(state.iterations() * count);
}

void SampleDirectedCurve(benchmark::State& state, const char* name)
{
    const auto kernel = standin::KernelNamed<DirectedCurveFn>(name);
    const auto count = static_cast<std::int32_t>(state.range(0));
    Points points(count);
    for (auto _ : state)
    {
        kernel(count, 0.5f, &start, &direction, &end, &points.view);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// With trims the length estimate adds count / 2 curve evaluations to the count written.
void SampleDirectedCurveTrimmed(benchmark::State& state)
{
    const auto kernel = standin::KernelNamed<DirectedTrimmedFn>("SampleDirectedCurveTrimmed");
    const auto count = static_cast<std::int32_t>(state.range(0));
    const float trim = static_cast<float>(state.range(1));
    Points points(count);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(kernel(count, 0.5f, &start, &direction, &end, &points.view, 0, trim, trim));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void SampleQuadraticCurveTrimmed(benchmark::State& state)
{
    const auto kernel = standin::KernelNamed<QuadraticTrimmedFn>("SampleQuadraticCurveTrimmed");
    const auto count = static_cast<std::int32_t>(state.range(0));
    const float trim = static_cast<float>(state.range(1));
    Points points(count);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(kernel(count, &start, &control, &end, &points.view, 0, trim, trim));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(CubicBezierLength)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK_CAPTURE(SampleDirectedCurve, untrimmed, "SampleDirectedCurve")->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK_CAPTURE(SampleDirectedCurve, whole_array, "SampleDirectedCurveWholeArray")
    ->Arg(16)
    ->Arg(1024)
    ->Arg(65536);
// Second argument: the trim at each end (0: no length estimate).
BENCHMARK(SampleDirectedCurveTrimmed)->ArgsProduct({{16, 1024, 65536}, {0, 1}});
BENCHMARK(SampleQuadraticCurveTrimmed)->ArgsProduct({{16, 1024, 65536}, {0, 1}});
