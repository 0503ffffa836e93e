// What a module file says about itself, read from the file's bytes: an ELF shared object's
// dynamic symbols, or a PE image's export directory, import directory and entry point.
// The same reader serves both platforms, so either artifact can be inspected anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin
{

struct BinaryFacts
{
    bool isPortableExecutable = false;
    std::vector<std::string> exports;      // names exported (ELF: defined, global, default visibility)
    std::vector<std::string> imports;      // ELF: undefined dynamic symbols; PE: imported DLL names
    std::uint32_t entryPoint = 0;          // PE AddressOfEntryPoint
    std::uint32_t importDirectorySize = 0; // PE import data directory size
};

// Throws std::runtime_error for a file that is neither a 64-bit ELF nor a PE32+ image.
BinaryFacts ReadBinaryFacts(const std::string& path);

} // namespace standin
