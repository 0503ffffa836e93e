// The command-line tool's `kinema call` arguments: the first byte picks one of the exports, the
// rest, split at NUL bytes, are its arguments, as the tool's catalog parses them for every
// parameter type (floats, integers, truth bytes, records, Float3 arrays with ranges and version
// words, job fields), and the parsed call runs on the module. The only refusal is UsageError;
// any other exception, a crash or a sanitizer report is a finding.

#include "tools/cli/kernel_catalog.h"
#include "tools/cli/value_text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{

const kinema::host::Module& TheModule()
{
    static const kinema::host::Module module(kinema::host::DefaultModulePath());
    return module;
}

// A count in the billions is legal and only slow (a chord sum or a trimmed curve walks it
// before any array stops it); the kernels' handling of such values is the other targets' work.
bool TakesLong(const cli::KernelEntry& entry, const std::vector<std::string>& arguments)
{
    if (entry.job || arguments.size() != entry.parameters.size()) return false;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        if (entry.parameters[i].type != "int32") continue;
        try
        {
            if (cli::ParseInt32(arguments[i]) > (1 << 16)) return true;
        }
        catch (const cli::UsageError&)
        {
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::vector<cli::KernelEntry>& catalog = cli::KernelCatalog();
    const cli::KernelEntry& entry = catalog[data[0] % catalog.size()];
    std::vector<std::string> arguments;
    std::string current;
    for (std::size_t i = 1; i < size; ++i)
    {
        if (data[i] != 0)
        {
            current += static_cast<char>(data[i]);
            continue;
        }
        arguments.push_back(current);
        current.clear();
    }
    if (size > 1) arguments.push_back(current);
    if (arguments.size() > 24 || TakesLong(entry, arguments)) return 0;
    try
    {
        entry.call(TheModule().KernelAddress(entry.hash), arguments, entry);
    }
    catch (const cli::UsageError&)
    {
    }
    return 0;
}
