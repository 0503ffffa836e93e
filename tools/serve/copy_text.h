// One call written out for the places it goes next: a C call through the host library, a C++ call
// through kinema::host::Module, a Python call of the kinema package, a `kinema call` line, the
// /api/call body, and a golden test row with the result's bits.
//
// Every float is written so that it reads back to the call's bits: a compiler rounds a decimal
// literal to the nearest float directly, so the shortest round-tripping decimal is exact in C and
// C++; Python reads it as a double first, so a decimal whose double rounds to another float is
// written as its exact hex instead (float.fromhex). NaNs are written by their bits everywhere.
#pragma once

#include "tools/cli/kernel_catalog.h"

#include <string>
#include <vector>

namespace serve
{

struct CallCopies
{
    std::string c, cpp, python, kinemaCall, json, goldenRow;
};

// arguments: the call's texts, already accepted by the catalog's parsing. reportLines: what the
// call printed (for the golden row); abort: "Type: message" or empty.
CallCopies CopiesOf(const cli::KernelEntry& entry, const std::string& exportName,
                    const std::vector<std::string>& arguments, const std::string& modulePath,
                    const std::vector<std::string>& reportLines, const std::string& abort);

// DistanceSquared3 -> distance_squared3; ApproximatelyEqual3_2 -> approximately_equal3_2.
std::string PythonName(const std::string& exportName);

// A word for a POSIX shell: as it is when it is safe, else single-quoted.
std::string ShellWord(const std::string& word);

} // namespace serve
