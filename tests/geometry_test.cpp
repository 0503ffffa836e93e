// Vector geometry kernels, called through their exports.

#include "tests/test_support.h"

#include <cstring>
#include <limits>

namespace
{

using burst::Float3;
using test::Bits;
using test::FromBits;
using test::SameFloat;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

using DistanceSquared3Fn = float (*)(const Float3*, const Float3*);

class DistanceSquared3 : public test::ModuleTest
{
};

TEST_F(DistanceSquared3, WorkedExamples)
{
    const struct
    {
        const char* label;
        Float3 a, b;
        float expected;
    } cases[] = {
        {"3-4-0 offsets", {1, 2, 3}, {4, 6, 3}, 25.0f},
        {"equal points give +0", {-7.5f, 2, 1e30f}, {-7.5f, 2, 1e30f}, 0.0f},
        {"NaN component", {NaN, 0, 0}, {0, 0, 0}, NaN},
        {"inf - inf", {Inf, 0, 0}, {Inf, 0, 0}, NaN},
        {"overflow to inf", {1e30f, 0, 0}, {-1e30f, 0, 0}, Inf},
    };
    for (const auto kernel : test::ExportsOf<DistanceSquared3Fn>("DistanceSquared3"))
        for (const auto& c : cases)
            EXPECT_TRUE(SameFloat(c.expected, kernel(&c.a, &c.b))) << c.label;
}

// Fused, x*x + y*y would round once: these inputs tell the two apart in either operand
// order. dx^2 = 1 + 2^-11 + 2^-24 rounds (tie, to even) to 1 + 2^-11; adding dy^2 = 2^-24
// ties again and stays there. A fused multiply-add would keep the exact dx^2 and give
// 1 + 2^-11 + 2^-23.
TEST_F(DistanceSquared3, RoundsEachProductBeforeTheSum)
{
    const float nearOne = FromBits(0x3F800800); // 1 + 2^-12
    const float tiny = FromBits(0x39800000);    // 2^-12
    const Float3 origin{0, 0, 0};
    const Float3 inputs[] = {{nearOne, tiny, 0}, {tiny, nearOne, 0}};
    for (const auto kernel : test::ExportsOf<DistanceSquared3Fn>("DistanceSquared3"))
        for (const Float3& a : inputs)
            EXPECT_EQ(Bits(kernel(&a, &origin)), 0x3F801000u) << standin::Float3Text(a);
}

TEST_F(DistanceSquared3, ReadsRecordsAtAnyFourByteAlignment)
{
    alignas(16) unsigned char memory[64] = {};
    const Float3 a{1, 2, 3}, b{4, 6, 3};
    std::memcpy(memory + 4, &a, sizeof a);  // 4 mod 16
    std::memcpy(memory + 20, &b, sizeof b); // 4 mod 16
    const auto kernel = test::ExportsOf<DistanceSquared3Fn>("DistanceSquared3").front();
    EXPECT_EQ(
        kernel(reinterpret_cast<const Float3*>(memory + 4), reinterpret_cast<const Float3*>(memory + 20)),
        25.0f);
}

} // namespace
