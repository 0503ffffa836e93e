// Vector geometry kernels, called through their exports.

#include "tests/test_support.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{

using kinema::Float3;
using test::Bits;
using test::FromBits;
using test::SameFloat;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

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
    for (const auto kernel : test::Kernels<exports::DistanceSquared3>())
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
    for (const auto kernel : test::Kernels<exports::DistanceSquared3>())
        for (const Float3& a : inputs)
            EXPECT_EQ(Bits(kernel(&a, &origin)), 0x3F801000u) << text::Float3Text(a);
}

TEST_F(DistanceSquared3, ReadsRecordsAtAnyFourByteAlignment)
{
    alignas(16) unsigned char memory[64] = {};
    const Float3 a{1, 2, 3}, b{4, 6, 3};
    std::memcpy(memory + 4, &a, sizeof a);  // 4 mod 16
    std::memcpy(memory + 20, &b, sizeof b); // 4 mod 16
    const auto kernel = test::Kernels<exports::DistanceSquared3>().front();
    EXPECT_EQ(
        kernel(reinterpret_cast<const Float3*>(memory + 4), reinterpret_cast<const Float3*>(memory + 20)),
        25.0f);
}

// ---- Measurements and tests --------------------------------------------------------------

class VectorTests : public test::ModuleTest
{
};

// Truth results are compared as whole 32-bit values: exactly 1 or 0, upper bits clear.
TEST_F(VectorTests, ApproximatelyEqual3IsStrictAndFailsOnNaN)
{
    const struct
    {
        const char* label;
        Float3 a, b;
        float eps;
        std::uint32_t expected;
    } cases[] = {
        {"identical, eps 0", {1, 2, 3}, {1, 2, 3}, 0.0f, 0u},
        {"difference exactly eps", {1, 2, 3}, {1, 2.5f, 3}, 0.5f, 0u},
        {"difference just under eps", {1, 2, 3}, {1, 2.5f, 3}, FromBits(0x3F000001), 1u},
        {"z decides", {1, 2, 3}, {1, 2, 3.75f}, 0.5f, 0u},
        {"negative differences", {1, 2, 3}, {1.25f, 2.25f, 3.25f}, 0.5f, 1u},
        {"NaN difference", {1, NaN, 3}, {1, 2, 3}, 10.0f, 0u},
        {"NaN eps", {1, 2, 3}, {1, 2, 3}, NaN, 0u},
        {"inf - inf", {Inf, 0, 0}, {Inf, 0, 0}, Inf, 0u},
    };
    for (const auto kernel : test::Kernels<exports::ApproximatelyEqual3, exports::ApproximatelyEqual3_2>())
        for (const auto& c : cases)
            EXPECT_EQ(kernel(&c.a, &c.b, c.eps), c.expected) << c.label;
}

TEST_F(VectorTests, DistanceToLine3)
{
    const auto kernel = test::Kernels<exports::DistanceToLine3>().front();
    const struct
    {
        const char* label;
        Float3 origin, point, direction;
        float expected;
    } cases[] = {
        {"unit direction", {0, 0, 0}, {5, 3, 4}, {1, 0, 0}, 5.0f},
        {"shifted origin", {1, 1, 1}, {6, 4, 5}, {1, 0, 0}, 5.0f},
        {"point on the line", {0, 0, 0}, {-7, 0, 0}, {1, 0, 0}, 0.0f},
        // Not normalised: d - u (d . u) = (3, 4, 0) - (0, 2, 0) 8 = (3, -12, 0), length sqrt(153).
        {"direction of length 2", {0, 0, 0}, {3, 4, 0}, {0, 2, 0}, FromBits(0x4145E8B9)},
        {"NaN point", {0, 0, 0}, {NaN, 0, 0}, {1, 0, 0}, NaN},
    };
    for (const auto& c : cases)
    {
        float distance = -1.0f;
        kernel(&c.origin, &c.point, &c.direction, &distance);
        EXPECT_TRUE(SameFloat(c.expected, distance)) << c.label;
    }
}

