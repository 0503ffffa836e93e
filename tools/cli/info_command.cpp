// kinema info [MODULE]: what the file is and whether it keeps the module's contract.

#include "module/engine_names.h"
#include "tools/cli/command.h"
#include "tools/cli/value_text.h"

#include <cstdio>
#include <filesystem>

namespace cli
{

namespace
{

std::string InfoHelp()
{
    // KINEMA_INITIALIZE_NAME and KINEMA_SETUP_EXTRA_NAME are string literals that join the text
    // around them by adjacent-literal concatenation.
    return std::string(
               "usage: kinema info [MODULE]\n"
               "\n"
               "Reads MODULE and says what it is and whether it keeps the module's contract:\n"
               "  format       ELF 64-bit shared object or PE32+ DLL, and the architecture (x86-64, or\n"
               "               AArch64 for the arm64 shared object)\n"
               "  exports      the export table's names (every kernel by hash, its externals and\n"
               "               statics initialisers, " KINEMA_INITIALIZE_NAME ", " KINEMA_SETUP_EXTRA_NAME
               "): any missing or extra\n"
               "  imports      the DLL imports nothing; for the shared object, the symbols it needs\n"
               "  entry point  the DLL has none\n"
               "  unwind       every export of the DLL has unwind information\n"
               "  start-up     where this platform can load the file: " KINEMA_INITIALIZE_NAME
               " resolves the\n"
               "               engine names in the order of the export table (each kernel's abort\n"
               "               and the engine functions its row needs)\n"
               "Exits 0 when the file keeps every rule checked, 1 when it breaks one (named on stderr)\n"
               "or cannot be read, 2 for bad arguments.\n\n") +
           DefaultModuleHelp;
}

// Lists the first shown names with commas, then counts the rest. For example, six names with shown
// 4 gives "a, b, c, d, ... (2 more)". An empty list gives an empty string.
std::string List(const std::vector<std::string>& names, std::size_t shown)
{
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < shown; ++i)
        text += (i ? ", " : "") + names[i];
    if (names.size() > shown) text += ", ... (" + std::to_string(names.size() - shown) + " more)";
    return text;
}

// Writes uppercase hex with a 0x prefix; for example, 4096 becomes 0x1000.
std::string HexNumber(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// The label is padded to 12 columns so the values line up; "entry point", the longest label, has
// 11 characters.
void Row(const char* label, const std::string& text)
{
    std::printf("%-12s %s\n", label, text.c_str());
}

using kinema::host::BinaryFacts;
using kinema::host::BinaryFormat;

using kinema::host::NativeFormat;

// A hint added when the file is of the other format: the tool built for that format can load it.
constexpr const char* OtherBuild = NativeFormat == BinaryFormat::Elf64 ? " (run the Windows build of kinema)"
                                                                       : " (run the Linux build of kinema)";

// The reader takes 64-bit ELF and PE32+ files only.
std::string FormatText(const BinaryFacts& facts)
{
    if (facts.format == BinaryFormat::PortableExecutable)
        return facts.isDll ? "PE32+ DLL" : "PE32+ executable";
    // These are the standard ELF e_type values: 3 is a shared object and 2 an executable. Any
    // other type is shown as its number.
    return facts.elfType == 3   ? "ELF 64-bit shared object"
           : facts.elfType == 2 ? "ELF 64-bit executable"
                                : "ELF 64-bit file of type " + std::to_string(facts.elfType);
}

// Opens the module with the host library and compares the names kinema.initialize resolved with
// the export table's order. Returns the line to print; adds a broken rule when they differ.
std::string CheckStartUp(const std::string& path, const BinaryFacts& facts, std::vector<std::string>& broken)
{
    // Start-up runs only when no contract rule is broken yet, so a file that breaks a rule is
    // never loaded.
    if (!broken.empty()) return "not run: the file breaks the rules above";
    // A file of the other format or architecture is reported as not run, not as a broken rule, so
    // on its own it does not fail the contract.
    if (facts.format != NativeFormat)
        return "not run: this platform cannot load a " + FormatText(facts) + OtherBuild;
    if (facts.architecture != kinema::host::NativeArchitecture)
        return "not run: this platform cannot load an " + facts.architecture + " module (run the " +
               facts.architecture + " build of kinema)";
    std::vector<std::string> resolved;
    try
    {
        // Constructing the Module loads and starts the file. A refusal becomes a broken rule, and
        // its text becomes the row.
        resolved = kinema::host::Module(path).ResolvedNames();
    }
    catch (const kinema::host::ModuleRefused& refused)
    {
        broken.push_back(refused.what());
        return "not run: " + broken.back();
    }
    const std::vector<std::string> expected = kinema::host::ExpectedEngineNames();
    // A pass needs the same names in the same order and the same count.
    if (resolved == expected)
        return std::to_string(resolved.size()) + " engine names resolved, in the export table's order";
    // at ends at the length of the shared prefix. For example, resolved a,b,c against expected a,x
    // gives at = 1, so the message reports name 2: b where x was expected.
    std::size_t at = 0;
    while (at < resolved.size() && at < expected.size() && resolved[at] == expected[at])
        ++at;
    // A position past the end of either list is shown as (none).
    broken.push_back(KINEMA_INITIALIZE_NAME " resolved " + std::to_string(resolved.size()) +
                     " names, not the " + std::to_string(expected.size()) +
                     " expected; the first difference is name " + std::to_string(at + 1) + ": " +
                     (at < resolved.size() ? resolved[at] : "(none)") + " where " +
                     (at < expected.size() ? expected[at] : "(none)") + " was expected");
    return broken.back();
}

// The file's facts as rows. A file the reader refuses (not ELF or PE, truncated, corrupt) leaves
// with ModuleRefused before any row.
int RunInfo(const std::vector<std::string>& arguments)
{
    // With no argument the default module is used; with more than one argument it is an error.
    if (arguments.size() > 1) throw UsageError("expected one MODULE file (see kinema info --help)");
    const std::string path = arguments.empty() ? DefaultModule() : arguments[0];
    RequireRegularFile(path);
    const BinaryFacts facts = kinema::host::ReadBinaryFacts(path);
    // The contract's violations start the list of broken rules, and CheckStartUp may add one more.
    const kinema::host::ContractReport contract = kinema::host::CheckContract(facts);
    std::vector<std::string> broken = contract.violations;

    Row("file", path + ", " + std::to_string(std::filesystem::file_size(path)) + " bytes");
    Row("format", FormatText(facts) + ", " + facts.architecture);
    std::string exports = std::to_string(facts.exports.size()) + " names, " +
                          std::to_string(kinema::host::ExpectedExportNames().size()) + " expected";
    exports +=
        contract.missingExports.empty() ? "; none missing" : "; missing: " + List(contract.missingExports, 4);
    exports += contract.extraExports.empty() ? "; none extra" : "; extra: " + List(contract.extraExports, 4);
    Row("exports", exports);
    // Only a PE file gets the rows on entry point and unwind; both formats get an imports row.
    if (facts.format == BinaryFormat::PortableExecutable)
    {
        std::vector<std::string> withoutUnwind;
        // The loop is bounded by both lists so it never indexes past the shorter one.
        for (std::size_t i = 0; i < facts.exports.size() && i < facts.exportAddresses.size(); ++i)
            if (!facts.HasUnwindInformation(facts.exportAddresses[i]))
                withoutUnwind.push_back(facts.exports[i]);
        Row("imports", facts.imports.empty() ? "none" : List(facts.imports, 8));
        Row("entry point", facts.entryPoint == 0 ? "none" : "at address " + HexNumber(facts.entryPoint));
        Row("unwind", std::to_string(facts.exports.size() - withoutUnwind.size()) + " of " +
                          std::to_string(facts.exports.size()) + " exports covered" +
                          (withoutUnwind.empty() ? "" : "; without: " + List(withoutUnwind, 4)));
    }
    else
    {
        Row("imports", facts.imports.empty()
                           ? "none"
                           : std::to_string(facts.imports.size()) + " symbols: " + List(facts.imports, 8));
    }
    // Start-up comes after every other row because it runs only when those rules hold.
    Row("start-up", CheckStartUp(path, facts, broken));
    if (broken.empty())
    {
        Row("contract", "kept");
        return 0;
    }
    std::string rules;
    // Each broken rule gets its own row, and all of them are joined with OneLine into one stderr
    // line.
    for (const std::string& rule : broken)
    {
        Row("broken", rule);
        rules += (rules.empty() ? "" : "; ") + OneLine(rule);
    }
    // Stdout is flushed first so the rows appear before the stderr summary.
    std::fflush(stdout);
    std::fprintf(stderr, "kinema info: %s breaks the module contract: %s\n", path.c_str(), rules.c_str());
    return 1;
}

} // namespace

extern const Command InfoCommand;
// The command table's entry: the name, the summary, the help builder and the runner.
const Command InfoCommand = {"info", "what a module file is and whether it keeps the contract", &InfoHelp,
                             &RunInfo};

} // namespace cli
