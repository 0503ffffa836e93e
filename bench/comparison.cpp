/*
 * Builds the benchmark names of comparisons and registers each side of each one with Google
 * Benchmark. It also maps every reported run name back to its comparison index, side and point
 * count, so the collector can file each timing under the right side.
 */
#include "bench/comparison.h"

namespace bench
{

std::string Label(const Comparison& comparison)
{
    std::string label = kinema::exports::Table[kinema::exports::RowOf(comparison.kernel)].name;
    return comparison.variant.empty() ? label : label + "/" + comparison.variant;
}

Registry::Registry(const std::vector<Comparison>& comparisons)
{
    for (std::size_t index = 0; index < comparisons.size(); ++index)
    {
        const Comparison& c = comparisons[index];
        // Export is pushed first and plain second, then the references in order, so each index
        // matches Side::Export, Side::Plain and FirstReference + i.
        std::vector<std::pair<std::string, const BenchmarkBody*>> sides{{"export", &c.exported},
                                                                        {"plain", &c.plain}};
        for (const Reference& reference : c.references)
            sides.emplace_back(reference.side, &reference.body);
        // A per-call comparison runs once at count 0, which registers no argument.
        const std::vector<std::int64_t> counts =
            c.measure == Measure::PerPoint ? PointCounts : std::vector<std::int64_t>{0};
        for (const std::int64_t points : counts)
            for (std::size_t side = 0; side < sides.size(); ++side)
            {
                const std::string name = Label(c) + "/" + sides[side].first;
                auto* benchmark = benchmark::RegisterBenchmark(name.c_str(), *sides[side].second);
                benchmark->Unit(benchmark::kNanosecond);
                if (points > 0) benchmark->Arg(points);
                // Google Benchmark reports a run under its name, then its argument.
                sides_[points > 0 ? name + "/" + std::to_string(points) : name] = {index, side, points};
            }
    }
}

const Side* Registry::SideOf(const std::string& reportedName) const
{
    const auto found = sides_.find(reportedName);
    return found == sides_.end() ? nullptr : &found->second;
}

} // namespace bench
