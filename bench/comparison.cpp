#include "bench/comparison.h"

namespace bench
{

std::string BenchmarkName(const Comparison& comparison, const std::string& side)
{
    std::string name = comparison.kernel;
    if (!comparison.variant.empty()) name += "/" + comparison.variant;
    return name + "/" + side;
}

std::string ReportedName(const Comparison& comparison, const std::string& side, std::int64_t points)
{
    const std::string name = BenchmarkName(comparison, side);
    return comparison.measure == Measure::PerPoint ? name + "/" + std::to_string(points) : name;
}

} // namespace bench
