// The engine's abort raises an exception that unwinds through the DLL's frames, which needs
// unwind information for every function of the DLL an abort can pass: not only the exports
// but every function the compiler laid out. A link that drops a function's tables shows as a
// stretch of code that no .pdata entry covers.

#include "kinema/host.hpp"
#include "tests/test_support.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct Section
{
    std::uint32_t begin = 0, end = 0; // RVAs
};

template <typename Value> Value ReadAt(const std::vector<char>& bytes, std::size_t offset)
{
    Value value{};
    if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The .text section of a PE32+ image; empty when there is none.
Section TextSection(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto header = ReadAt<std::uint32_t>(bytes, 0x3C);
    const auto sections = ReadAt<std::uint16_t>(bytes, header + 6);
    const auto optionalSize = ReadAt<std::uint16_t>(bytes, header + 20);
    const std::size_t table = header + 24 + optionalSize;
    for (std::size_t i = 0; i < sections; ++i)
    {
        const std::size_t entry = table + 40 * i;
        if (entry + 40 > bytes.size() || std::memcmp(bytes.data() + entry, ".text\0\0\0", 8) != 0) continue;
        const auto size = ReadAt<std::uint32_t>(bytes, entry + 8);
        const auto rva = ReadAt<std::uint32_t>(bytes, entry + 12);
        return {rva, rva + size};
    }
    return {};
}

// Stretches of .text of at least 32 bytes (longer than any alignment padding) that no .pdata
// entry covers.
std::string Uncovered(const std::string& path)
{
    const kinema::host::BinaryFacts facts = kinema::host::ReadBinaryFacts(path);
    const Section text = TextSection(path);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> covered = facts.unwindRanges;
    std::sort(covered.begin(), covered.end());
    std::ostringstream gaps;
    std::uint32_t at = text.begin;
    const auto gapTo = [&](std::uint32_t next)
    {
        if (next > at && next - at >= 32) gaps << std::hex << " [0x" << at << ", 0x" << next << ")";
    };
    for (const auto& [begin, end] : covered)
    {
        if (begin >= text.end) break;
        gapTo(begin);
        at = std::max(at, end);
    }
    gapTo(text.end);
    return gaps.str();
}

TEST(UnwindTables, CoverEveryFunctionOfTheDll)
{
    for (const std::string& path : {kinema::host::DefaultModulePath(), recording::ReferenceModulePath()})
    {
        if (!kinema::host::ReadBinaryFacts(path).isPortableExecutable)
            GTEST_SKIP() << "the Linux module unwinds by DWARF";
        const Section text = TextSection(path);
        ASSERT_LT(text.begin, text.end) << path << " has no .text section";
        EXPECT_EQ(Uncovered(path), "") << path << ": code without unwind information";
    }
}

} // namespace