TEST_F(VectorTests, ProjectedLengthAndAlignment3)
{
    const auto kernel = test::Kernels<exports::ProjectedLengthAndAlignment3>().front();
    const struct
    {
        const char* label;
        Float3 a, b, axis;
        float projectedLength, alignment;
    } cases[] = {
        // n = (3, 4, 0) (1 / 5) = (0x3F19999A, 0x3F4CCCCD, 0); alignment = 2 n.y = 0x3FCCCCCD.
        {"worked example", {3, 4, 0}, {0, 0, 0}, {0, 2, 0}, 4.0f, FromBits(0x3FCCCCCD)},
        // 41 (1 / 41) rounds to 0x3F7FFFFF; dividing 41 by 41 would give exactly 1.
        {"normalises by the reciprocal", {0, 0, 41}, {0, 0, 0}, {0, 0, 1}, 41.0f, FromBits(0x3F7FFFFF)},
        {"zero axis", {3, 4, 0}, {0, 0, 0}, {0, 0, 0}, NaN, 0.0f},
        {"coincident points", {2, 2, 2}, {2, 2, 2}, {0, 3, 0}, 0.0f, 0.0f},
        // d.x = 2^-63: d . d is exactly 2^-126, the smallest normal, which is not above itself: n = 0.
        {"at the smallest normal",
         {FromBits(0x20000000), 0, 0},
         {0, 0, 0},
         {1, 0, 0},
         FromBits(0x20000000),
         0.0f},
        // One ulp more: d . d = 2^-126 (1 + 2^-22) rounded up to 0x00800002, so d is normalised to (1, 0, 0).
        {"above the smallest normal",
         {FromBits(0x20000001), 0, 0},
         {0, 0, 0},
         {1, 0, 0},
         FromBits(0x20000001),
         1.0f},
    };
    for (const auto& c : cases)
    {
        float projectedLength = -1.0f, alignment = -1.0f;
        kernel(&c.a, &c.b, &c.axis, &projectedLength, &alignment);
        EXPECT_TRUE(SameFloat(c.projectedLength, projectedLength)) << c.label;
        EXPECT_TRUE(SameFloat(c.alignment, alignment)) << c.label;
    }
}

TEST_F(VectorTests, AngleBetweenDegrees3)
{
    const auto kernel = test::Kernels<exports::AngleBetweenDegrees3>().front();
    const auto angle = [&](Float3 a, Float3 b)
    {
        float result = -1.0f;
        kernel(&a, &b, &result);
        return result;
    };
    // The angles come out exact. SLEEF's acos of 0 and of -1 are the floats nearest pi/2 and pi
    // (0x3FC90FDB, 0x40490FDB); times 57.29578 (0x42652EE1) they are 90.0000036 and 180.0000071,
    // each within half an ulp of 90 and 180. For (1, 1, 0), den = sqrt(2) = 0x3FB504F3 and
    // c = 1 / den = 0x3F3504F3; SLEEF's acos of it is 0x3F490FDA (one ulp below the nearest
    // float), and 0.78539813 x 57.29578 = 44.9999984 rounds to 45.
    EXPECT_EQ(Bits(angle({1, 0, 0}, {0, 1, 0})), 0x42B40000u) << "90";
    EXPECT_EQ(Bits(angle({1, 0, 0}, {-1, 0, 0})), 0x43340000u) << "180";
    EXPECT_EQ(Bits(angle({1, 0, 0}, {1, 1, 0})), 0x42340000u) << "45";
    EXPECT_TRUE(SameFloat(0.0f, angle({1, 0, 0}, {0, 0, 0}))) << "zero vector";
    EXPECT_TRUE(SameFloat(0.0f, angle({NaN, 0, 0}, {0, 1, 0}))) << "NaN passes the guard, then clamps to 1";
    // |a|^2 |b|^2 overflows: den is +inf, the quotient 0 (90 degrees) or inf / inf = NaN (0 degrees).
    EXPECT_EQ(Bits(angle({1e20f, 0, 0}, {0, 1e20f, 0})), 0x42B40000u) << "90";
    EXPECT_TRUE(SameFloat(0.0f, angle({1e20f, 0, 0}, {1e20f, 0, 0})));
}

