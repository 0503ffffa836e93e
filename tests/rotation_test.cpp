// Rotation kernels, called through their exports.

#include "tests/test_support.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

using kinema::Float3;
using kinema::Quat;
using test::Bits;
using test::FromBits;
using test::SameFloat;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

constexpr Quat Identity{0, 0, 0, 1};

::testing::AssertionResult SameQuat(const Quat& expected, const Quat& actual)
{
    if (SameFloat(expected.x, actual.x) && SameFloat(expected.y, actual.y) &&
        SameFloat(expected.z, actual.z) && SameFloat(expected.w, actual.w))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected (" << text::FloatText(expected.x) << ", " << text::FloatText(expected.y) << ", "
           << text::FloatText(expected.z) << ", " << text::FloatText(expected.w) << "), got ("
           << text::FloatText(actual.x) << ", " << text::FloatText(actual.y) << ", "
           << text::FloatText(actual.z) << ", " << text::FloatText(actual.w) << ")";
}

::testing::AssertionResult NearQuat(const Quat& expected, const Quat& actual, float tolerance)
{
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.z - actual.z) <= tolerance && std::fabs(expected.w - actual.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "not within " << tolerance << ": " << SameQuat(expected, actual).message();
}

::testing::AssertionResult NearFloat3(const Float3& expected, const Float3& actual, float tolerance)
{
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.z - actual.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "not within " << tolerance << ": expected " << text::Float3Text(expected) << ", got "
           << text::Float3Text(actual);
}

// v rotated by q through the ReanchoredPosition3 export: position, anchors zero, scale one,
// the scaled offset rotated.
Float3 RotateThroughExport(const Quat& q, const Float3& v)
{
    const auto kernel = test::Kernels<exports::ReanchoredPosition3>().front();
    const Float3 zero{0, 0, 0}, one{1, 1, 1};
    Float3 out{};
    kernel(&zero, &q, &Identity, &one, 1, &v, &zero, &zero, &out);
    return out;
}

Float3 Unit(Float3 v) // test-side, in double
{
    const double length = std::sqrt(double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z);
    return {static_cast<float>(v.x / length), static_cast<float>(v.y / length),
            static_cast<float>(v.z / length)};
}

double Dot(Float3 a, Float3 b)
{
    return double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z;
}

double Dot4Double(Quat q)
{
    return double{q.x} * q.x + double{q.y} * q.y + double{q.z} * q.z + double{q.w} * q.w;
}

class LookRotations : public test::ModuleTest
{
};

TEST_F(LookRotations, OrthoUpExamples)
{
    const struct
    {
        const char* label;
        Float3 forward, up;
        Quat expected;
    } cases[] = {
        {"identity", {0, 0, 1}, {0, 1, 0}, {0, 0, 0, 1}},
        {"quarter turn about y", {1, 0, 0}, {0, 1, 0}, {0, 0.70710677f, 0, 0.70710677f}},
        {"up tilted 45 degrees about z", {0, 0, 1}, {1, 1, 0}, {0, 0, -0.38268343f, 0.9238795f}},
        {"long up, not perpendicular", {0, 0, 1}, {0, 5, 3}, {0, 0, 0, 1}},
    };
    for (const auto kernel : test::Kernels<exports::LookRotationOrthoUp, exports::LookRotationOrthoUp_2>())
        for (const auto& c : cases)
        {
            Quat out{};
            kernel(&c.forward, &c.up, &out);
            EXPECT_TRUE(NearQuat(c.expected, out, 2e-7f)) << c.label;
        }
}

// Half turns take each of the four forms of the basis conversion; their arithmetic is exact.
// The columns are right = up x forward, up, forward.
TEST_F(LookRotations, OrthoUpTakesEachBasisForm)
{
    const struct
    {
        const char* label;
        Float3 forward, up;
        Quat expected;
    } cases[] = {
        {"r.x +, t +: identity", {0, 0, 1}, {0, 1, 0}, {0, 0, 0, 1}},
        {"r.x +, t -: half turn about x", {0, 0, -1}, {0, -1, 0}, {1, 0, 0, 0}},
        {"r.x -, t +: half turn about y", {0, 0, -1}, {0, 1, 0}, {0, 1, 0, 0}},
        {"r.x -, t -: half turn about z", {0, 0, 1}, {0, -1, 0}, {0, 0, 1, 0}},
    };
    for (const auto kernel : test::Kernels<exports::LookRotationOrthoUp, exports::LookRotationOrthoUp_2>())
        for (const auto& c : cases)
        {
            Quat out{};
            kernel(&c.forward, &c.up, &out);
            EXPECT_EQ(out.x, c.expected.x) << c.label; // == so that either zero matches
            EXPECT_EQ(out.y, c.expected.y) << c.label;
            EXPECT_EQ(out.z, c.expected.z) << c.label;
            EXPECT_EQ(out.w, c.expected.w) << c.label;
        }
}

// With up = (1, -0, 0) the right column comes out as (-0, -1, 0): the sign bit of r.x is set
// though r.x is not below zero. The sign-bit form then gives t = -0 - 1 = -1 and
// (0, 0, 2, -2) normalised; a comparison r.x < 0 would take the first form and give the
// opposite quaternion (0, 0, -0.7071, 0.7071).
TEST_F(LookRotations, NegativeZeroSelectsByItsSignBit)
{
    const Float3 forward{0, 0, 1}, up{1, -0.0f, 0};
    for (const auto kernel : test::Kernels<exports::LookRotationOrthoUp, exports::LookRotationOrthoUp_2>())
    {
        Quat out{};
        kernel(&forward, &up, &out);
        EXPECT_TRUE(SameQuat({0, 0, FromBits(0x3F3504F3), FromBits(0xBF3504F3)}, out));
    }
}

TEST_F(LookRotations, OrthoUpDegenerateInputsGiveNaN)
{
    const struct
    {
        const char* label;
        Float3 forward, up;
    } cases[] = {
        {"up parallel to forward", {0, 0, 1}, {0, 0, 2}},
        {"zero forward", {0, 0, 0}, {0, 1, 0}},
        {"zero up", {0, 0, 1}, {0, 0, 0}},
    };
    const auto kernel = test::Kernels<exports::LookRotationOrthoUp, exports::LookRotationOrthoUp_2>().front();
    for (const auto& c : cases)
    {
        Quat out{};
        kernel(&c.forward, &c.up, &out);
        EXPECT_TRUE(SameQuat({NaN, NaN, NaN, NaN}, out)) << c.label;
    }
}

// For unit forward and up the result rotates (0, 0, 1) onto forward, (0, 1, 0) into the plane
// of forward and up on up's side, and (1, 0, 0) onto up x forward normalised. Checked by
// rotating with another export.
TEST_F(LookRotations, OrthoUpRotatesTheAxesOntoTheBasis)
{
    const struct
    {
        Float3 forward, up;
    } cases[] = {
        {{0.6f, 0, 0.8f}, {0, 1, 0}},        {{-0.36f, 0.48f, 0.8f}, {0.3f, 1, -0.2f}},
        {{0, -1, 0}, {0.2f, 0.1f, 1}},       {{-0.8f, -0.36f, -0.48f}, {-1, 2, 0.5f}},
        {{0.48f, -0.8f, 0.36f}, {0, 0, -1}},
    };
    for (const auto kernel : test::Kernels<exports::LookRotationOrthoUp, exports::LookRotationOrthoUp_2>())
        for (const auto& c : cases)
        {
            const Float3 forward = Unit(c.forward);
            Quat q{};
            kernel(&forward, &c.up, &q);
            EXPECT_NEAR(Dot4Double(q), 1.0, 1e-6);
            EXPECT_TRUE(NearFloat3(forward, RotateThroughExport(q, {0, 0, 1}), 1e-6f));
            const Float3 y = RotateThroughExport(q, {0, 1, 0});
            EXPECT_NEAR(Dot(y, forward), 0.0, 1e-6);
            EXPECT_GT(Dot(y, c.up), 0.0);
            const Float3 x = RotateThroughExport(q, {1, 0, 0});
            EXPECT_NEAR(Dot(x, forward), 0.0, 1e-6);
            EXPECT_NEAR(Dot(x, y), 0.0, 1e-6);
            EXPECT_NEAR(Dot(x, c.up), 0.0, 1e-6);
        }
}

TEST_F(LookRotations, OnPlane)
{
    const struct
    {
        const char* label;
        Float3 forward, up;
        Quat expected;
    } cases[] = {
        // Flattened to (0.7071, 0, 0): a quarter turn about y, the short z column notwithstanding.
        {"forward flattened onto the x axis",
         {0.70710677f, 0.70710677f, 0},
         {0, 1, 0},
         {0, 0.70710677f, 0, 0.70710677f}},
        {"already on the plane", {0, 0, 1}, {0, 3, 0}, {0, 0, 0, 1}},
        {"up tilted 45 degrees about z", {0, 0, 1}, {1, 1, 0}, {0, 0, -0.38268343f, 0.9238795f}},
        // |up|^2 = 1e-8 is below 2^-23: forward is kept unflattened, and as up x forward is not
        // zero, the result turns z onto forward, a turn of 36.87 degrees about y.
        {"up too short to flatten by", {0.6f, 0, 0.8f}, {0, 1e-4f, 0}, {0, 0.31622777f, 0, 0.9486833f}},
    };
    for (const auto kernel : test::Kernels<exports::LookRotationOnPlane, exports::LookRotationOnPlane_2>())
        for (const auto& c : cases)
        {
            Quat out{};
            kernel(&c.forward, &c.up, &out);
            EXPECT_TRUE(NearQuat(c.expected, out, 2e-7f)) << c.label;
        }
}

TEST_F(LookRotations, OnPlaneDegenerateInputsGiveNaN)
{
    const struct
    {
        const char* label;
        Float3 forward, up;
    } cases[] = {
        {"zero up: forward unflattened, up x forward is zero", {0.6f, 0, 0.8f}, {0, 0, 0}},
        {"forward parallel to up", {0, 2, 0}, {0, 1, 0}},
    };
    const auto kernel = test::Kernels<exports::LookRotationOnPlane, exports::LookRotationOnPlane_2>().front();
    for (const auto& c : cases)
    {
        Quat out{};
        kernel(&c.forward, &c.up, &out);
        EXPECT_TRUE(SameQuat({NaN, NaN, NaN, NaN}, out)) << c.label;
    }
}

// The flattened forward enters the basis as it is; where its length is 1 the result turns z
// onto it and y onto up's direction. Each forward here is a unit vector on up's plane plus a
// multiple of up.
TEST_F(LookRotations, OnPlaneRotatesTheAxesOntoTheFlattenedBasis)
{
    const struct
    {
        Float3 forward, up, flatForward, upDirection;
    } cases[] = {
        {{0.6f, 0.5f, 0.8f}, {0, 1, 0}, {0.6f, 0, 0.8f}, {0, 1, 0}},
        {{0, 0.3f, -1}, {0, 2, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0.6f, 0.8f, 0.5f}, {0, 0, -3}, {0.6f, 0.8f, 0}, {0, 0, -1}},
        {{0.5f, 0.5f, 1}, {1, 1, 0}, {0, 0, 1}, {0.70710677f, 0.70710677f, 0}},
    };
    for (const auto kernel : test::Kernels<exports::LookRotationOnPlane, exports::LookRotationOnPlane_2>())
        for (const auto& c : cases)
        {
            Quat q{};
            kernel(&c.forward, &c.up, &q);
            EXPECT_NEAR(Dot4Double(q), 1.0, 1e-6);
            EXPECT_TRUE(NearFloat3(c.flatForward, RotateThroughExport(q, {0, 0, 1}), 1e-6f));
            EXPECT_TRUE(NearFloat3(c.upDirection, RotateThroughExport(q, {0, 1, 0}), 1e-6f));
        }
}

class QuaternionKernels : public test::ModuleTest
{
};

TEST_F(QuaternionKernels, QuatAngleDegrees)
{
    const auto kernel = test::Kernels<exports::QuatAngleDegrees>().front();
    const auto angle = [&](Quat a, Quat b)
    {
        float result = -1.0f;
        kernel(&a, &b, &result);
        return result;
    };
    const Quat q{0.5f, -0.5f, 0.5f, 0.5f}, minusQ{-0.5f, 0.5f, -0.5f, -0.5f};
    EXPECT_TRUE(SameFloat(0.0f, angle(q, q))) << "itself";
    EXPECT_TRUE(SameFloat(0.0f, angle(q, minusQ))) << "its negation";
    // c = 0.70710677 (0x3F3504F3): SLEEF's acos is 0x3F490FDA, one ulp below the nearest float;
    // doubled and times 57.29578 (0x42652EE1) it is 89.9999967, within half an ulp of 90. c = 0:
    // acos is the float nearest pi/2, doubled the float nearest pi, and 180.0000071 rounds to 180.
    EXPECT_EQ(Bits(angle(Identity, {0, 0.70710677f, 0, 0.70710677f})), 0x42B40000u) << "90";
    EXPECT_EQ(Bits(angle(Identity, {0.70710677f, 0, 0, -0.70710677f})), 0x42B40000u)
        << "negative dot product";
    EXPECT_EQ(Bits(angle(Identity, {0, 0, 1, 0})), 0x43340000u) << "180";
    EXPECT_TRUE(SameFloat(0.0f, angle(Identity, {NaN, 0, 0, 1}))) << "NaN reads as the same rotation";
    EXPECT_TRUE(SameFloat(0.0f, angle(Identity, {0, 0, 0, 2}))) << "a dot product beyond 1 clamps to 1";
    // 0.1 degrees apart: cos(0.05 degrees) = 0.99999962 is above the cut-off.
    EXPECT_TRUE(SameFloat(0.0f, angle(Identity, {0, 8.7266462e-4f, 0, 0.99999962f})));
}

// With a = identity the dot product is exactly b.w. The cut-off is the float nearest 0.999999,
// 0x3F7FFFEF (1 - 17 x 2^-24): itself is not above it and gives 2 acos(c) in degrees; one ulp
// higher gives 0. SLEEF's acos of the cut-off is the float nearest the true arc cosine, 0x3ABA9729
// (0.0014235723); doubled exactly and times 57.29578 it rounds to 0x3E270B63 (0.16312937).
TEST_F(QuaternionKernels, QuatAngleDegreesCutOff)
{
    const auto kernel = test::Kernels<exports::QuatAngleDegrees>().front();
    const struct
    {
        const char* label;
        std::uint32_t wBits;
        float expected;
    } cases[] = {
        {"at the cut-off", 0x3F7FFFEF, FromBits(0x3E270B63)},
        {"one ulp above", 0x3F7FFFF0, 0.0f},
        {"at the cut-off, negated", 0xBF7FFFEF, FromBits(0x3E270B63)},
        {"one ulp above, negated", 0xBF7FFFF0, 0.0f},
    };
    for (const auto& c : cases)
    {
        const Quat b{0, 0, 0, FromBits(c.wBits)};
        float result = -1.0f;
        kernel(&Identity, &b, &result);
        EXPECT_TRUE(SameFloat(c.expected, result)) << c.label;
    }
}

TEST_F(QuaternionKernels, OffsetAndRelativeRotation)
{
    const auto kernel = test::Kernels<exports::OffsetAndRelativeRotation>().front();
    // Half turn about z: the offset (1, 2, 3) becomes (-1, -2, 3), all exact.
    const Float3 position{10, 20, 30}, offset{1, 2, 3};
    const Quat halfTurnZ{0, 0, 1, 0};
    Float3 outPosition{};
    Quat outRotation{};
    kernel(&position, &halfTurnZ, &offset, &Identity, &Identity, &outPosition, &outRotation);
    EXPECT_TRUE(test::SameFloat3({9, 18, 33}, outPosition));
    EXPECT_TRUE(NearQuat(halfTurnZ, outRotation, 0.0f)) << "from = to leaves the rotation";

    // from = to, both arbitrary unit rotations: outRotation is rotation to rounding.
    const Quat rotation{0.18257418f, 0.36514837f, 0.54772256f, 0.73029674f};
    const Quat fromTo{-0.5f, 0.5f, 0.5f, 0.5f};
    kernel(&position, &rotation, &offset, &fromTo, &fromTo, &outPosition, &outRotation);
    EXPECT_TRUE(NearQuat(rotation, outRotation, 2e-7f));

    // For unit inputs outRotation = rotation to^-1 from: from = identity, to = a quarter turn
    // about y takes that quarter turn back out of a half turn about z.
    const Quat quarterY{0, 0.70710677f, 0, 0.70710677f};
    kernel(&position, &halfTurnZ, &offset, &Identity, &quarterY, &outPosition, &outRotation);
    // (0, 0, 1, 0) (0, -0.7071, 0, 0.7071) = (0.7071, 0, 0.7071, 0)
    EXPECT_TRUE(NearQuat({0.70710677f, 0, 0.70710677f, 0}, outRotation, 2e-7f));
}

// from = (0.5, 0.5, 0.5, 0.5), to = identity make the inverse of the relative rotation exactly
// F = (0.5, 0.5, 0.5, 0.5), so outRotation = QuatMul(rotation, F) with every product exact.
// With rotation = (2^-23, 2^-23, 0, 2): x = (1 + (2^-24 + 2^-24)) - 0 = 1 + 2^-23, while summing
// left to right, (1 + 2^-24) + 2^-24, would stay at 1. w = (1 - (2^-24 + 2^-24)) - 0 = 1 - 2^-23.
TEST_F(QuaternionKernels, QuatMulSumsInItsWrittenOrder)
{
    const auto kernel = test::Kernels<exports::OffsetAndRelativeRotation>().front();
    const Float3 position{0, 0, 0}, offset{0, 0, 0};
    const Quat rotation{0x1p-23f, 0x1p-23f, 0, 2}, from{0.5f, 0.5f, 0.5f, 0.5f};
    Float3 outPosition{};
    Quat outRotation{};
    kernel(&position, &rotation, &offset, &from, &Identity, &outPosition, &outRotation);
    EXPECT_EQ(Bits(outRotation.x), 0x3F800001u);
    EXPECT_EQ(Bits(outRotation.y), 0x3F7FFFFFu); // (1 + (2^-24 + 0)) - 2^-24: the tie rounds to 1 first
    EXPECT_EQ(Bits(outRotation.z), 0x3F7FFFFFu);
    EXPECT_EQ(Bits(outRotation.w), 0x3F7FFFFEu);
}

// outPosition is written before rotation is read for the second result: laid over rotation's
// x, y, z, it turns rotation into (position + offset, w) for that product.
TEST_F(QuaternionKernels, OffsetAndRelativeRotationRereadsRotation)
{
    const auto kernel = test::Kernels<exports::OffsetAndRelativeRotation>().front();
    const Float3 position{1, 2, 3}, offset{4, 5, 6};
    Quat rotation = Identity;
    Quat outRotation{};
    kernel(&position, &rotation, &offset, &Identity, &Identity, reinterpret_cast<Float3*>(&rotation),
           &outRotation);
    EXPECT_TRUE(NearQuat({5, 7, 9, 1}, rotation, 0.0f));
    EXPECT_TRUE(NearQuat({5, 7, 9, 1}, outRotation, 0.0f));
}

TEST_F(QuaternionKernels, ReanchoredPosition3)
{
    const auto kernel = test::Kernels<exports::ReanchoredPosition3>().front();
    // Identity rotations, unit scale, equal anchors: position + offset, whatever the truth byte.
    {
        const Float3 position{1, 2, 3}, scale{1, 1, 1}, offset{0.5f, -4, 8}, anchor{7, 7, 7};
        for (std::uint8_t truth = 0; truth < 4; ++truth)
        {
            Float3 out{};
            kernel(&position, &Identity, &Identity, &scale, truth, &offset, &anchor, &anchor, &out);
            EXPECT_TRUE(test::SameFloat3({1.5f, -2, 11}, out)) << "truth byte " << int{truth};
        }
    }
    // A half turn about z, exact: m = offset * scale = (2, 3, 4), rotated (-2, -3, 4);
    // B = anchor rotated = (-1, 0, 0); C = scale * otherAnchor = (0, 3, 0), by identity.
    // Only bit 0 of the truth byte counts: 2 is false, 3 is true.
    const Float3 position{10, 20, 30}, scale{2, 3, 4}, offset{1, 1, 1}, otherAnchor{0, 1, 0}, anchor{1, 0, 0};
    const Quat halfTurnZ{0, 0, 1, 0};
    const struct
    {
        std::uint8_t truth;
        Float3 expected;
    } cases[] = {{0, {11, 20, 34}}, {1, {7, 14, 34}}, {2, {11, 20, 34}}, {3, {7, 14, 34}}};
    for (const auto& c : cases)
    {
        Float3 out{};
        kernel(&position, &halfTurnZ, &Identity, &scale, c.truth, &offset, &otherAnchor, &anchor, &out);
        EXPECT_TRUE(test::SameFloat3(c.expected, out)) << "truth byte " << int{c.truth};
    }
    // out laid over position reads position first.
    Float3 shared = position;
    kernel(&shared, &halfTurnZ, &Identity, &scale, 3, &offset, &otherAnchor, &anchor, &shared);
    EXPECT_TRUE(test::SameFloat3({7, 14, 34}, shared));
}

// QuatRotate sums (v + w t) + (q.xyz x t). q = (0, 0, 1, 1), v = (2^24, 1, 0):
// t = (-2, 2^25, 0), q.xyz x t = (-2^25, -2, 0). y: (1 + 2^25) rounds to 2^25, minus 2 is
// 2^25 - 2; grouped the other way, 1 + (2^25 - 2) is a tie that rounds to 2^25.
// x: (2^24 - 2) - 2^25 = -(2^24 + 2) exactly; the other grouping gives -2^24.
TEST_F(QuaternionKernels, QuatRotateSumsInItsWrittenOrder)
{
    const Float3 rotated = RotateThroughExport({0, 0, 1, 1}, {0x1p24f, 1, 0});
    EXPECT_EQ(Bits(rotated.x), 0xCB800001u);
    EXPECT_EQ(Bits(rotated.y), 0x4BFFFFFFu);
    EXPECT_EQ(rotated.z, 0.0f);
}

} // namespace
