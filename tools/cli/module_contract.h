// Whether a file is one of our modules, judged from its bytes before anything loads it: the
// format and architecture, the export set, and for the DLL its imports, entry point and
// unwind information. A file that breaks a rule is described, never loaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli
{

struct ModuleFacts
{
    std::string path;
    std::uintmax_t size = 0;
    std::string format;       // e.g. "ELF 64-bit shared object", "PE32+ DLL"
    std::string architecture; // e.g. "x86-64", "AArch64 (machine 0xb7)"
    bool portableExecutable = false;
    bool exportsRead = false; // false when the format or architecture ruled the file out first
    std::size_t exportCount = 0;
    std::vector<std::string> missingExports; // expected names the file does not export
    std::vector<std::string> extraExports;   // names it exports that are not the module's
    std::vector<std::string> imports;        // ELF: undefined symbols; PE: DLL names
    std::uint32_t entryPoint = 0;            // PE only
    std::size_t unwindCovered = 0;           // PE: exports with unwind information
    std::vector<std::string> exportsWithoutUnwind;
    std::vector<std::string> brokenRules; // one line per rule the file breaks; empty when it keeps all
};

// Reads path. Throws UsageError when it does not exist or is not a regular file, and
// std::runtime_error when its bytes cannot be read as what they claim to be (a truncated or
// corrupted file); a well-formed file of the wrong kind comes back with brokenRules filled.
ModuleFacts InspectModule(const std::string& path);

// Whether this platform's loader takes the file (an ELF on Linux, a PE image on Windows).
bool LoadableHere(const ModuleFacts& facts);

// The engine names burst.initialize must resolve, in order: derived from the export table.
std::vector<std::string> ExpectedStartUpNames();

} // namespace cli
