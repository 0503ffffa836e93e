// The ELF and PE readers. Every read goes through Image, which refuses an offset or a length
// outside the bytes it was given, so a truncated or hostile file is refused, never read past.
// Counts taken from the file are held to what the file can contain before any loop runs on
// them, so no field can make the reader loop for long either.

#include "kinema/host.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace kinema::host
{

namespace
{

// Larger than any module; a file beyond it is refused before it is read into memory.
constexpr std::uint64_t MaximumFileSize = 256ull << 20;
// Longer than any name a module exports or imports.
constexpr std::uint64_t MaximumNameLength = 4096;
// The Windows loader's own limit on sections.
constexpr std::uint32_t MaximumPeSections = 96;

// A non-owning, bounds-checked window on caller bytes; the bytes must outlive the Image. Each read
// of file contents in the readers below goes through At or NameAt, and both of them test Holds
// before touching memory.
class Image
{
  public:
    Image(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    std::uint64_t Size() const { return size_; }

    // Whether length bytes at offset lie inside the image, without overflow.
    bool Holds(std::uint64_t offset, std::uint64_t length) const
    {
        // The subtraction happens only once offset <= size_ is known, so it cannot wrap. With size
        // 100, offset 90 and length 20, 20 > 10 fails; an offset near 2^64 fails the first test
        // instead of wrapping into range.
        return offset <= size_ && length <= size_ - offset;
    }

    void Require(std::uint64_t offset, std::uint64_t length, const char* what) const
    {
        if (!Holds(offset, length))
            throw ModuleRefused(std::string("truncated or corrupt: ") + what + " lies outside the file");
    }

    // memcpy allows unaligned offsets and reads the value in host byte order.
    template <typename T> T At(std::uint64_t offset, const char* what) const
    {
        Require(offset, sizeof(T), what);
        T value;
        std::memcpy(&value, bytes_ + offset, sizeof(T));
        return value;
    }

    // A NUL-terminated name that must end before limit (an offset into the image).
    std::string NameAt(std::uint64_t offset, std::uint64_t limit, const char* what) const
    {
        // Clamping limit to the image means a table claimed past the end cannot widen the search.
        if (limit > size_) limit = size_;
        if (offset >= limit)
            throw ModuleRefused(std::string("truncated or corrupt: ") + what + " lies outside its table");
        // At most MaximumNameLength + 1 bytes are scanned. A 4096-byte name plus its NUL is
        // accepted; a longer one, or one that reaches limit without a NUL, is refused as
        // unterminated.
        const std::uint64_t span = std::min(limit - offset, MaximumNameLength + 1);
        const void* end = std::memchr(bytes_ + offset, 0, span);
        if (end == nullptr) throw ModuleRefused(std::string("corrupt: ") + what + " is not terminated");
        return std::string(reinterpret_cast<const char*>(bytes_ + offset),
                           static_cast<const unsigned char*>(end) - (bytes_ + offset));
    }

  private:
    const unsigned char* bytes_;
    std::size_t size_;
};

// ELF and PE number machines differently, so the flag picks which codes to compare. An unknown
// code becomes text, for example 0x1234 gives "machine 0x1234".
std::string ArchitectureName(std::uint16_t machine, bool portableExecutable)
{
    if (portableExecutable ? machine == 0x8664 : machine == 62) return "x86-64";
    if (portableExecutable ? machine == 0x014C : machine == 3) return "x86";
    if (portableExecutable ? machine == 0xAA64 : machine == 183) return "AArch64";
    char text[32];
    std::snprintf(text, sizeof text, "machine 0x%X", machine);
    return text;
}

// Accepts only 64-bit little-endian ELF. It reads names solely from the single SHT_DYNSYM section:
// undefined symbols become imports, while global or weak symbols with default visibility become
// exports. A file without that section yields facts with no names.
BinaryFacts ReadElf(const Image& image)
{
    constexpr std::uint32_t DynamicSymbols = 11; // SHT_DYNSYM
    constexpr std::uint64_t SectionHeaderSize = 64, SymbolSize = 24;
    // Covers every header field read below, the last at 0x3C..0x3D.
    image.Require(0, 64, "the ELF header");
    if (image.At<std::uint8_t>(4, "the ELF class") != 2)
        throw ModuleRefused("a 32-bit ELF file, not a 64-bit one");
    if (image.At<std::uint8_t>(5, "the ELF byte order") != 1) throw ModuleRefused("a big-endian ELF file");

    BinaryFacts facts;
    facts.format = BinaryFormat::Elf64;
    facts.elfType = image.At<std::uint16_t>(0x10, "the ELF type");
    facts.machine = image.At<std::uint16_t>(0x12, "the ELF machine");
    facts.architecture = ArchitectureName(facts.machine, false);
    const auto sectionTable = image.At<std::uint64_t>(0x28, "the section table offset");
    const auto sectionCount = image.At<std::uint16_t>(0x3C, "the section count");
    // With no sections the header size is never checked, and the facts come back without imports
    // or exports.
    if (sectionCount == 0) return facts;
    if (image.At<std::uint16_t>(0x3A, "the section header size") != SectionHeaderSize)
        throw ModuleRefused("corrupt: the section header size is not 64");
    // sectionCount is 16-bit, so the product stays below 4.2 MB with no overflow. Once the whole
    // table is known to lie in the file, every header read in the loop lies inside it.
    image.Require(sectionTable, sectionCount * SectionHeaderSize, "the section table");

    bool seenDynamicSymbols = false;
    for (std::uint64_t i = 0; i < sectionCount; ++i)
    {
        const std::uint64_t header = sectionTable + i * SectionHeaderSize;
        if (image.At<std::uint32_t>(header + 4, "a section type") != DynamicSymbols) continue;
        // A second dynamic symbol table is refused rather than merged.
        if (seenDynamicSymbols) throw ModuleRefused("corrupt: more than one dynamic symbol table");
        seenDynamicSymbols = true;
        const auto symbols = image.At<std::uint64_t>(header + 24, "the symbol table offset");
        const auto symbolsSize = image.At<std::uint64_t>(header + 32, "the symbol table size");
        const auto link = image.At<std::uint32_t>(header + 40, "the symbol table's string table");
        if (image.At<std::uint64_t>(header + 56, "the symbol size") != SymbolSize)
            throw ModuleRefused("corrupt: the dynamic symbols are not 24 bytes each");
        image.Require(symbols, symbolsSize, "the dynamic symbol table");
        // link is checked against the count, so stringsHeader falls inside the table that was
        // already verified.
        if (link >= sectionCount)
            throw ModuleRefused("corrupt: the symbol table's string table does not exist");
        const std::uint64_t stringsHeader = sectionTable + link * SectionHeaderSize;
        const auto strings = image.At<std::uint64_t>(stringsHeader + 24, "the string table offset");
        const auto stringsSize = image.At<std::uint64_t>(stringsHeader + 32, "the string table size");
        image.Require(strings, stringsSize, "the dynamic string table");

        // Symbol 0 is the null symbol.
        for (std::uint64_t symbol = symbols + SymbolSize; symbol + SymbolSize <= symbols + symbolsSize;
             symbol += SymbolSize)
        {
            // A trailing partial entry is ignored. With symbolsSize 60, entry 0 is skipped as
            // null, the entry at 24 is read (48 <= 60), and the one at 48 would end at 72, so the
            // loop stops. Require(strings, stringsSize) above keeps strings + nameOffset from
            // wrapping.
            const auto nameOffset = image.At<std::uint32_t>(symbol, "a symbol name");
            const std::string name =
                image.NameAt(strings + nameOffset, strings + stringsSize, "a symbol name");
            const auto info = image.At<std::uint8_t>(symbol + 4, "a symbol's binding");
            const auto other = image.At<std::uint8_t>(symbol + 5, "a symbol's visibility");
            const auto section = image.At<std::uint16_t>(symbol + 6, "a symbol's section");
            const unsigned binding = info >> 4; // 1 global, 2 weak
            // Section index 0 marks an undefined symbol, which is an import whatever its binding.
            // Defined locals and hidden or protected symbols (other & 3 nonzero) go to neither
            // list.
            if (section == 0)
                facts.imports.push_back(name);
            else if ((binding == 1 || binding == 2) && (other & 3) == 0)
                facts.exports.push_back(name);
        }
    }
    return facts;
}

// Follows the header offset at 0x3C to the PE signature and accepts only PE32+. Section data is
// checked first, then exports, the exception table and imports are located through fileOffset.
BinaryFacts ReadPortableExecutable(const Image& image)
{
    const auto peHeader = image.At<std::uint32_t>(0x3C, "the PE header offset");
    if (image.At<std::uint32_t>(peHeader, "the PE signature") != 0x00004550)
        throw ModuleRefused("an MZ file without a PE image");
    BinaryFacts facts;
    facts.format = BinaryFormat::PortableExecutable;
    facts.isPortableExecutable = true;
    facts.machine = image.At<std::uint16_t>(peHeader + 4, "the PE machine");
    facts.architecture = ArchitectureName(facts.machine, true);
    constexpr std::uint16_t ImageFileDll = 0x2000;
    facts.isDll = (image.At<std::uint16_t>(peHeader + 22, "the PE characteristics") & ImageFileDll) != 0;
    const auto sectionCount = image.At<std::uint16_t>(peHeader + 6, "the section count");
    const auto optionalSize = image.At<std::uint16_t>(peHeader + 20, "the optional header size");
    // The optional header follows the 4-byte signature and the 20-byte file header.
    const std::uint64_t optional = std::uint64_t{peHeader} + 24;
    const auto magic = image.At<std::uint16_t>(optional, "the optional header");
    if (magic == 0x10B) throw ModuleRefused("a 32-bit PE image, not PE32+");
    if (magic != 0x20B) throw ModuleRefused("corrupt: the optional header is neither PE32 nor PE32+");
    // 112 bytes reach through the directory count at optional + 108, which is read below.
    if (optionalSize < 112) throw ModuleRefused("corrupt: the optional header is too short for PE32+");
    // Bounds each per-section loop below to 96 iterations.
    if (sectionCount > MaximumPeSections) throw ModuleRefused("corrupt: more than 96 sections");
    const std::uint64_t sections = optional + optionalSize;
    image.Require(sections, std::uint64_t{sectionCount} * 40, "the section table");
    // A truncated image keeps its headers and loses the end of its sections' data: refused
    // here, even when the directories read below lie in what is left.
    for (std::uint32_t i = 0; i < sectionCount; ++i)
    {
        const std::uint64_t section = sections + std::uint64_t{i} * 40;
        // Each section's raw data must lie in the file, even the sections no directory points
        // into.
        image.Require(image.At<std::uint32_t>(section + 20, "a section's file offset"),
                      image.At<std::uint32_t>(section + 16, "a section's file size"), "a section's data");
    }

    // The file offset of length bytes at rva, which must lie in one section's data in the file.
    auto fileOffset = [&](std::uint32_t rva, std::uint64_t length, const char* what) -> std::uint64_t
    {
        // The first section whose virtual range holds rva wins. For example, with virtualAddress
        // 0x1000, virtualSize 0x800, raw size 0x200 and raw offset 0x400, rva 0x1100 with length
        // 40 maps to 0x500. Rva 0x1300 lies in the virtual range but past the raw data, so it is
        // refused.
        for (std::uint32_t i = 0; i < sectionCount; ++i)
        {
            const std::uint64_t section = sections + std::uint64_t{i} * 40;
            const auto virtualSize = image.At<std::uint32_t>(section + 8, "a section size");
            const auto virtualAddress = image.At<std::uint32_t>(section + 12, "a section address");
            const auto rawSize = image.At<std::uint32_t>(section + 16, "a section's file size");
            const auto rawOffset = image.At<std::uint32_t>(section + 20, "a section's file offset");
            if (rva < virtualAddress || rva - virtualAddress >= virtualSize) continue;
            const std::uint64_t within = rva - virtualAddress;
            if (within > rawSize || length > rawSize - within)
                throw ModuleRefused(std::string("corrupt: ") + what + " runs past its section's data");
            const std::uint64_t offset = std::uint64_t{rawOffset} + within;
            image.Require(offset, length, what);
            return offset;
        }
        throw ModuleRefused(std::string("corrupt: ") + what + " lies outside every section");
    };
    // A name at rva: it must end within the section data that holds it.
    auto nameAt = [&](std::uint32_t rva, const char* what)
    {
        // A length of 1 places the name's first byte inside some section's file data before NameAt
        // scans for its NUL.
        const std::uint64_t offset = fileOffset(rva, 1, what);
        return image.NameAt(offset, image.Size(), what);
    };

    // Recorded as read; nothing here checks that it lies in a section.
    facts.entryPoint = image.At<std::uint32_t>(optional + 16, "the entry point");
    const auto directoryCount = image.At<std::uint32_t>(optional + 108, "the directory count");
    const std::uint64_t directories = optional + 112;
    // Directory index: its RVA and size, or zeros where the header holds no such directory.
    auto directory = [&](std::uint32_t index) -> std::pair<std::uint32_t, std::uint32_t>
    {
        // Out-of-range indices read as {0, 0}, that is, absent. With optionalSize 112, for
        // example, every index fails because 112 + 8 > 112.
        if (index >= directoryCount || 112 + 8 * std::uint64_t{index} + 8 > optionalSize) return {0, 0};
        return {image.At<std::uint32_t>(directories + 8 * index, "a data directory"),
                image.At<std::uint32_t>(directories + 8 * index + 4, "a data directory")};
    };

    const auto [exportRva, exportSize] = directory(0);
    if (exportRva != 0)
    {
        // 40 bytes cover each directory field read below, up to the ordinal table RVA at +36.
        const std::uint64_t exports = fileOffset(exportRva, 40, "the export directory");
        // Both counts come straight from the file. The fileOffset calls below make each table fit
        // its section's data before any loop, so a count of 0xFFFFFFFF, which needs about 16 GiB,
        // is refused.
        const auto functionCount = image.At<std::uint32_t>(exports + 20, "the export function count");
        const auto nameCount = image.At<std::uint32_t>(exports + 24, "the export name count");
        // Each count is held to the table it counts before anything loops over it.
        const std::uint64_t functions =
            fileOffset(image.At<std::uint32_t>(exports + 28, "the export address table"),
                       4ull * functionCount, "the export address table");
        const std::uint64_t names = fileOffset(image.At<std::uint32_t>(exports + 32, "the export name table"),
                                               4ull * nameCount, "the export name table");
        const std::uint64_t ordinals =
            fileOffset(image.At<std::uint32_t>(exports + 36, "the export ordinal table"), 2ull * nameCount,
                       "the export ordinal table");
        for (std::uint64_t i = 0; i < nameCount; ++i)
        {
            facts.exports.push_back(
                nameAt(image.At<std::uint32_t>(names + 4 * i, "an export name"), "an export name"));
            const auto ordinal = image.At<std::uint16_t>(ordinals + 2 * i, "an export ordinal");
            // Ordinals index the address table. exports and exportAddresses grow together, so
            // entry i of one pairs with entry i of the other.
            if (ordinal >= functionCount)
                throw ModuleRefused("corrupt: an export ordinal outside the address table");
            facts.exportAddresses.push_back(
                image.At<std::uint32_t>(functions + 4ull * ordinal, "an export address"));
        }
    }
    (void)exportSize;

    // The exception directory: 12-byte entries of begin, end and unwind-information RVAs.
    const auto [exceptionRva, exceptionSize] = directory(3);
    if (exceptionRva != 0)
    {
        // The whole table must sit in one section's data. Trailing bytes short of 12 are ignored,
        // and only the begin and end RVAs of each entry are kept.
        const std::uint64_t table = fileOffset(exceptionRva, exceptionSize, "the exception directory");
        for (std::uint64_t entry = 0; entry + 12 <= exceptionSize; entry += 12)
            facts.unwindRanges.emplace_back(image.At<std::uint32_t>(table + entry, "an unwind entry"),
                                            image.At<std::uint32_t>(table + entry + 4, "an unwind entry"));
    }

    const auto [importRva, importSize] = directory(1);
    // Recorded even when the import RVA is 0.
    facts.importDirectorySize = importSize;
    if (importRva != 0)
    {
        // Import descriptors of 20 bytes, ended by one whose name RVA is 0; each one must lie in
        // the file, which bounds the walk.
        for (std::uint64_t descriptor = fileOffset(importRva, 20, "the import directory");; descriptor += 20)
        {
            const auto nameRva = image.At<std::uint32_t>(descriptor + 12, "an import descriptor");
            if (nameRva == 0) break;
            // The DLL name RVA sits at offset 12 of each descriptor. Names are appended in
            // descriptor order, and duplicates are kept.
            facts.imports.push_back(nameAt(nameRva, "an imported DLL name"));
        }
    }
    return facts;
}

} // namespace

// A linear scan over half-open ranges, so an empty list gives false. With the range (0x1000,
// 0x1080), 0x107F is inside and 0x1080 is not.
bool BinaryFacts::HasUnwindInformation(std::uint32_t rva) const
{
    for (const auto& [begin, end] : unwindRanges)
        if (rva >= begin && rva < end) return true;
    return false;
}

// The format is chosen by magic bytes, ELF first. The size tests come before any byte is read, so
// an empty or one-byte input is refused without a read.
BinaryFacts ReadBinaryFacts(const unsigned char* bytes, std::size_t size)
{
    const Image image(bytes, size);
    if (size >= 4 && std::memcmp(bytes,
                                 "\x7f"
                                 "ELF",
                                 4) == 0)
        return ReadElf(image);
    if (size >= 2 && bytes[0] == 'M' && bytes[1] == 'Z') return ReadPortableExecutable(image);
    throw ModuleRefused("neither an ELF nor a PE file");
}

BinaryFacts ReadBinaryFacts(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) throw ModuleRefused(path + ": no such file");
    if (!std::filesystem::is_regular_file(status)) throw ModuleRefused(path + ": not a regular file");
    const auto size = std::filesystem::file_size(path, error);
    if (error) throw ModuleRefused(path + ": cannot read its size");
    // Refused before the buffer is allocated.
    if (size > MaximumFileSize) throw ModuleRefused(path + ": larger than any module (over 256 MiB)");

    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) throw ModuleRefused(path + ": cannot open: " + std::strerror(errno));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    // An empty file skips fread, matches its size of 0, and is then refused by the byte reader as
    // neither format.
    const std::size_t read = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (read != bytes.size()) throw ModuleRefused(path + ": cannot read");
    try
    {
        return ReadBinaryFacts(bytes.data(), bytes.size());
    }
    catch (const ModuleRefused& refused)
    {
        // Only refusals gain the path prefix; any other exception passes through unchanged.
        throw ModuleRefused(path + ": " + refused.what());
    }
}

} // namespace kinema::host
