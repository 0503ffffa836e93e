// Every kernel export as the command line sees it: its hash and name from the export registry,
// its parameter kinds from the kernel body's C++ signature, its parameter names and purpose
// from the family header. Nothing here lists a kernel: the rows come from the export table.
#pragma once

#include "kinema/host.hpp"
#include "support/kernel_registry.h"

#include <optional>
#include <string>
#include <vector>

namespace cli
{

struct ParameterInfo
{
    std::string name;            // as the family header declares it
    std::string type;            // float, int32, truth, Float3, Quat, Pose, Float3[], a job record
    bool written = false;        // a record passed by a non-const pointer: the kernel may write it
    bool fromCommandLine = true; // false for the job system's arguments, which the jobs never read
};

// What one call produced: the result and every written record, array element and job output,
// as lines "name = decimal [hex]", and the abort when the kernel left through it.
struct CallReport
{
    std::vector<std::string> lines;
    std::optional<kinema::host::KernelAbort> abort;
};

struct KernelEntry
{
    kinema::exports::Export tag;
    const char* hash;
    const char* name;
    const char* purpose;
    std::vector<ParameterInfo> parameters;
    std::string result; // float, int32, truth, or empty for none
    bool job;           // takes its record as field=value arguments
    // Parses the arguments (throws UsageError), calls the export at address and reports.
    CallReport (*call)(void* address, const std::vector<std::string>& arguments, const KernelEntry& entry);
};

// Every export, in the export table's order.
const std::vector<KernelEntry>& KernelCatalog();

// The exports of the kernel with this name (one or two), or the one with this hash.
std::vector<const KernelEntry*> FindKernels(const std::string& nameOrHash);

// DistanceSquared3(Float3 a, Float3 b) -> float
std::string SignatureText(const KernelEntry& entry);

// The fields of the five job records, for help texts.
std::string JobFieldsHelp();

} // namespace cli
