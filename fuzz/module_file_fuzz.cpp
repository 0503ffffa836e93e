// The host library's reading of a module file: any bytes, as ReadBinaryFacts and CheckContract
// take them before the platform loader sees a file. The only refusal is ModuleRefused; any other
// exception, a crash or a read outside the input (AddressSanitizer: libFuzzer hands over a copy
// exactly as long as the input) is a finding. scripts/fuzz.sh seeds it with both modules and their
// truncations.

#include "kinema/host.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{

// A report that says the contract is kept must mean it: exactly the module's names.
void RequireKeptMeansExactExports(const kinema::host::BinaryFacts& facts,
                                  const kinema::host::ContractReport& report)
{
    if (!report.Kept()) return;
    const std::vector<std::string> expected = kinema::host::ExpectedExportNames();
    const std::set<std::string> wanted(expected.begin(), expected.end());
    const std::set<std::string> exported(facts.exports.begin(), facts.exports.end());
    if (exported != wanted)
    {
        std::fputs(
            "fuzz: a file whose exports differ from the module's names was taken as keeping the contract\n",
            stderr);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try
    {
        const kinema::host::BinaryFacts facts = kinema::host::ReadBinaryFacts(data, size);
        RequireKeptMeansExactExports(facts, kinema::host::CheckContract(facts));
    }
    catch (const kinema::host::ModuleRefused&)
    {
    }
    return 0;
}
