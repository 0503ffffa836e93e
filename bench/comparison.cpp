#include "bench/comparison.h"

namespace bench
{

std::string BenchmarkName(const Comparison& comparison, const std::string& side)
{
    std::string name = comparison.kernel;
    if (!comparison.variant.empty()) name += "/" + comparison.variant;
    return name + "/" + side;
}

void RegisterPerCall(const Comparison& comparison)
{
    benchmark::RegisterBenchmark(BenchmarkName(comparison, "export").c_str(), comparison.exported)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(BenchmarkName(comparison, "plain").c_str(), comparison.plain)
        ->Unit(benchmark::kNanosecond);
    for (const Reference& reference : comparison.references)
        benchmark::RegisterBenchmark(BenchmarkName(comparison, reference.side).c_str(), reference.body)
            ->Unit(benchmark::kNanosecond);
}

std::string ReportedName(const Comparison& comparison, const std::string& side, std::int64_t points)
{
    const std::string name = BenchmarkName(comparison, side);
    return comparison.measure == Measure::PerPoint ? name + "/" + std::to_string(points) : name;
}

} // namespace bench
