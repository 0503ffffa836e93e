// The digest's two ways with NaN: Exact folds in every bit (the golden digests of x86), Canonical
// folds every NaN in as one value (for a platform whose NaNs carry other bits) and every other
// value bit for bit.
#include "support/digest/digest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace
{

using digest::Digest;
using digest::NaNs;
using kinema::Float3;
using kinema::Quat;

float FromBits(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

std::uint64_t DigestOf(NaNs nans, const Float3& v, const Quat& q)
{
    Digest d(nans);
    d.Add(v);
    d.Add(q);
    d.Add(std::int32_t{7});
    return d.Value();
}

// x86's default NaN, ARM's default NaN, a signalling NaN, all bits set, a payload.
const std::vector<std::uint32_t> NaNBits = {0xFFC00000u, 0x7FC00000u, 0x7F800001u, 0xFFFFFFFFu, 0x7FC12345u};

TEST(Digest, CanonicalFoldsEveryNaNAsOneValueExactKeepsTheirBits)
{
    const Quat q{0.5f, -0.0f, 1e-40f, -1.0f};
    const std::uint64_t canonical = DigestOf(NaNs::Canonical, {1.0f, FromBits(NaNBits[0]), 2.0f}, q);
    const std::uint64_t exact = DigestOf(NaNs::Exact, {1.0f, FromBits(NaNBits[0]), 2.0f}, q);
    for (const std::uint32_t bits : NaNBits)
    {
        SCOPED_TRACE(bits);
        const Float3 v{1.0f, FromBits(bits), 2.0f};
        EXPECT_EQ(DigestOf(NaNs::Canonical, v, q), canonical);
        if (bits != NaNBits[0])
        {
            EXPECT_NE(DigestOf(NaNs::Exact, v, q), exact);
        }
    }
    // A NaN in a quaternion's last component is found as well.
    EXPECT_EQ(DigestOf(NaNs::Canonical, {1, 2, 3}, {0, 0, 0, FromBits(0xFFC00000u)}),
              DigestOf(NaNs::Canonical, {1, 2, 3}, {0, 0, 0, FromBits(0x7FC00000u)}));
}

TEST(Digest, CanonicalKeepsEveryOtherValueBitForBit)
{
    // Values that are not NaN digest alike in both modes, and unlike their neighbours: -0 is not
    // +0, a subnormal not zero, infinity not NaN.
    const std::vector<float> values = {0.0f,
                                       -0.0f,
                                       FromBits(1),
                                       -FromBits(1),
                                       1.0f,
                                       std::bit_cast<float>(0x7F800000u),
                                       std::bit_cast<float>(0xFF800000u)};
    std::vector<std::uint64_t> seen;
    for (const float f : values)
    {
        const Float3 v{f, 1.0f, f};
        EXPECT_EQ(DigestOf(NaNs::Canonical, v, {}), DigestOf(NaNs::Exact, v, {}));
        seen.push_back(DigestOf(NaNs::Canonical, v, {}));
    }
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t j = i + 1; j < seen.size(); ++j)
            EXPECT_NE(seen[i], seen[j]) << values[i] << " and " << values[j];
    EXPECT_NE(DigestOf(NaNs::Canonical, {FromBits(0x7F800000u), 0, 0}, {}),
              DigestOf(NaNs::Canonical, {FromBits(0x7FC00000u), 0, 0}, {}));
}

TEST(Digest, ExactFoldsARecordAsItsBytes)
{
    // The golden digests were made over whole records' bytes: float by float must give the same.
    const Float3 v{1.5f, FromBits(0xFFC00000u), -2.0f};
    Digest byFloats;
    byFloats.Add(v);
    Digest byBytes;
    byBytes.AddBytes(&v, sizeof v);
    EXPECT_EQ(byFloats.Value(), byBytes.Value());
}

} // namespace
