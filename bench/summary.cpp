#include "bench/summary.h"

#include <algorithm>

namespace bench
{

namespace
{

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// How far the repetitions of one side lie apart: (max - min) / median, in percent.
double SpreadPercent(const std::vector<double>& values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return (*high - *low) / Median(values) * 100;
}

// One side's repetitions, or nullptr when it did not run.
const std::vector<double>* Find(const std::map<std::string, std::vector<double>>& nanoseconds,
                                const std::string& name)
{
    const auto found = nanoseconds.find(name);
    return found == nanoseconds.end() || found->second.empty() ? nullptr : &found->second;
}

std::string Label(const Comparison& c)
{
    return c.variant.empty() ? c.kernel : c.kernel + "/" + c.variant;
}

const char* Verdict(const Target& target, double exported, double plain)
{
    return exported <= target.factor * plain + target.allowanceNs ? "met" : "NOT MET";
}

void PrintPerCall(std::FILE* out, const Comparison& c, const std::map<std::string, std::vector<double>>& ns)
{
    const auto* exported = Find(ns, ReportedName(c, "export", 0));
    const auto* plain = Find(ns, ReportedName(c, "plain", 0));
    if (exported == nullptr || plain == nullptr) return;
    const double e = Median(*exported), p = Median(*plain);
    std::fprintf(out, "%-40s %9.2f %9.2f %+10.2f   %-24s %-8s %4.0f%% %4.0f%%\n", Label(c).c_str(), e, p,
                 e - p, c.target.text, Verdict(c.target, e, p), SpreadPercent(*exported),
                 SpreadPercent(*plain));
    for (const Reference& reference : c.references)
    {
        const auto* measured = Find(ns, ReportedName(c, reference.side, 0));
        if (measured == nullptr || reference.role != Reference::Alternative) continue;
        const double r = Median(*measured);
        std::fprintf(out, "  %-38s %9.2f %9.2f %+10.2f   %-24s %-8s %4.0f%% %4.0f%%\n",
                     reference.description.c_str(), r, p, r - p, "(for comparison)", "",
                     SpreadPercent(*measured), SpreadPercent(*plain));
    }
}

void PrintPerPoint(std::FILE* out, const Comparison& c, const std::map<std::string, std::vector<double>>& ns)
{
    for (const std::int64_t points : PointCounts)
    {
        const auto* exported = Find(ns, ReportedName(c, "export", points));
        const auto* plain = Find(ns, ReportedName(c, "plain", points));
        if (exported == nullptr || plain == nullptr) continue;
        const double count = static_cast<double>(points);
        const double e = Median(*exported) / count, p = Median(*plain) / count;
        const bool targeted = c.target.factor > 0 && points >= c.target.fromPoints;
        std::fprintf(out, "%-40s %6lld %9.3f %9.3f %9.2fx   %-24s %-8s %4.0f%% %4.0f%%\n", Label(c).c_str(),
                     static_cast<long long>(points), e, p, e / p, targeted ? c.target.text : "(no target)",
                     targeted ? Verdict(c.target, e, p) : "", SpreadPercent(*exported),
                     SpreadPercent(*plain));
        for (const Reference& reference : c.references)
        {
            const auto* baseline = Find(ns, ReportedName(c, reference.side, points));
            if (baseline == nullptr || reference.role != Reference::Baseline) continue;
            const double b = Median(*baseline) / count;
            std::fprintf(out, "  %-38s %6lld %9.3f %9.3f %9.2fx   %-24s %-8s %4.0f%% %4.0f%%\n",
                         reference.description.c_str(), static_cast<long long>(points), e, b, e / b,
                         "(for comparison)", "", SpreadPercent(*exported), SpreadPercent(*baseline));
        }
    }
}

} // namespace

void RunCollector::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
        if (run.run_type == Run::RT_Iteration && !run.error_occurred)
            nanoseconds_[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
}

void PrintSummary(std::FILE* out, const std::vector<Comparison>& comparisons,
                  const std::map<std::string, std::vector<double>>& nanoseconds)
{
    std::size_t repetitions = 0;
    for (const auto& [name, values] : nanoseconds)
        repetitions = std::max(repetitions, values.size());
    std::fprintf(out,
                 "\nExports against their plain references: CPU time, median of %zu repetition(s);\n"
                 "spread = (max - min) / median over the repetitions, export then plain.\n",
                 repetitions);

    std::fprintf(out, "\n%-40s %9s %9s %10s   %-24s %-8s %11s\n", "per call (ns)", "export", "plain",
                 "difference", "target", "", "spread");
    for (const Comparison& c : comparisons)
        if (c.measure == Measure::PerCall) PrintPerCall(out, c, nanoseconds);

    std::fprintf(out, "\n%-40s %6s %9s %9s %10s   %-24s %-8s %11s\n", "per point (ns)", "points", "export",
                 "plain", "ratio", "target", "", "spread");
    for (const Comparison& c : comparisons)
        if (c.measure == Measure::PerPoint) PrintPerPoint(out, c, nanoseconds);
}

} // namespace bench
