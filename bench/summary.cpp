/*
 * Gathers every repetition's CPU and wall time by side in RunCollector while the usual console
 * table prints, then PrintSummary turns one of those Timings into a per-call table and a per-point
 * table. Before any line prints, the wrapper floor is computed once from the DistanceSquared3
 * comparison. Each comparison is then looked up by index, side and point count, and it is skipped
 * unless both its export and plain sides ran. Each line judges medians against the comparison's
 * target, then shows the fastest repetitions and the spread.
 */
#include "bench/summary.h"

#include <algorithm>
#include <optional>

namespace bench
{

namespace
{

// Takes the vector by value because it sorts it. With an even count it averages the middle two:
// {4,1,3,2} sorts to {1,2,3,4} and gives (2+3)/2 = 2.5. Callers pass only vectors returned by
// Find, which are never empty.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Dereferences min_element, so the vector must be non-empty, just as Median requires.
double Fastest(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// How far the repetitions of one side lie apart: (max - min) / median, in percent.
double SpreadPercent(const std::vector<double>& values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    // Example: {9,10,12} gives (12-9)/10*100 = 30%.
    return (*high - *low) / Median(values) * 100;
}

// One side's repetitions, or nullptr when it did not run.
const std::vector<double>* Find(const Timings& nanoseconds, const Side& side)
{
    const auto found = nanoseconds.find(side);
    // A side that is present but has no values counts as not run, which keeps empty vectors away
    // from Median, Fastest and SpreadPercent.
    return found == nanoseconds.end() || found->second.empty() ? nullptr : &found->second;
}

const char* Verdict(const Target& target, double measured, double plain, double floorNs)
{
    // Example: factor 1.1, allowance 0, plusWrapperFloor set, floor 2 ns and plain 10 ns give a
    // limit of 11+2 = 13 ns, so 12.9 ns is met.
    const double allowance = target.allowanceNs + (target.plusWrapperFloor ? floorNs : 0.0);
    return measured <= target.factor * plain + allowance ? "met" : "NOT MET";
}

// One line: what was measured against what, the difference or ratio, and the target.
struct Line
{
    std::string label;
    std::int64_t points; // 0 per call
    const std::vector<double>* measured;
    const std::vector<double>* against;
    const Target* target; // nullptr: shown for comparison only
    double floorNs;       // the wrapper floor of this run (per call)
};

void Print(std::FILE* out, const Line& line)
{
    // Per-call lines have points 0 and divide by 1. Per-point lines divide a run's time by its
    // point count: 8192 ns over 4096 points is 2 ns per point.
    const double count = line.points > 0 ? static_cast<double>(line.points) : 1.0;
    const double m = Median(*line.measured) / count, a = Median(*line.against) / count;
    // A target is applied only when it has a positive factor and the point count reaches
    // fromPoints. Per-call lines pass 0 points, so there fromPoints must be 0 or less.
    const bool targeted =
        line.target != nullptr && line.target->factor > 0 && line.points >= line.target->fromPoints;
    const char* targetText = line.target == nullptr ? "(for comparison)"
                             : targeted             ? line.target->text
                                                    : "(no target)";
    // These two layouts match the two column headers that PrintSummary prints.
    if (line.points == 0)
        std::fprintf(out, "%-47s %9.2f %9.2f %+10.2f %6.2fx  ", line.label.c_str(), m, a, m - a, m / a);
    else
        std::fprintf(out, "%-40s %6lld %9.3f %9.3f %9.2fx  ", line.label.c_str(),
                     static_cast<long long>(line.points), m, a, m / a);
    std::fprintf(out, " %-24s %-8s", targetText, targeted ? Verdict(*line.target, m, a, line.floorNs) : "");
    // The fastest repetitions: interference from other work only ever adds time, so on a
    // busy machine their difference or ratio is the steadier reading of the intrinsic cost.
    const double fm = Fastest(*line.measured) / count, fa = Fastest(*line.against) / count;
    if (line.points == 0)
        std::fprintf(out, " %9.2f %9.2f %+10.2f %6.2fx", fm, fa, fm - fa, fm / fa);
    else
        std::fprintf(out, " %9.3f %9.3f %9.2fx", fm, fa, fm / fa);
    std::fprintf(out, " %5.0f%% %4.0f%%\n", SpreadPercent(*line.measured), SpreadPercent(*line.against));
}

// The export against the plain reference, then the further sides of the comparison.
void PrintComparison(std::FILE* out, const std::vector<Comparison>& comparisons, std::size_t index,
                     std::int64_t points, const Timings& ns, double floorNs)
{
    const Comparison& c = comparisons[index];
    const auto* exported = Find(ns, {index, Side::Export, points});
    const auto* plain = Find(ns, {index, Side::Plain, points});
    // Without both the export and plain sides there is nothing to compare, so the reference lines
    // are dropped as well.
    if (exported == nullptr || plain == nullptr) return;
    Print(out, {Label(c), points, exported, plain, &c.target, floorNs});
    for (std::size_t r = 0; r < c.references.size(); ++r)
    {
        const Reference& reference = c.references[r];
        // Reference r is stored under side FirstReference + r at the same index and point count.
        const auto* side = Find(ns, {index, Side::FirstReference + r, points});
        if (side == nullptr) continue;
        const std::string label = "  " + reference.description;
        // The role decides which side is measured and which is compared against. AnotherBaseline
        // puts the export over the reference. Only AnotherModule is judged against the
        // comparison's target.
        switch (reference.role)
        {
        case Reference::AnotherCaller:
            Print(out, {label, points, side, plain, nullptr, floorNs});
            break;
        case Reference::AnotherBaseline:
            Print(out, {label, points, exported, side, nullptr, floorNs});
            break;
        case Reference::AnotherModule:
            Print(out, {label, points, side, plain, &c.target, floorNs});
            break;
        }
    }
}

// The wrapper floor: DistanceSquared3's export - plain (medians) over varied inputs, or over its
// fixed input when the varied run was filtered out; none when neither ran.
std::optional<double> WrapperFloor(const std::vector<Comparison>& comparisons, const Timings& ns)
{
    // The "varied" comparison is tried first, so its floor wins; the empty variant is the
    // fixed-input run.
    for (const char* variant : {"varied", ""})
        for (std::size_t index = 0; index < comparisons.size(); ++index)
        {
            const Comparison& c = comparisons[index];
            if (c.kernel != kinema::exports::DistanceSquared3 || c.variant != variant) continue;
            const auto* exported = Find(ns, {index, Side::Export, 0});
            const auto* plain = Find(ns, {index, Side::Plain, 0});
            // The first match returns. The floor is negative when the export's median beats
            // plain's.
            if (exported != nullptr && plain != nullptr) return Median(*exported) - Median(*plain);
        }
    return std::nullopt;
}

} // namespace

void RunCollector::ReportRuns(const std::vector<Run>& runs)
{
    // Forwards to the base reporter first, so the console table looks as usual.
    ConsoleReporter::ReportRuns(runs);
    // Keeps only iteration runs without errors, which leaves out Google Benchmark's aggregate
    // rows. Runs the registry maps to no side are ignored.
    for (const Run& run : runs)
        if (run.run_type == Run::RT_Iteration && !run.error_occurred)
            if (const Side* side = registry_.SideOf(run.benchmark_name()))
            {
                // Each repetition appends one value per clock, so a side's vector has one entry
                // per repetition that ran.
                cpu_[*side].push_back(run.GetAdjustedCPUTime());
                wall_[*side].push_back(run.GetAdjustedRealTime());
            }
}

void PrintSummary(std::FILE* out, const std::vector<Comparison>& comparisons, const Timings& nanoseconds,
                  const char* clock)
{
    // Filtered sides may have fewer entries, so the header reports the longest vector.
    std::size_t repetitions = 0;
    for (const auto& [name, values] : nanoseconds)
        repetitions = std::max(repetitions, values.size());
    std::fprintf(out,
                 "\nExports against their plain references, in %s time over %zu repetition(s).\n"
                 "Each line: what was measured and against what, as medians, their difference and\n"
                 "ratio (per call) or ratio (per point) and the target, judged on the medians (\"floor\"\n"
                 "is the wrapper floor of this run); then the same\n"
                 "from the fastest repetition of each; then the spread (max - min) / median of each.\n"
                 "Indented lines: a C wrapper around the plain body, against plain; the export\n"
                 "against the compiler-vectorised plain loop; the baseline module's export,\n"
                 "against plain.\n",
                 clock, repetitions);

    const std::optional<double> floor = WrapperFloor(comparisons, nanoseconds);
    if (floor)
        std::fprintf(out, "\nThe wrapper floor (%s, export - plain): %+.2f ns.\n",
                     kinema::exports::Traits<kinema::exports::DistanceSquared3>::name, *floor);
    // With no floor measured, targets that add the floor get 0 ns extra.
    const double floorNs = floor.value_or(0.0);
    std::fprintf(out, "\n%-47s %9s %9s %10s %7s   %-24s %-8s %9s %9s %10s %7s %12s\n", "per call (ns)",
                 "measured", "plain", "difference", "ratio", "target", "", "fastest", "plain", "difference",
                 "ratio", "spread");
    for (std::size_t index = 0; index < comparisons.size(); ++index)
        if (comparisons[index].measure == Measure::PerCall)
            PrintComparison(out, comparisons, index, 0, nanoseconds, floorNs);

    std::fprintf(out, "\n%-40s %6s %9s %9s %10s   %-24s %-8s %9s %9s %10s %12s\n", "per point (ns)", "points",
                 "measured", "against", "ratio", "target", "", "fastest", "against", "ratio", "spread");
    // Each per-point comparison prints once per entry in PointCounts; a point count whose sides
    // did not run prints nothing.
    for (std::size_t index = 0; index < comparisons.size(); ++index)
        if (comparisons[index].measure == Measure::PerPoint)
            for (const std::int64_t points : PointCounts)
                PrintComparison(out, comparisons, index, points, nanoseconds, floorNs);
}

} // namespace bench
