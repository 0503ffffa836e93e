#pragma once
// --summary_clock=wall|cpu: which of Google Benchmark's times the ratio summaries read. Under Wine
// the process's CPU time is coarse, so the Windows runs judge wall time. Not a Google Benchmark
// flag, so each program takes it out of the arguments before handing them on.

#include <cstring>

namespace bench
{

// Removes every --summary_clock flag from argv and says whether the last one asked for wall time.
inline bool TakeSummaryClockFlag(int& argc, char** argv)
{
    bool wallClock = false;
    int kept = 0;
    for (int i = 0; i < argc; ++i)
        if (i > 0 && std::strcmp(argv[i], "--summary_clock=wall") == 0)
            wallClock = true;
        else if (i > 0 && std::strcmp(argv[i], "--summary_clock=cpu") == 0)
            wallClock = false;
        else
            argv[kept++] = argv[i];
    argc = kept;
    return wallClock;
}

} // namespace bench
