/*
 * Judges a module file without loading it: reads its first 4096 bytes and decides whether it is a
 * 64-bit x86 ELF shared object or an x64 PE32+ DLL. For a file of the right kind, it then checks
 * that the tables its headers point to lie inside the file. Only after that does it read the
 * exports and compare them with the expected names; a PE module must also have no entry point or
 * imports, and unwind data for every export. Each step adds its findings to
 * ModuleFacts::brokenRules, and InspectModule stops as soon as a step has broken a rule, so later
 * steps never follow bad offsets.
 */
#include "tools/cli/module_contract.h"

#include "tools/cli/value_text.h"
#include "tools/engine/binary_facts.h"
#include "tools/engine/exports.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace cli
{

namespace
{

constexpr const char AbortName[] = "burst_abort";
constexpr const char CheckWriteName[] =
    "Unity.Collections.LowLevel.Unsafe.AtomicSafetyHandle::CheckWriteAndThrowNoEarlyOut_Injected";
constexpr const char CheckReadName[] =
    "Unity.Collections.LowLevel.Unsafe.AtomicSafetyHandle::CheckReadAndThrowNoEarlyOut_Injected";
constexpr const char Vector3SlerpName[] = "UnityEngine.Vector3::Internal_Slerp_Injected";

// The first bytes of the file: enough for the ELF header and the PE file header. Every read
// is tested against what was read, so a short file reads as zeros past its end.
struct Header
{
    // Zeroed, so bytes past what was read are zeros.
    unsigned char bytes[4096] = {};
    std::size_t size = 0;

    // Reads a value at offset only when all its bytes lie within size; otherwise it returns a zero
    // value. The comparison is written as sizeof(T) <= size - offset so that a huge offset cannot
    // overflow into a false pass.
    template <typename T> T At(std::size_t offset) const
    {
        T value{};
        if (offset <= size && sizeof(T) <= size - offset) std::memcpy(&value, bytes + offset, sizeof(T));
        return value;
    }
};

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

std::string ElfMachine(std::uint16_t machine)
{
    switch (machine)
    {
    case 62:
        return "x86-64";
    case 3:
        return "i386 (machine 3)";
    case 40:
        return "ARM (machine 40)";
    case 183:
        return "AArch64 (machine 183)";
    default:
        return "machine " + std::to_string(machine);
    }
}

std::string PeMachine(std::uint16_t machine)
{
    switch (machine)
    {
    case 0x8664:
        return "x64";
    case 0x014C:
        return "i386 (machine 0x14c)";
    case 0xAA64:
        return "ARM64 (machine 0xaa64)";
    default:
        return "machine " + Hex(machine);
    }
}

// Fills format and architecture; returns whether the file is an x86-64 ELF shared object or
// an x64 PE32+ DLL, the two kinds our exports can be read from.
bool ReadKind(const Header& header, ModuleFacts& facts)
{
    const unsigned char* b = header.bytes;
    constexpr unsigned char ElfMagic[] = {0x7F, 'E', 'L', 'F'};
    // The first failing test in the else-if chain below is the only rule recorded, so the message
    // names the most basic mismatch first.
    if (header.size >= 4 && std::memcmp(b, ElfMagic, 4) == 0)
    {
        if (header.size < 64)
        {
            facts.format = "ELF file cut short";
            facts.brokenRules.push_back("truncated: " + std::to_string(header.size) +
                                        " bytes, shorter than an ELF header");
            return false;
        }
        // Byte 4 is 2 for 64-bit and byte 5 is 1 for little-endian; type 3 is labelled a shared
        // object and type 2 an executable.
        const bool wide = header.At<std::uint8_t>(4) == 2;
        const auto type = header.At<std::uint16_t>(16);
        facts.format = std::string("ELF ") + (wide ? "64-bit" : "32-bit") +
                       (type == 3   ? " shared object"
                        : type == 2 ? " executable"
                                    : " file of type " + std::to_string(type));
        facts.architecture = ElfMachine(header.At<std::uint16_t>(18));
        if (!wide)
            facts.brokenRules.push_back("a 32-bit ELF file, not a 64-bit module");
        else if (header.At<std::uint8_t>(5) != 1)
            facts.brokenRules.push_back("a big-endian ELF file");
        else if (facts.architecture != "x86-64")
            facts.brokenRules.push_back("built for " + facts.architecture + ", not x86-64");
        else if (type != 3)
            facts.brokenRules.push_back("not a shared object (" + facts.format + ")");
        return facts.brokenRules.empty();
    }
    if (header.size >= 2 && b[0] == 'M' && b[1] == 'Z')
    {
        // Set before any size check so that even a cut-short MZ file is judged as PE in
        // LoadableHere and CheckExtents.
        facts.portableExecutable = true;
        if (header.size < 64)
        {
            facts.format = "MZ file cut short";
            facts.brokenRules.push_back("truncated: " + std::to_string(header.size) +
                                        " bytes, shorter than an MZ header");
            return false;
        }
        const auto pe = header.At<std::uint32_t>(0x3C);
        // Requires the four-byte signature and the bytes up to the optional-header magic at pe+24
        // to lie within what was read. For example, pe = 0x80 needs at least 0x9C bytes, or the
        // file is refused as not a PE image.
        if (std::size_t{pe} + 28 > header.size || header.At<std::uint32_t>(pe) != 0x00004550)
        {
            facts.format =
                "MZ executable without a PE header in its first " + std::to_string(header.size) + " bytes";
            facts.brokenRules.push_back("not a PE image");
            return false;
        }
        const auto characteristics = header.At<std::uint16_t>(pe + 22);
        const auto magic = header.At<std::uint16_t>(pe + 24);
        // The DLL flag is bit 0x2000 of the characteristics; magic 0x20B is labelled PE32+ and
        // 0x10B PE32.
        const bool dll = (characteristics & 0x2000) != 0;
        facts.format = std::string(magic == 0x20B   ? "PE32+"
                                   : magic == 0x10B ? "PE32"
                                                    : "PE (optional header " + Hex(magic) + ")") +
                       (dll ? " DLL" : " executable");
        facts.architecture = PeMachine(header.At<std::uint16_t>(pe + 4));
        if (facts.architecture != "x64")
            facts.brokenRules.push_back("built for " + facts.architecture + ", not x64");
        else if (magic != 0x20B)
            facts.brokenRules.push_back("not a PE32+ image");
        else if (!dll)
            facts.brokenRules.push_back("an executable, not a DLL");
        return facts.brokenRules.empty();
    }
    facts.format = "neither an ELF nor a PE file";
    facts.brokenRules.push_back("not a module file: neither an ELF shared object nor a DLL");
    return false;
}

// Missing names follow the order of the expected list and extra names the order of the binary, so
// "first" in each message means the first in that order.
void JudgeExports(const standin::BinaryFacts& binary, ModuleFacts& facts)
{
    facts.exportsRead = true;
    facts.exportCount = binary.exports.size();
    facts.imports = binary.imports;
    const std::vector<std::string> expectedNames = standin::ExpectedExportNames();
    const std::set<std::string> expected(expectedNames.begin(), expectedNames.end());
    const std::set<std::string> actual(binary.exports.begin(), binary.exports.end());
    for (const std::string& name : expectedNames)
        if (!actual.count(name)) facts.missingExports.push_back(name);
    for (const std::string& name : binary.exports)
        if (!expected.count(name)) facts.extraExports.push_back(name);
    if (!actual.count("burst.initialize")) facts.brokenRules.push_back("burst.initialize is not exported");
    if (!facts.missingExports.empty())
        facts.brokenRules.push_back(std::to_string(facts.missingExports.size()) +
                                    " of the module's exports are missing, " + facts.missingExports.front() +
                                    " first");
    if (!facts.extraExports.empty())
        facts.brokenRules.push_back(std::to_string(facts.extraExports.size()) +
                                    " exports are not the module's, " + facts.extraExports.front() +
                                    " first");
    // The entry point, import and unwind rules apply only to a PE module; an ELF module is judged
    // on its export names alone.
    if (!facts.portableExecutable) return;

    facts.entryPoint = binary.entryPoint;
    if (binary.entryPoint != 0)
        facts.brokenRules.push_back("the DLL has an entry point (at " + Hex(binary.entryPoint) + ")");
    if (!binary.imports.empty() || binary.importDirectorySize != 0)
        facts.brokenRules.push_back("the DLL imports " + (binary.imports.empty() ? std::string("something")
                                                                                 : binary.imports.front()));
    // Bounded by both lists, so an export without a matching address is not checked for unwind
    // data.
    for (std::size_t i = 0; i < binary.exports.size() && i < binary.exportAddresses.size(); ++i)
    {
        if (binary.HasUnwindInformation(binary.exportAddresses[i]))
            ++facts.unwindCovered;
        else
            facts.exportsWithoutUnwind.push_back(binary.exports[i]);
    }
    if (!facts.exportsWithoutUnwind.empty())
        facts.brokenRules.push_back(std::to_string(facts.exportsWithoutUnwind.size()) +
                                    " exports have no unwind information, " +
                                    facts.exportsWithoutUnwind.front() + " first");
}

// Whether the tables the headers describe lie inside the file: a truncated or corrupted file
// is refused here, before anything follows its offsets.
void CheckExtents(const Header& header, ModuleFacts& facts)
{
    const std::uint64_t size = facts.size;
    // Written as length <= size - offset after offset <= size so that offset + length cannot wrap
    // around.
    auto inside = [size](std::uint64_t offset, std::uint64_t length)
    { return offset <= size && length <= size - offset; };
    if (!facts.portableExecutable)
    {
        // The table's file offset and its entry size times entry count, multiplied in 64 bits so
        // two large 16-bit values cannot overflow.
        const auto sectionTable = header.At<std::uint64_t>(0x28);
        const std::uint64_t sectionBytes =
            std::uint64_t{header.At<std::uint16_t>(0x3A)} * header.At<std::uint16_t>(0x3C);
        if (!inside(sectionTable, sectionBytes))
            facts.brokenRules.push_back(
                "the section header table runs past the end of the file (truncated?)");
        const auto segmentTable = header.At<std::uint64_t>(0x20);
        const auto segmentSize = header.At<std::uint16_t>(0x36);
        const auto segmentCount = header.At<std::uint16_t>(0x38);
        if (!inside(segmentTable, std::uint64_t{segmentSize} * segmentCount))
            facts.brokenRules.push_back(
                "the program header table runs past the end of the file (truncated?)");
        else if (segmentSize >= 56)
            for (std::uint64_t i = 0; i < segmentCount; ++i)
            {
                const std::uint64_t segment = segmentTable + i * segmentSize;
                if (segment + segmentSize > header.size) break; // beyond the bytes read: left to the reader
                // Only loadable segments are checked; each one's file offset and file size must
                // lie within the file.
                if (header.At<std::uint32_t>(segment) == 1 &&   // PT_LOAD
                    !inside(header.At<std::uint64_t>(segment + 8), header.At<std::uint64_t>(segment + 32)))
                {
                    facts.brokenRules.push_back(
                        "a loadable segment runs past the end of the file (truncated?)");
                    break;
                }
            }
        return;
    }
    const auto pe = header.At<std::uint32_t>(0x3C);
    // The section table follows the 24 bytes of signature and file header plus the optional
    // header's size read at pe+20. For example, pe = 0x80 with a 0xF0 optional header puts it at
    // 0x188, and each entry is 40 bytes.
    const std::uint64_t sections = std::uint64_t{pe} + 24 + header.At<std::uint16_t>(pe + 20);
    const auto sectionCount = header.At<std::uint16_t>(pe + 6);
    if (!inside(sections, std::uint64_t{sectionCount} * 40))
    {
        facts.brokenRules.push_back("the section table runs past the end of the file (truncated?)");
        return;
    }
    for (std::uint64_t i = 0; i < sectionCount; ++i)
    {
        const std::uint64_t section = sections + i * 40;
        if (section + 40 > header.size) break; // beyond the bytes read: left to the reader
        // Each section's raw data, an offset at +20 and a length at +16, must lie within the file;
        // the first section that does not is named by its number counted from 1.
        if (!inside(header.At<std::uint32_t>(section + 20), header.At<std::uint32_t>(section + 16)))
        {
            facts.brokenRules.push_back("section " + std::to_string(i + 1) +
                                        " runs past the end of the file (truncated?)");
            return;
        }
    }
}

} // namespace

// Missing and non-regular paths are usage errors, which exit 2 in main; a file that exists but
// cannot be opened is a runtime error, which exits 1.
ModuleFacts InspectModule(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) throw UsageError(path + ": no such file");
    if (!std::filesystem::is_regular_file(status)) throw UsageError(path + ": not a regular file");

    ModuleFacts facts;
    facts.path = path;
    facts.size = std::filesystem::file_size(path, error);
    Header header;
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error(path + ": cannot be read");
    // A file shorter than the buffer fills only gcount bytes, and Header::At then reads zeros past
    // them.
    file.read(reinterpret_cast<char*>(header.bytes), sizeof header.bytes);
    header.size = static_cast<std::size_t>(file.gcount());
    // A file of the wrong kind is returned with only its format and rule, with no extent or export
    // checks.
    if (!ReadKind(header, facts)) return facts;
    CheckExtents(header, facts);
    // Stops before the binary reader so that a truncated table is reported as a broken rule
    // instead of being followed.
    if (!facts.brokenRules.empty()) return facts;
    try
    {
        JudgeExports(standin::ReadBinaryFacts(path), facts);
    }
    catch (const std::runtime_error& failure)
    {
        // The reader's failure is wrapped with the path and the detected format, so the single
        // error line says what kind of file failed.
        throw std::runtime_error(path + ": " + facts.format + " that cannot be read: " + failure.what());
    }
    return facts;
}

