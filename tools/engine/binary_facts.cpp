/*
 * Reads a module file whole into memory and collects the names it exports and imports, picking the
 * ELF or PE reader by the file's leading bytes. Each fixed-size field is read through At, which
 * throws std::runtime_error when the field would run past the end of the file. A short or
 * malformed file therefore ends in an exception rather than in partial facts. The PE reader also
 * records the entry point, the address of each named export, the unwind ranges and the import
 * directory size.
 */
#include "tools/engine/binary_facts.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace standin
{

namespace
{

using Bytes = std::vector<unsigned char>;

// memcpy reads the field at any offset, whatever its alignment, in the host's byte order.
template <typename T> T At(const Bytes& bytes, std::uint64_t offset)
{
    if (offset + sizeof(T) > bytes.size()) throw std::runtime_error("truncated module file");
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Stops at the first NUL byte or at the end of the file. An offset past the end gives an empty
// text, and a missing terminator gives the text up to the end of the file.
std::string TextAt(const Bytes& bytes, std::uint64_t offset)
{
    std::string text;
    while (offset < bytes.size() && bytes[offset] != 0)
        text.push_back(static_cast<char>(bytes[offset++]));
    return text;
}

BinaryFacts ReadElf(const Bytes& bytes)
{
    constexpr std::uint32_t DynamicSymbols = 11; // SHT_DYNSYM
    // Only the 64-bit header layout is read, because ReadBinaryFacts sends only 64-bit ELF files
    // here: section table offset, size of one section header, number of headers.
    const auto sectionTable = At<std::uint64_t>(bytes, 0x28);
    const auto sectionSize = At<std::uint16_t>(bytes, 0x3A);
    const auto sectionCount = At<std::uint16_t>(bytes, 0x3C);
    BinaryFacts facts;
    for (std::uint32_t i = 0; i < sectionCount; ++i)
    {
        const std::uint64_t header = sectionTable + std::uint64_t{i} * sectionSize;
        if (At<std::uint32_t>(bytes, header + 4) != DynamicSymbols) continue;
        // Section header fields: file offset of the symbols at 24, their total size at 32, and at
        // 40 the link, which names the section that holds their string table.
        const auto symbols = At<std::uint64_t>(bytes, header + 24);
        const auto size = At<std::uint64_t>(bytes, header + 32);
        const auto link = At<std::uint32_t>(bytes, header + 40);
        const std::uint64_t stringsHeader = sectionTable + std::uint64_t{link} * sectionSize;
        const auto strings = At<std::uint64_t>(bytes, stringsHeader + 24);
        // Symbols are 24 bytes each. The walk starts at the second entry because entry 0 of an ELF
        // symbol table is the reserved null symbol.
        for (std::uint64_t symbol = symbols + 24; symbol < symbols + size; symbol += 24)
        {
            const std::string name = TextAt(bytes, strings + At<std::uint32_t>(bytes, symbol));
            const auto info = At<std::uint8_t>(bytes, symbol + 4);
            const auto other = At<std::uint8_t>(bytes, symbol + 5);
            const auto section = At<std::uint16_t>(bytes, symbol + 6);
            const unsigned binding = info >> 4; // 1 global, 2 weak
            // Section index 0 means the symbol is undefined here, so it is an import. Otherwise
            // only global or weak symbols with default visibility (the low two bits of other are
            // 0) count as exports. For example, info 0x12 has binding 1 and is exported, while
            // local and hidden symbols are dropped.
            if (section == 0)
                facts.imports.push_back(name);
            else if ((binding == 1 || binding == 2) && (other & 3) == 0)
                facts.exports.push_back(name);
        }
    }
    return facts;
}

BinaryFacts ReadPortableExecutable(const Bytes& bytes)
{
    // The DOS header's field at 0x3C gives the offset of the PE signature.
    const auto peHeader = At<std::uint32_t>(bytes, 0x3C);
    if (At<std::uint32_t>(bytes, peHeader) != 0x00004550) throw std::runtime_error("not a PE image");
    const auto sectionCount = At<std::uint16_t>(bytes, peHeader + 6);
    const auto optionalSize = At<std::uint16_t>(bytes, peHeader + 20);
    const std::uint64_t optional = peHeader + 24;
    if (At<std::uint16_t>(bytes, optional) != 0x20B) throw std::runtime_error("not a PE32+ image");
    // The section table follows the optional header directly, so its offset depends on the size
    // that header declares.
    const std::uint64_t sections = optional + optionalSize;

    // Maps a relative virtual address to a file offset through the section that contains it. For
    // example, a section at virtual address 0x1000 with raw data at 0x400 maps rva 0x1234 to
    // 0x634. An address in no section throws.
    auto fileOffset = [&](std::uint32_t rva) -> std::uint64_t
    {
        for (std::uint32_t i = 0; i < sectionCount; ++i)
        {
            const std::uint64_t section = sections + std::uint64_t{i} * 40;
            const auto virtualSize = At<std::uint32_t>(bytes, section + 8);
            const auto virtualAddress = At<std::uint32_t>(bytes, section + 12);
            const auto rawOffset = At<std::uint32_t>(bytes, section + 20);
            if (rva >= virtualAddress && rva < virtualAddress + virtualSize)
                return std::uint64_t{rawOffset} + (rva - virtualAddress);
        }
        throw std::runtime_error("address outside every section");
    };

    BinaryFacts facts;
    facts.isPortableExecutable = true;
    facts.entryPoint = At<std::uint32_t>(bytes, optional + 16);
    // The data directories start 112 bytes into a PE32+ optional header, as 8-byte pairs of
    // address and size: export at 0, import at 8, exception at 24.
    const std::uint64_t directories = optional + 112;
    const auto exportRva = At<std::uint32_t>(bytes, directories);
    const auto importRva = At<std::uint32_t>(bytes, directories + 8);
    facts.importDirectorySize = At<std::uint32_t>(bytes, directories + 12);
    if (exportRva != 0)
    {
        const std::uint64_t exports = fileOffset(exportRva);
        // The name and ordinal tables run in parallel, and the ordinal indexes the
        // function-address table. This keeps exports[i] and exportAddresses[i] describing the same
        // export.
        const auto nameCount = At<std::uint32_t>(bytes, exports + 24);
        const std::uint64_t functions = fileOffset(At<std::uint32_t>(bytes, exports + 28));
        const std::uint64_t names = fileOffset(At<std::uint32_t>(bytes, exports + 32));
        const std::uint64_t ordinals = fileOffset(At<std::uint32_t>(bytes, exports + 36));
        for (std::uint32_t i = 0; i < nameCount; ++i)
        {
            facts.exports.push_back(TextAt(bytes, fileOffset(At<std::uint32_t>(bytes, names + 4 * i))));
            const auto ordinal = At<std::uint16_t>(bytes, ordinals + 2 * i);
            facts.exportAddresses.push_back(At<std::uint32_t>(bytes, functions + 4 * std::uint64_t{ordinal}));
        }
    }
    // The exception directory: 12-byte entries of begin, end and unwind-information RVAs.
    const auto exceptionRva = At<std::uint32_t>(bytes, directories + 24);
    const auto exceptionSize = At<std::uint32_t>(bytes, directories + 28);
    if (exceptionRva != 0)
    {
        const std::uint64_t table = fileOffset(exceptionRva);
        // The entry count comes from the directory size. A trailing partial entry is ignored, and
        // only the begin and end addresses of each entry are kept.
        for (std::uint64_t entry = table; entry + 12 <= table + exceptionSize; entry += 12)
            facts.unwindRanges.emplace_back(At<std::uint32_t>(bytes, entry),
                                            At<std::uint32_t>(bytes, entry + 4));
    }
    // The name in an import descriptor is the imported library's name, so for a PE file imports
    // lists libraries, not functions.
    if (importRva != 0)
    {
        // Import descriptors of 20 bytes, ended by an all-zero one; the name RVA is at 12.
        for (std::uint64_t descriptor = fileOffset(importRva);; descriptor += 20)
        {
            const auto nameRva = At<std::uint32_t>(bytes, descriptor + 12);
            if (nameRva == 0) break;
            facts.imports.push_back(TextAt(bytes, fileOffset(nameRva)));
        }
    }
    return facts;
}

} // namespace

// Classifies by magic bytes: the ELF identification for a 64-bit file, or the DOS signature that
// begins a PE image. Anything else, including a file shorter than either, throws.
BinaryFacts ReadBinaryFacts(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path);
    const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 5 && std::memcmp(bytes.data(),
                                         "\x7f"
                                         "ELF\x02",
                                         5) == 0)
        return ReadElf(bytes);
    if (bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z') return ReadPortableExecutable(bytes);
    throw std::runtime_error(path + " is neither a 64-bit ELF nor a PE image");
}

} // namespace standin
