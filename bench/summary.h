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

// The console table as usual, and every repetition's CPU time per iteration (ns) kept by
// benchmark name.
class RunCollector : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override;

    const std::map<std::string, std::vector<double>>& Nanoseconds() const { return nanoseconds_; }

  private:
    std::map<std::string, std::vector<double>> nanoseconds_;
};

// Medians over the repetitions; a comparison with a side that did not run (filtered out) is
// left out.
void PrintSummary(std::FILE* out, const std::vector<Comparison>& comparisons,
                  const std::map<std::string, std::vector<double>>& nanoseconds);

} // namespace bench
