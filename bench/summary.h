// The figures the comparisons exist for, printed after the usual table: per kernel the
// export's and the plain reference's time, their difference (per call) or ratio (per point),
// and the target beside them, marked met or not. It only reports; nothing fails on a figure.
#pragma once

#include "bench/comparison.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench
{

// Nanoseconds per iteration of every repetition, by side.
using Timings = std::map<Side, std::vector<double>>;

// The console table as usual, and every repetition's CPU and wall time kept for the side the
// registry knows it by.
class RunCollector : public benchmark::ConsoleReporter
{
  public:
    explicit RunCollector(const Registry& registry) : registry_(registry) {}

    void ReportRuns(const std::vector<Run>& runs) override;

    const Timings& Cpu() const { return cpu_; }
    const Timings& Wall() const { return wall_; }

  private:
    const Registry& registry_;
    Timings cpu_, wall_;
};

// Medians and fastest repetitions of the comparisons the registry registered; a comparison
// with a side that did not run (filtered out) is left out. clock names the kind of time the
// timings are.
void PrintSummary(std::FILE* out, const std::vector<Comparison>& comparisons, const Timings& timings,
                  const char* clock);

} // namespace bench