TEST_F(VectorTests, AngleBetweenDegrees3GuardAndClamp)
{
    const auto kernel = test::Kernels<exports::AngleBetweenDegrees3>().front();
    const auto angle = [&](Float3 a, Float3 b)
    {
        float result = -1.0f;
        kernel(&a, &b, &result);
        return result;
    };
    // den = sqrt(y^2) = y exactly for y = 1e-15 (0x26901D7D): not below the floor, so 90
    // degrees; one ulp lower it is below, and the angle is 0.
    EXPECT_EQ(Bits(angle({1, 0, 0}, {0, FromBits(0x26901D7D), 0})), 0x42B40000u) << "90";
    EXPECT_TRUE(SameFloat(0.0f, angle({1, 0, 0}, {0, FromBits(0x26901D7C), 0})));
    // Parallel vectors whose quotient rounds to 1 + 2^-23: the min clamps it to 1, acos(1) = 0.
    // Unclamped, acos would give NaN.
    EXPECT_TRUE(SameFloat(0.0f, angle({FromBits(0x3F19999A), FromBits(0x3FB33333), FromBits(0x410CCCCD)},
                                      {FromBits(0x3FE66667), FromBits(0x40866666), FromBits(0x41D33334)})));
    // One root of the product: sqrt(3 * 75) = 15 = a . b, so c = 1 and the angle is 0. The
    // product of the two roots, 1.7320508 * 8.660254, rounds to 15.000001 and would leave
    // about 0.02 degrees.
    EXPECT_TRUE(SameFloat(0.0f, angle({1, 1, 1}, {5, 5, 5})));
}

TEST_F(VectorTests, DirectionAndDistance3)
{
    const auto kernel = test::Kernels<exports::DirectionAndDistance3>().front();
    const struct
    {
        const char* label;
        Float3 a, b, direction;
        float sqrDistance, distance;
    } cases[] = {
        {"3-4-5", {0, 0, 0}, {3, 4, 0}, {FromBits(0x3F19999A), FromBits(0x3F4CCCCD), 0}, 25, 5},
        // 41 / 41 is exactly 1; 41 (1 / 41) would round to 0x3F7FFFFF.
        {"divides by the distance", {1, 1, 1}, {1, 1, 42}, {0, 0, 1}, 1681, 41},
        {"coincident points", {2, 3, 4}, {2, 3, 4}, {NaN, NaN, NaN}, 0, 0},
    };
    for (const auto& c : cases)
    {
        Float3 direction{-1, -1, -1};
        float sqrDistance = -1.0f, distance = -1.0f;
        kernel(&c.a, &c.b, &direction, &sqrDistance, &distance);
        EXPECT_TRUE(test::SameFloat3(c.direction, direction)) << c.label;
        EXPECT_TRUE(SameFloat(c.sqrDistance, sqrDistance)) << c.label;
        EXPECT_TRUE(SameFloat(c.distance, distance)) << c.label;
    }
}

// The squared distance is written first, then the distance: where the two out pointers name
// one float, the distance stands; a direction laid over them overwrites both.
TEST_F(VectorTests, DirectionAndDistance3WritesInOrder)
{
    const auto kernel = test::Kernels<exports::DirectionAndDistance3>().front();
    const Float3 a{0, 0, 0}, b{0, 3, 4};
    Float3 direction{};
    float shared = -1.0f;
    kernel(&a, &b, &direction, &shared, &shared);
    EXPECT_EQ(shared, 5.0f);

    Float3 record{-1, -1, -1};
    kernel(&a, &b, &record, &record.y, &record.z);
    EXPECT_TRUE(test::SameFloat3({0, FromBits(0x3F19999A), FromBits(0x3F4CCCCD)}, record));
}

