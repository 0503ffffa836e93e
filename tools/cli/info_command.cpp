// burst info MODULE: what the file is and whether it keeps the module's contract.

#include "tools/cli/command.h"
#include "tools/cli/value_text.h"

#include <cstdio>

namespace cli
{

namespace
{

std::string InfoHelp()
{
    return "usage: burst info MODULE\n"
           "\n"
           "Reads MODULE and says what it is and whether it keeps the module's contract:\n"
           "  format       ELF 64-bit shared object or PE32+ DLL, and the architecture (x86-64)\n"
           "  exports      the 218 names (72 kernels by hash, their externals and statics\n"
           "               initialisers, burst.initialize, burst.setup_extra): any missing or extra\n"
           "  imports      the DLL imports nothing; for the shared object, the symbols it needs\n"
           "  entry point  the DLL has none\n"
           "  unwind       every export of the DLL has unwind information\n"
           "  start-up     where this platform can load the file: burst.initialize resolves the\n"
           "               engine names in the order of the export table (90 names)\n"
           "Exits 0 when the file keeps every rule checked, 1 when it breaks one (named on stderr)\n"
           "or cannot be read, 2 for bad arguments.\n";
}

std::string List(const std::vector<std::string>& names, std::size_t shown)
{
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < shown; ++i)
        text += (i ? ", " : "") + names[i];
    if (names.size() > shown) text += ", ... (" + std::to_string(names.size() - shown) + " more)";
    return text;
}

std::string HexNumber(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

void Row(const char* label, const std::string& text)
{
    std::printf("%-12s %s\n", label, text.c_str());
}

// Loads and starts the module and compares the names burst.initialize resolved with the
// export table's order. Returns the line to print; adds a broken rule when they differ.
std::string CheckStartUp(ModuleFacts& facts)
{
    if (!facts.brokenRules.empty()) return "not run: the file breaks the rules above";
    if (!LoadableHere(facts))
        return std::string("not run: this platform cannot load a ") + facts.format +
#if defined(_WIN32)
               " (run the Linux build of burst)";
#else
               " (run the Windows build of burst)";
#endif
    std::vector<std::string> resolved;
    try
    {
        resolved = LoadedModule(facts.path).StartUpNames();
    }
    catch (const std::exception& error)
    {
        facts.brokenRules.push_back(std::string("the loader refuses it: ") + error.what());
        return "not run: " + facts.brokenRules.back();
    }
    const std::vector<std::string> expected = ExpectedStartUpNames();
    if (resolved == expected)
        return std::to_string(resolved.size()) + " engine names resolved, in the export table's order";
    std::size_t at = 0;
    while (at < resolved.size() && at < expected.size() && resolved[at] == expected[at])
        ++at;
    facts.brokenRules.push_back("burst.initialize resolved " + std::to_string(resolved.size()) +
                                " names, not the " + std::to_string(expected.size()) +
                                " expected; the first difference is name " + std::to_string(at + 1) + ": " +
                                (at < resolved.size() ? resolved[at] : "(none)") + " where " +
                                (at < expected.size() ? expected[at] : "(none)") + " was expected");
    return facts.brokenRules.back();
}

int RunInfo(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1) throw UsageError("expected one MODULE file (see burst info --help)");
    ModuleFacts facts = InspectModule(arguments[0]);
    Row("file", facts.path + ", " + std::to_string(facts.size) + " bytes");
    Row("format", facts.format + (facts.architecture.empty() ? "" : ", " + facts.architecture));
    if (facts.exportsRead)
    {
        const std::size_t expected =
            facts.exportCount - facts.extraExports.size() + facts.missingExports.size();
        std::string exports =
            std::to_string(facts.exportCount) + " names, " + std::to_string(expected) + " expected";
        exports +=
            facts.missingExports.empty() ? "; none missing" : "; missing: " + List(facts.missingExports, 4);
        exports += facts.extraExports.empty() ? "; none extra" : "; extra: " + List(facts.extraExports, 4);
        Row("exports", exports);
        if (facts.portableExecutable)
        {
            Row("imports", facts.imports.empty() ? "none" : List(facts.imports, 8));
            Row("entry point", facts.entryPoint == 0 ? "none" : "at address " + HexNumber(facts.entryPoint));
            Row("unwind", std::to_string(facts.unwindCovered) + " of " + std::to_string(facts.exportCount) +
                              " exports covered" +
                              (facts.exportsWithoutUnwind.empty()
                                   ? ""
                                   : "; without: " + List(facts.exportsWithoutUnwind, 4)));
        }
        else
        {
            Row("imports", facts.imports.empty() ? "none"
                                                 : std::to_string(facts.imports.size()) +
                                                       " symbols: " + List(facts.imports, 8));
        }
    }
    Row("start-up", CheckStartUp(facts));
    if (facts.brokenRules.empty())
    {
        Row("contract", "kept");
        return 0;
    }
    for (const std::string& rule : facts.brokenRules)
        Row("broken", rule);
    std::fflush(stdout);
    std::fprintf(stderr, "burst info: %s breaks the module contract: %s\n", facts.path.c_str(),
                 OneLine(facts.brokenRules.front()).c_str());
    return 1;
}

} // namespace

extern const Command InfoCommand;
const Command InfoCommand = {"info", "what a module file is and whether it keeps the contract", &InfoHelp,
                             &RunInfo};

} // namespace cli
