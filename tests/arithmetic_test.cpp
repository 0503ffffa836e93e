// The shared arithmetic rules, compiled here with the module's floating-point flags.

#include "core/arithmetic.h"
#include "core/lanes.h"
#include "tests/test_support.h"

#include <cstring>
#include <limits>

namespace
{

using namespace kinema;
using test::SameFloat;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

TEST(Arithmetic, MinAndMaxGiveTheSecondOperandOnNaNAndTies)
{
    const struct
    {
        const char* label;
        float result, expected;
    } cases[] = {
        {"min(NaN, 1)", Min(NaN, 1.0f), 1.0f},
        {"min(1, NaN)", Min(1.0f, NaN), NaN},
        {"min(+0, -0)", Min(0.0f, -0.0f), -0.0f},
        {"min(-0, +0)", Min(-0.0f, 0.0f), 0.0f},
        {"max(NaN, 0)", Max(NaN, 0.0f), 0.0f},
        {"max(0, NaN)", Max(0.0f, NaN), NaN},
        {"max(-0, +0)", Max(-0.0f, 0.0f), 0.0f},
        {"clamp(NaN, 0, 1)", Clamp(NaN, 0.0f, 1.0f), 1.0f},
        {"clamp(5, 0, 1)", Clamp(5.0f, 0.0f, 1.0f), 1.0f},
        {"clamp(-5, 0, 1)", Clamp(-5.0f, 0.0f, 1.0f), 0.0f},
        {"NanIgnoringMax(1, NaN)", NanIgnoringMax(1.0f, NaN), 1.0f},
        {"NanIgnoringMax(NaN, 1)", NanIgnoringMax(NaN, 1.0f), 1.0f},
        {"NanIgnoringMax(2, 3)", NanIgnoringMax(2.0f, 3.0f), 3.0f},
        {"NanIgnoringMin(1, NaN)", NanIgnoringMin(1.0f, NaN), 1.0f},
        {"NanIgnoringMin(NaN, 1)", NanIgnoringMin(NaN, 1.0f), 1.0f},
        {"NanIgnoringMin(-0, +0)", NanIgnoringMin(-0.0f, 0.0f), 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(SameFloat(c.expected, c.result)) << c.label;
}

TEST(Arithmetic, FloatToIntTruncatesAndMapsTheRestToIntMin)
{
    const struct
    {
        float value;
        std::int32_t expected;
    } cases[] = {
        {NaN, INT32_MIN},
        {Inf, INT32_MIN},
        {-Inf, INT32_MIN},
        {3.0e9f, INT32_MIN},
        {2147483648.0f, INT32_MIN},
        {-2147483648.0f, INT32_MIN},
        {2147483520.0f, 2147483520},
        {-2.7f, -2},
        {2.7f, 2},
        {-0.0f, 0},
        {-0.99f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToInt32(c.value), c.expected) << text::FloatText(c.value);
}

TEST(Arithmetic, TruncAndFloorAreExactWithSignedZeros)
{
    const struct
    {
        float value, trunc, floor;
    } cases[] = {
        {2.5f, 2.0f, 2.0f},
        {-2.5f, -2.0f, -3.0f},
        {-0.5f, -0.0f, -1.0f},
        {0.5f, 0.0f, 0.0f},
        {-0.0f, -0.0f, -0.0f},
        {3.0f, 3.0f, 3.0f},
        {-3.0f, -3.0f, -3.0f},
        {8388607.5f, 8388607.0f, 8388607.0f},
        {-8388607.5f, -8388607.0f, -8388608.0f},
        {1.0e20f, 1.0e20f, 1.0e20f},
        {Inf, Inf, Inf},
        {-Inf, -Inf, -Inf},
        {NaN, NaN, NaN},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(SameFloat(c.trunc, Trunc(c.value))) << "trunc " << text::FloatText(c.value);
        EXPECT_TRUE(SameFloat(c.floor, Floor(c.value))) << "floor " << text::FloatText(c.value);
    }
}

TEST(Arithmetic, AbsClearsOnlyTheSignBit)
{
    EXPECT_EQ(test::Bits(Abs(-0.0f)), 0u);
    EXPECT_EQ(test::Bits(Abs(test::FromBits(0xFFC00001))), 0x7FC00001u);
    EXPECT_EQ(Abs(-3.5f), 3.5f);
}

TEST(Arithmetic, TruthArgumentsCountBitZeroOnly)
{
    EXPECT_FALSE(IsTrue(0));
    EXPECT_TRUE(IsTrue(1));
    EXPECT_FALSE(IsTrue(2));
    EXPECT_TRUE(IsTrue(3));
    EXPECT_EQ(ToTruthResult(true), 1u);
    EXPECT_EQ(ToTruthResult(false), 0u);
}

// An invalid operation gives the processor's default NaN, -NaN (0xFFC00000) on x86 and +NaN
// (0x7FC00000) on AArch64, also where the optimiser knows its operands once a helper is inlined
// (v - Trunc(v) is the fraction the baked curve's loop wrap takes, NaN for an infinite v): the
// flags leave it to the processor, where clang's default folds it at compile time to +NaN
// (0x7FC00000). The operands are not const: clang's front end folds an initialiser made of const
// floats whatever the flags.
TEST(Arithmetic, InvalidOperationsOnKnownOperandsGiveTheProcessorsNaN)
{
#if defined(__aarch64__)
    constexpr std::uint32_t processorsNaN = 0x7FC00000u;
#else
    constexpr std::uint32_t processorsNaN = 0xFFC00000u;
#endif
    float zero = 0.0f, inf = Inf;
    const struct
    {
        const char* label;
        float result;
    } cases[] = {
        {"0 / 0", zero / zero},
        {"inf - trunc(inf)", inf - Trunc(inf)},
        {"inf * 0", inf * zero},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::Bits(c.result), processorsNaN) << c.label;
}

TEST(Arithmetic, DotProductsSumInTheirWrittenOrder)
{
    // (x + y) + z: 2^24 + 1 rounds away before the 1 of z can join it; z first would keep it.
    EXPECT_EQ(Dot3({16777216.0f, 1.0f, 1.0f}, {1, 1, 1}), 16777216.0f);
    // (x + y) + (z + w): the pairs 2^24 + 1 and 1 + 1 each round, then meet.
    EXPECT_EQ(Dot4(Quat{16777216.0f, 1, 1, 1}, Quat{1, 1, 1, 1}), 16777218.0f);
}

// x86 hands on the first operand's NaN (quieted) when both are NaN, so the operand order the
// code writes decides the bits. Each pair is two NaNs of different sign or payload, the first
// signalling in some rows; the result is the first quieted, in the scalar forms and in every
// lane of the four-lane forms (each lane with its own pair). A swapped operand gives the second.
TEST(Arithmetic, SumsAndProductsKeepTheFirstOperandsNaN)
{
    const struct
    {
        std::uint32_t first, second, expected;
    } pairs[] = {
        {0xFFC00123, 0x7FC00042, 0xFFC00123},
        {0x7FC00042, 0xFFC00123, 0x7FC00042},
        {0x7F800001, 0xFFC00000, 0x7FC00001}, // a signalling first comes out quieted
#if defined(__aarch64__)
        // AArch64 prefers a signalling NaN to a quiet one wherever it stands: the one case in
        // which its NaN differs from x86's (the arm64 digests compare NaNs as one value).
        {0xFFC00000, 0x7F800007, 0x7FC00007},
#else
        {0xFFC00000, 0x7F800007, 0xFFC00000},
#endif
    };
    for (const auto& p : pairs)
    {
        const float a = test::FromBits(p.first), b = test::FromBits(p.second);
        EXPECT_EQ(test::Bits(Add(a, b)), p.expected) << std::hex << p.first << " + " << p.second;
        EXPECT_EQ(test::Bits(Mul(a, b)), p.expected) << std::hex << p.first << " * " << p.second;
    }
    float firsts[4], seconds[4], sums[4], products[4];
    for (int k = 0; k < 4; ++k)
    {
        firsts[k] = test::FromBits(pairs[k].first);
        seconds[k] = test::FromBits(pairs[k].second);
    }
    Lanes first, second;
    std::memcpy(&first.v, firsts, sizeof firsts);
    std::memcpy(&second.v, seconds, sizeof seconds);
    const Lanes sum = Add(first, second), product = Mul(first, second);
    std::memcpy(sums, &sum.v, sizeof sums);
    std::memcpy(products, &product.v, sizeof products);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(test::Bits(sums[k]), pairs[k].expected) << "lane " << k;
        EXPECT_EQ(test::Bits(products[k]), pairs[k].expected) << "lane " << k;
    }
}

} // namespace