// On Windows only a PE module can be loaded, and elsewhere only an ELF one.
bool LoadableHere(const ModuleFacts& facts)
{
#if defined(_WIN32)
    return facts.portableExecutable;
#else
    return !facts.portableExecutable;
#endif
}

// Expands the export table once per row: every row adds the abort name, then whatever its needs
// field adds, so names repeat. For example, a row needing write and read checks adds the abort,
// write-check and read-check names, in that order.
std::vector<std::string> ExpectedStartUpNames()
{
    std::vector<std::string> names;
#define NEEDS_NOTHING_MORE
#define NEEDS_WRITE_CHECK names.emplace_back(CheckWriteName);
// Built from the write-check macro so the write name always comes before the read name.
#define NEEDS_WRITE_AND_READ_CHECKS NEEDS_WRITE_CHECK names.emplace_back(CheckReadName);
#define NEEDS_VECTOR3_SLERP names.emplace_back(Vector3SlerpName);
#define KERNEL(hash, name, body, needs)                                                                      \
    names.emplace_back(AbortName);                                                                           \
    NEEDS_##needs
#include "module/export_table.h"
#undef NEEDS_NOTHING_MORE
#undef NEEDS_WRITE_CHECK
#undef NEEDS_WRITE_AND_READ_CHECKS
#undef NEEDS_VECTOR3_SLERP
    return names;
}

} // namespace cli
