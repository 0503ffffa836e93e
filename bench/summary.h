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

// Nanoseconds per iteration of every repetition, by benchmark name.
using Timings = std::map<std::string, std::vector<double>>;

// The console table as usual, and every repetition's CPU and wall time kept.
class RunCollector : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override;

    const Timings& Cpu() const { return cpu_; }
    const Timings& Wall() const { return wall_; }

  private:
    Timings cpu_, wall_;
};

// Medians and fastest repetitions; a comparison with a side that did not run (filtered out)
// is left out. clock names the kind of time the timings are.
void PrintSummary(std::FILE* out, const std::vector<Comparison>& comparisons, const Timings& timings,
                  const char* clock);

} // namespace bench
