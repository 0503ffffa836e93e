// The NaN-canonical digests: every NaN a kernel produces digested as one value, every other bit
// exactly. The arm64 module must give the x86-64 module's canonical digests
// (tools/digest/golden_digests_nan_canonical.txt, written from the x86-64 module): the same bits
// for every result that is not NaN, and NaN exactly where x86-64 gives NaN. Its NaNs themselves
// may differ: AArch64's default NaN is +NaN where x86's is -NaN, and it hands on a signalling
// NaN before a quiet first operand. The x86-64 artifacts keep their exact golden digests
// (scripts/compare-digests.sh, kinema check); this file holds them to the canonical ones too.

#include "tests/golden_digests_nan_canonical.inc"
#include "tests/test_support.h"
#include "tools/digest/digest.h"
#include "tools/digest/recording_engine.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace
{

using digest::Digest;
using digest::NanBits;

// hash -> digest, from the lines "<hash> <name> <digest>"; # starts a comment.
std::map<std::string, std::string> GoldenDigests(const char* text)
{
    std::map<std::string, std::string> golden;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string hash, name, value;
        if (line.empty() || line[0] == '#' || !(fields >> hash >> name >> value)) continue;
        golden[hash] = value;
    }
    return golden;
}

template <typename T> std::uint64_t DigestOf(NanBits nans, const T& value)
{
    Digest digest(nans);
    digest.Add(value);
    return digest.Value();
}

TEST(NanCanonicalDigest, TakesEveryNaNAsOneAndEveryOtherBitExactly)
{
    using test::FromBits;
    const float nans[] = {FromBits(0xFFC00000), FromBits(0x7FC00000), FromBits(0x7F800001),
                          FromBits(0xFFC00123)};
    const kinema::Float3 reference{FromBits(0x7FC00000), 1.0f, -0.0f};
    for (const float nan : nans)
    {
        const kinema::Float3 value{nan, 1.0f, -0.0f};
        EXPECT_EQ(DigestOf(NanBits::Canonical, value), DigestOf(NanBits::Canonical, reference))
            << std::hex << test::Bits(nan);
        EXPECT_EQ(DigestOf(NanBits::Exact, value) == DigestOf(NanBits::Exact, reference),
                  test::Bits(nan) == 0x7FC00000u)
            << std::hex << test::Bits(nan);
    }
    // Not NaN: a zero's sign, an infinity, the last bit of a value all count.
    const kinema::Float3 others[] = {{FromBits(0x7FC00000), 1.0f, 0.0f},
                                     {FromBits(0x7F800000), 1.0f, -0.0f},
                                     {FromBits(0x7FC00000), FromBits(0x3F800001), -0.0f}};
    for (const kinema::Float3& other : others)
        EXPECT_NE(DigestOf(NanBits::Canonical, other), DigestOf(NanBits::Canonical, reference));
    // Integers are never read as floats: 0xFFC00000 as a count is not a NaN.
    EXPECT_NE(DigestOf(NanBits::Canonical, std::uint32_t{0xFFC00000}),
              DigestOf(NanBits::Canonical, std::uint32_t{0x7FC00000}));
}

TEST(NanCanonicalDigest, EveryExportGivesTheX86ModulesCanonicalDigest)
{
    const std::map<std::string, std::string> golden = GoldenDigests(EmbeddedNanCanonicalGoldenDigests);
    const kinema::host::ModuleFile& module = recording::SharedModule();
    // The lines of the exports that differ, as a golden file holds them.
    std::string differing;
    int matched = 0;
    for (std::size_t i = 0; i < kinema::exports::Count; ++i)
    {
        const kinema::exports::Row& row = kinema::exports::Table[i];
        const std::uint64_t value = digest::DigestOfExport(
            static_cast<kinema::exports::Export>(i), module.Get<void*>(row.hash), {}, NanBits::Canonical);
        char text[32];
        std::snprintf(text, sizeof text, "%016" PRIx64, value);
        const auto expected = golden.find(row.hash);
        if (expected != golden.end() && expected->second == text)
            ++matched;
        else
        {
            char line[128];
            std::snprintf(line, sizeof line, "%s %-32s %s\n", row.hash, row.kernel, text);
            differing += line;
        }
    }
    EXPECT_EQ(matched, static_cast<int>(kinema::exports::Count)) << "digests that differ:\n" << differing;
    EXPECT_EQ(golden.size(), static_cast<std::size_t>(kinema::exports::Count)) << "the golden file's lines";
}

} // namespace
