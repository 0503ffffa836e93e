// What a module file says about itself, read from the file's bytes: an ELF shared object's
// dynamic symbols, or a PE image's export directory, import directory and entry point.
// The same reader serves both platforms, so either artifact can be inspected anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace standin
{

struct BinaryFacts
{
    bool isPortableExecutable = false;
    std::vector<std::string> exports;           // names exported (ELF: defined, global, default visibility)
    std::vector<std::string> imports;           // ELF: undefined dynamic symbols; PE: imported DLL names
    std::uint32_t entryPoint = 0;               // PE AddressOfEntryPoint
    std::uint32_t importDirectorySize = 0;      // PE import data directory size
    std::vector<std::uint32_t> exportAddresses; // PE: the RVA of each export, in order
    std::vector<std::pair<std::uint32_t, std::uint32_t>> unwindRanges; // PE .pdata: [begin, end) RVAs

    // PE: whether the function at rva has unwind information.
    bool HasUnwindInformation(std::uint32_t rva) const
    {
        for (const auto& [begin, end] : unwindRanges)
            if (rva >= begin && rva < end) return true;
        return false;
    }
};

// Throws std::runtime_error for a file that is neither a 64-bit ELF nor a PE32+ image.
BinaryFacts ReadBinaryFacts(const std::string& path);

} // namespace standin