TEST_F(VectorTests, ExceedsInterpolatedRadius3)
{
    const auto kernel = test::Kernels<exports::ExceedsInterpolatedRadius3>().front();
    const Float3 a{0, 0, 0}, b{3, 4, 0}; // 5 apart, squared 25
    const struct
    {
        const char* label;
        float radiusFrom, radiusTo, value, limit;
        std::uint32_t expected;
    } cases[] = {
        {"halfway: R = 1 + 8 x 0.5 = 5, 25 > 25 fails", 1, 9, 1, 2, 0u},
        {"a quarter: R = 3", 1, 9, 1, 4, 1u},
        {"0 / 0 clamps to 1: radiusTo", 1, 9, 0, 0, 0u},
        {"0 / 0 clamps to 1: radiusTo (swapped)", 9, 1, 0, 0, 1u},
        {"negative value: radiusFrom", 1, 9, -1, 2, 1u},
        {"positive over zero limit is +inf: radiusTo", 1, 9, 3, 0, 0u},
        {"value beyond limit clamps to 1", 1, 9, 5, 2, 0u},
        {"just inside", 1, FromBits(0x40A00001), 1, 1, 0u},
        {"just outside", 1, FromBits(0x409FFFFF), 1, 1, 1u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kernel(&a, &b, c.radiusFrom, c.radiusTo, c.value, c.limit), c.expected) << c.label;
}

TEST_F(VectorTests, LengthSquaredExceeds3AndIsWithinDistance3)
{
    const auto exceeds = test::Kernels<exports::LengthSquaredExceeds3>().front();
    const Float3 v{1, 1, 0};
    EXPECT_EQ(exceeds(&v, 2.0f), 0u) << "2 > 2 fails; the threshold is not squared";
    EXPECT_EQ(exceeds(&v, FromBits(0x3FFFFFFF)), 1u);
    EXPECT_EQ(exceeds(&v, NaN), 0u);
    const Float3 nanV{NaN, 0, 0};
    EXPECT_EQ(exceeds(&nanV, -1.0f), 0u);

    const auto within = test::Kernels<exports::IsWithinDistance3>().front();
    const Float3 a{1, 1, 1}, b{4, 5, 1}; // 5 apart
    EXPECT_EQ(within(&a, &b, 5.0f), 0u) << "exactly radius apart is not within";
    EXPECT_EQ(within(&a, &b, FromBits(0x40A00001)), 1u);
    EXPECT_EQ(within(&a, &b, -6.0f), 1u) << "the radius is squared";
    EXPECT_EQ(within(&a, &b, NaN), 0u);
}

// ---- Constructions ----------------------------------------------------------------------

class VectorConstructions : public test::ModuleTest
{
};

TEST_F(VectorConstructions, StepToward3)
{
    const auto kernel = test::Kernels<exports::StepToward3>().front();
    const struct
    {
        const char* label;
        Float3 a, b;
        float dist;
        Float3 expected;
    } cases[] = {
        {"within", {0, 0, 0}, {0, 0, 10}, 3, {0, 0, 3}},
        {"overshoots", {0, 0, 0}, {0, 0, 10}, 20, {0, 0, 20}},
        {"backs away", {1, 2, 3}, {1, 2, 13}, -2, {1, 2, 1}},
        // 41 (1 / 41) = 0x3F7FFFFF: the reciprocal, not a division, is taken.
        {"multiplies by the reciprocal", {0, 0, 0}, {0, 0, 41}, 1, {0, 0, FromBits(0x3F7FFFFF)}},
        {"coincident points", {1, 1, 1}, {1, 1, 1}, 1, {NaN, NaN, NaN}},
    };
    for (const auto& c : cases)
    {
        Float3 out{};
        kernel(&c.a, &c.b, c.dist, &out);
        EXPECT_TRUE(test::SameFloat3(c.expected, out)) << c.label;
    }
}

TEST_F(VectorConstructions, ClosestPointOnLine3SubtractScaled3MultiplyComponents3)
{
    const auto closest = test::Kernels<exports::ClosestPointOnLine3>().front();
    const Float3 origin{1, 2, 3}, direction{0, 1, 0}, point{7, -4, 9};
    Float3 out{};
    closest(&origin, &direction, &point, &out);
    EXPECT_TRUE(test::SameFloat3({1, -4, 3}, out));

    const auto subtract = test::Kernels<exports::SubtractScaled3>().front();
    const Float3 a{1, 2, 3}, b{4, 5, -6};
    subtract(&a, &b, 0.5f, &out);
    EXPECT_TRUE(test::SameFloat3({-1, -0.5f, 6}, out));
    // The product rounds before the difference: k b.x = 3 (1 + 2^-23) = 3 + 1.5 ulp, a tie that
    // rounds to 3 + 2^-21 (0x40400002), and 4 minus that is 1 - 2^-21 (0x3F7FFFF8). Fused, the
    // exact 4 - (3 + 3 x 2^-23) would give 0x3F7FFFFA.
    const Float3 a2{4, 0, 0}, b2{FromBits(0x3F800001), 0, 0};
    subtract(&a2, &b2, 3.0f, &out);
    EXPECT_EQ(Bits(out.x), 0x3F7FFFF8u);

    for (const auto multiply : test::Kernels<exports::MultiplyComponents3, exports::MultiplyComponents3_2>())
    {
        multiply(&a, &b, &out);
        EXPECT_TRUE(test::SameFloat3({4, 10, -18}, out));
        const Float3 special{Inf, -0.0f, NaN}, factor{0, 5, 1};
        multiply(&special, &factor, &out);
        EXPECT_TRUE(test::SameFloat3({NaN, -0.0f, NaN}, out));
    }
}

// When both operands of a product are NaN, the first one as written survives, bits and sign,
// on both artifacts alike: the compiler may not swap the operands of k b or a.x b.x.
TEST_F(VectorConstructions, TwoNaNOperandsPassOnTheFirst)
{
    const float first = FromBits(0xFFC00001), second = FromBits(0x7FC00002);
    const Float3 a{first, second, 1}, b{second, first, 1};
    for (const auto multiply : test::Kernels<exports::MultiplyComponents3, exports::MultiplyComponents3_2>())
    {
        Float3 out{};
        multiply(&a, &b, &out);
        EXPECT_EQ(Bits(out.x), 0xFFC00001u);
        EXPECT_EQ(Bits(out.y), 0x7FC00002u);
    }
    const auto subtract = test::Kernels<exports::SubtractScaled3>().front();
    const Float3 ones{1, 1, 1};
    Float3 out{};
    subtract(&ones, &b, first, &out); // 1 - k b: k's NaN, then passed on by the difference
    EXPECT_EQ(Bits(out.x), 0xFFC00001u);
    EXPECT_EQ(Bits(out.y), 0xFFC00001u);
}

TEST_F(VectorConstructions, ProjectOnPlane3)
{
    const struct
    {
        const char* label;
        Float3 v, normal, expected;
    } cases[] = {
        {"worked example", {1, 2, 3}, {0, 0, 2}, {1, 2, 0}},
        {"zero normal", {1, 2, 3}, {0, 0, 0}, {1, 2, 3}},
        // 0x39B504F3 squared rounds to just below 2^-23: the normal is ignored.
        {"squared length just below 2^-23", {1, 2, 3}, {0, FromBits(0x39B504F3), 0}, {1, 2, 3}},
        // 2^-24 + 2^-24 is exactly 2^-23: not below the threshold, so v is projected.
        {"squared length exactly 2^-23",
         {1, 2, 3},
         {FromBits(0x39800000), FromBits(0x39800000), 0},
         {-0.5f, 0.5f, 3}},
        // q = 10, s = 6. y: 1 - (3 x 6) / 10 = 1 - 0x3FE66666 = 0xBF4CCCCC; with 3 x (6 / 10)
        // the product would be 0x3FE66667 and the difference 0xBF4CCCCE.
        {"product, then division", {3, 1, 1}, {1, 3, 0}, {FromBits(0x4019999A), FromBits(0xBF4CCCCC), 1}},
        // q = 10, s = 13. x: 4 - 39 / 10 = 0x3DCCCCC0; 3 x (13 / 10) gives 0x3DCCCCE0 and
        // (3 / 10) x 13 gives y = 0xBE99999C instead of 0xBE999998.
        {"product, then division (2)", {4, 1, 1}, {3, 1, 0}, {FromBits(0x3DCCCCC0), FromBits(0xBE999998), 1}},
        {"NaN normal", {1, 2, 3}, {NaN, 0, 0}, {NaN, NaN, NaN}},
    };
    for (const auto kernel : test::Kernels<exports::ProjectOnPlane3, exports::ProjectOnPlane3_2>())
        for (const auto& c : cases)
        {
            Float3 out{};
            kernel(&c.v, &c.normal, &out);
            EXPECT_TRUE(test::SameFloat3(c.expected, out)) << c.label;
        }
}

TEST_F(VectorConstructions, PerpendicularToward3)
{
    const struct
    {
        const char* label;
        Float3 a, b, expected;
    } cases[] = {
        {"unit a", {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
        {"scaled by |a|^2", {2, 0, 0}, {1, 1, 0}, {0, 4, 0}},
        {"parallel", {1, 2, 3}, {2, 4, 6}, {0, 0, 0}},
        {"zero a", {0, 0, 0}, {1, 2, 3}, {0, 0, 0}},
        // c = a x b = (-3, 6, -3); c x a = (6 x 3 - (-3) x 2, (-3) x 1 - (-3) x 3, (-3) x 2 - 6 x 1).
        {"general", {1, 2, 3}, {4, 5, 6}, {24, 6, -12}},
    };
    for (const auto kernel : test::Kernels<exports::PerpendicularToward3, exports::PerpendicularToward3_2>())
        for (const auto& c : cases)
        {
            Float3 out{-1, -1, -1};
            kernel(&c.a, &c.b, &out);
            EXPECT_EQ(out.x, c.expected.x) << c.label; // == so that a zero of either sign matches
            EXPECT_EQ(out.y, c.expected.y) << c.label;
            EXPECT_EQ(out.z, c.expected.z) << c.label;
        }
}

TEST_F(VectorConstructions, AnyPerpendicular3)
{
    const auto kernel = test::Kernels<exports::AnyPerpendicular3>().front();
    const struct
    {
        const char* label;
        Float3 v, expected;
    } cases[] = {
        {"x smallest", {1, 2, 3}, {0, 3, -2}},
        {"y smallest", {2, 1, 3}, {-3, 0, 2}},
        {"all equal: z", {1, 1, 1}, {1, -1, 0}},
        {"zero", {0, 0, 0}, {0, 0, 0}},
        {"x ties y: never x", {1, -1, 3}, {-3, 0, 1}},
        {"y ties z: z", {3, 2, -2}, {2, -3, 0}},
        // v.y 0 - v.z 0 = -0 - 0 = -0 (the simplified formula would give +0).
        {"signed zero from the products", {1, -2, 3}, {-0.0f, 3, 2}},
        // (-2) 0 - 1 0 = -0 - 0 = -0 in the z slot.
        {"signed zero, z axis", {-2, 1, 0.5f}, {1, 2, -0.0f}},
        // The infinite component meets a zero of the axis: inf 0 = NaN.
        {"infinite component", {1, 2, Inf}, {NaN, Inf, -2}},
        {"NaN x falls through to the y test", {NaN, 1, 3}, {-3, NaN, NaN}},
        {"NaN z falls through to z", {1, 2, NaN}, {NaN, NaN, 0}},
    };
    for (const auto& c : cases)
    {
        Float3 out{-1, -1, -1};
        kernel(&c.v, &out);
        EXPECT_TRUE(test::SameFloat3(c.expected, out)) << c.label;
    }
}

TEST_F(VectorConstructions, FitScale3)
{
    const auto kernel = test::Kernels<exports::FitScale3>().front();
    const struct
    {
        const char* label;
        Float3 extent, limit, value;
        float margin;
        Float3 expected;
    } cases[] = {
        {"worked example", {4, 2, 1}, {1, 1, 1}, {1, 1, 1}, 0, {0.25f, 0.25f, 0.25f}},
        {"margin enlarges the limit", {4, 2, 9}, {1, 1, 2}, {2, 4, 8}, 1, {2 / 3.0f, 4 / 3.0f, 8 / 3.0f}},
        // 5 / 3 = 0x3FD55555; 5 (1 / 3) would be 0x3FD55556.
        {"divides by m",
         {3, 1, 1},
         {1, 1, 1},
         {5, 5, 5},
         0,
         {FromBits(0x3FD55555), FromBits(0x3FD55555), FromBits(0x3FD55555)}},
        // 0 / 0 on x is NaN and dropped by the maximum; m = 2 from z.
        {"NaN ratio dropped", {0, 1, 4}, {0, 1, 2}, {2, 2, 2}, 0, {1, 1, 1}},
        {"zero m", {0, 0, 0}, {1, 1, 1}, {1, 0, -1}, 0, {Inf, NaN, -Inf}},
    };
    for (const auto& c : cases)
    {
        Float3 out{};
        kernel(&c.extent, &c.limit, &c.value, c.margin, &out);
        EXPECT_TRUE(test::SameFloat3(c.expected, out)) << c.label;
    }
}

TEST_F(VectorConstructions, ChangedAxisRatio3)
{
    const struct
    {
        const char* label;
        Float3 a, b;
        float eps;
        Float3 expected;
    } cases[] = {
        {"worked example", {2, 5, 6}, {1, 5, 3}, 0.001f, {2, 0, 2}},
        {"difference exactly eps", {1.5f, 2, 3}, {1, 2, 3}, 0.5f, {0, 0, 0}},
        {"NaN eps", {2, 5, 6}, {1, 4, 3}, NaN, {0, 0, 0}},
        {"NaN difference", {NaN, 5, 6}, {1, 4, 3}, 0.5f, {0, 1.25f, 2}},
        {"zero denominator", {2, -3, 6}, {0, 0, 3}, 0.5f, {Inf, -Inf, 2}},
    };
    const auto exports = test::Kernels<exports::ChangedAxisRatio3, exports::ChangedAxisRatio3_2>();
    ASSERT_EQ(exports.size(), 2u);
    for (const auto kernel : exports)
        for (const auto& c : cases)
        {
            Float3 out{-1, -1, -1};
            kernel(&c.a, &c.b, &out, c.eps);
            EXPECT_TRUE(test::SameFloat3(c.expected, out)) << c.label;
        }
}

// The first export reads a and b before it writes out; the second (the later row of the
// export table) clears out first and then reads axis by axis, so an out that is a or b is read
// cleared: with out = a every ratio is 0 / b_i, with out = b every ratio is a_i / 0.
TEST_F(VectorConstructions, ChangedAxisRatio3ExportsDifferWhenOutIsAnInput)
{
    const auto exports = test::Kernels<exports::ChangedAxisRatio3, exports::ChangedAxisRatio3_2>();
    ASSERT_EQ(exports.size(), 2u);
    const Float3 a0{2, 5, 6}, b0{1, 5, 3};
    const struct
    {
        const char* label;
        std::size_t exportIndex;
        bool outIsA;
        Float3 expected;
    } cases[] = {
        {"reads first, out = a", 0, true, {2, 0, 2}},
        {"reads first, out = b", 0, false, {2, 0, 2}},
        {"writes as it goes, out = a", 1, true, {0, 0, 0}},
        {"writes as it goes, out = b", 1, false, {Inf, Inf, Inf}},
    };
    for (const auto& c : cases)
    {
        Float3 a = a0, b = b0;
        exports[c.exportIndex](&a, &b, c.outIsA ? &a : &b, 0.001f);
        EXPECT_TRUE(test::SameFloat3(c.expected, c.outIsA ? a : b)) << c.label;
        EXPECT_TRUE(test::SameFloat3(c.outIsA ? b0 : a0, c.outIsA ? b : a))
            << c.label << ": other input untouched";
    }
}

TEST_F(VectorConstructions, RescaledHalfExtent3)
{
    const auto kernel = test::Kernels<exports::RescaledHalfExtent3>().front();
    const struct
    {
        const char* label;
        Float3 a, b, size;
        float base, expected;
    } cases[] = {
        {"worked example", {1, 1, 1}, {3, 1, 1}, {2, 4, 1}, 1, 4},
        {"unchanged: base + M / 2", {2, 3, 4}, {2, 3, 4}, {2, 4, 1}, 1, 3},
        {"shrinking keeps M", {2, 1, 1}, {1, 1, 1}, {2, 4, 1}, 0, 2},
        // |b.x - a.x| = 2^-20 (9.5e-7) is below 1e-6: x counts as unchanged.
        {"below the fixed tolerance", {1, 1, 1}, {1 + 0x1p-20f, 1, 1}, {8, 1, 1}, 0, 4},
        // 2^-19 (1.9e-6) is above it: S = 8 (1 + 2^-19), halved 4 + 2^-17.
        {"above the fixed tolerance", {1, 1, 1}, {1 + 0x1p-19f, 1, 1}, {8, 1, 1}, 0, 4 + 0x1p-17f},
        {"NaN size component dropped", {1, 1, 1}, {1, 1, 1}, {NaN, 4, 2}, 0, 2},
        // Each axis takes its ratio as b over a: inverted, y would give 4 / 3 and z 0.75.
        {"y grows threefold", {1, 1, 1}, {1, 3, 1}, {2, 4, 1}, 0, 6},
        {"z grows fourfold", {1, 1, 2}, {1, 1, 8}, {1, 1, 3}, 0, 6},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(SameFloat(c.expected, kernel(&c.a, &c.b, &c.size, c.base))) << c.label;
}

// out may be any input record: every construction but the second ChangedAxisRatio3 export
// reads everything before it writes. Each aliased call must match the same call with a
// separate out.
TEST_F(VectorConstructions, OutMayBeAnInput)
{
    const Float3 p{1.5f, -2, 3}, q{0.25f, 4, -5};
    const auto check = [&](const char* name, const auto& call)
    {
        Float3 a = p, b = q, out{};
        call(&a, &b, &out);
        const Float3 separate = out;
        a = p;
        call(&a, &b, &a);
        EXPECT_TRUE(test::SameFloat3(separate, a)) << name << ", out = first input";
        a = p;
        b = q;
        call(&a, &b, &b);
        EXPECT_TRUE(test::SameFloat3(separate, b)) << name << ", out = second input";
    };
    const auto step = test::Named<exports::StepToward3>();
    check(step.name, [&](Float3* a, Float3* b, Float3* out) { step.kernel(a, b, 2.5f, out); });
    const auto closest = test::Named<exports::ClosestPointOnLine3>();
    const Float3 point{7, 8, 9};
    check(closest.name, [&](Float3* a, Float3* b, Float3* out) { closest.kernel(a, b, &point, out); });
    for (const auto& named :
         {test::Named<exports::ProjectOnPlane3>(), test::Named<exports::ProjectOnPlane3_2>(),
          test::Named<exports::MultiplyComponents3>(), test::Named<exports::MultiplyComponents3_2>(),
          test::Named<exports::PerpendicularToward3>(), test::Named<exports::PerpendicularToward3_2>()})
        check(named.name, [&](Float3* a, Float3* b, Float3* out) { named.kernel(a, b, out); });
    const auto subtract = test::Named<exports::SubtractScaled3>();
    check(subtract.name, [&](Float3* a, Float3* b, Float3* out) { subtract.kernel(a, b, 3.0f, out); });
    const auto any = test::Named<exports::AnyPerpendicular3>();
    check(any.name, [&](Float3* a, Float3*, Float3* out) { any.kernel(a, out); });
    const auto fit = test::Named<exports::FitScale3>();
    const Float3 value{10, 20, 30};
    check(fit.name, [&](Float3* a, Float3* b, Float3* out) { fit.kernel(a, b, &value, 0.5f, out); });
}

} // namespace
