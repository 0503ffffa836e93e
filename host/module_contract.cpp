// The module's contract as a file shows it, and the kernels it exports.

#include "kinema/host.hpp"
#include "module/engine_names.h"
#include "module/engine_needs.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace kinema::host
{

// Built on first call from the KINEMA_KERNEL_EXPORTS list and never changed afterwards. Its order
// is the index order of the kernel address arrays and of KernelTable. FindKernel's callers turn a
// returned pointer back into an index by subtracting data(), so reordering this list reorders
// every kernel lookup.
const std::vector<KernelInfo>& KernelList()
{
    static const std::vector<KernelInfo> kernels = {
#define KINEMA_HOST_KERNEL_INFO(name, hash) {#name, #hash},
        KINEMA_KERNEL_EXPORTS(KINEMA_HOST_KERNEL_INFO)
#undef KINEMA_HOST_KERNEL_INFO
    };
    return kernels;
}

// A linear scan that accepts either field, so a kernel's name and its hash give the same entry.
// The pointer returned points into KernelList's static vector and stays valid for the process.
const KernelInfo* FindKernel(std::string_view nameOrHash)
{
    for (const KernelInfo& kernel : KernelList())
        if (nameOrHash == kernel.name || nameOrHash == kernel.hash) return &kernel;
    return nullptr;
}

std::vector<std::string> ExpectedExportNames()
{
    // Two start-up names, then three per kernel, so the list holds 2 + 3 × KernelList().size()
    // names.
    std::vector<std::string> names{KINEMA_INITIALIZE_NAME, KINEMA_SETUP_EXTRA_NAME};
    for (const KernelInfo& kernel : KernelList())
    {
        names.push_back(std::string(KINEMA_EXTERNALS_PREFIX) + kernel.hash);
        names.push_back(std::string(KINEMA_STATICS_PREFIX) + kernel.hash);
        names.emplace_back(kernel.hash);
    }
    return names;
}

std::vector<std::string> ExpectedEngineNames()
{
    std::vector<std::string> names;
#define KINEMA_EXPECT_NAME(name, slot) names.emplace_back(name);
// Each KERNEL entry of export_table.h expands its needs into one name apiece, in table order. A
// name used by several kernels is appended once per kernel, so the list can repeat names.
#define KERNEL(hash, name, body, needs) KINEMA_ENGINE_NEEDS(needs, KINEMA_EXPECT_NAME)
#include "module/export_table.h"
#undef KINEMA_EXPECT_NAME
    return names;
}

namespace
{

std::string Hex(std::uint32_t value)
{
    // Sixteen characters hold "0x", up to eight hex digits and the terminator; 4096 gives
    // "0x1000".
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// " X" for one name, " N names, the first being X" for more: a line the reader can take in.
std::string Listed(const std::vector<std::string>& names)
{
    // Callers pass only non-empty lists, since front() needs an element; three names a, b, c give
    // " 3 names, the first being a".
    if (names.size() == 1) return " " + names.front();
    return " " + std::to_string(names.size()) + " names, the first being " + names.front();
}

} // namespace

ContractReport CheckContract(const BinaryFacts& facts)
{
    // Every broken rule is added rather than stopping at the first, in the order architecture,
    // file type, exports, then the PE-only rules.
    ContractReport report;
    // The Linux module exists for two architectures; which one a host loads is its own
    // question (CheckModuleFile), so either passes here, and a tool inspects both.
    const bool armElf = facts.format == BinaryFormat::Elf64 && facts.architecture == "AArch64";
    // A PE for AArch64 fails with ", not x86-64", while an AArch64 ELF passes.
    if (facts.architecture != "x86-64" && !armElf)
        report.violations.push_back(
            "built for " + facts.architecture +
            (facts.format == BinaryFormat::Elf64 ? ", not x86-64 or AArch64" : ", not x86-64"));
    if (facts.format == BinaryFormat::Elf64 && facts.elfType != 3)
        report.violations.push_back("not a shared object (ELF type " + std::to_string(facts.elfType) + ")");
    if (facts.format == BinaryFormat::PortableExecutable && !facts.isDll)
        report.violations.push_back("an executable image, not a DLL");

    // The sets make each lookup logarithmic and collapse repeated names. Missing names are listed
    // in expected order, extras in the set's sorted order.
    const std::vector<std::string> expected = ExpectedExportNames();
    const std::set<std::string> exported(facts.exports.begin(), facts.exports.end());
    const std::set<std::string> wanted(expected.begin(), expected.end());
    for (const std::string& name : expected)
        if (!exported.count(name)) report.missingExports.push_back(name);
    for (const std::string& name : exported)
        if (!wanted.count(name)) report.extraExports.push_back(name);
    if (!report.missingExports.empty())
        report.violations.push_back("does not export" + Listed(report.missingExports));
    if (!report.extraExports.empty())
        report.violations.push_back("exports what the module does not:" + Listed(report.extraExports));

    if (facts.format == BinaryFormat::PortableExecutable)
    {
        if (facts.entryPoint != 0)
            report.violations.push_back("has an entry point (" + Hex(facts.entryPoint) + ")");
        // The directory size is reported only when no import names were read, so at most one
        // import line appears.
        if (!facts.imports.empty())
            report.violations.push_back("imports" + Listed(facts.imports));
        else if (facts.importDirectorySize != 0)
            report.violations.push_back("has an import directory");
        // Exports are paired with addresses by index, up to the shorter list. The loop stops at
        // the first export without unwind information, giving at most one such line.
        for (std::size_t i = 0; i < facts.exports.size() && i < facts.exportAddresses.size(); ++i)
            if (!facts.HasUnwindInformation(facts.exportAddresses[i]))
            {
                report.violations.push_back("export " + facts.exports[i] + " has no unwind information");
                break;
            }
    }
    return report;
}

} // namespace kinema::host
