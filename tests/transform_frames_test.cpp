// Constraining a point to the axes of a frame and the axis-driven length step, called through
// their exports.

#include "tests/transform_test_support.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace
{

using namespace transform_test;
using kinema::Float3;
using kinema::Quat;
using test::Bits;
using test::FromBits;
using test::SameFloat;
using test::SameFloat3;

class FrameAxes : public test::ModuleTest
{
};

// An unrotated frame at (10, 20, 30) and the point (11, 22, 33): d = (1, 2, 3), and every
// projection is exact. Flag bytes count by bit 0 (2 false, 3 true). Yaw-local with x and z
// drops the height whatever keepY says; modes other than 0, 1 and 2 keep nothing.
TEST_F(FrameAxes, ModesAndFlagsOnAnUnrotatedFrame)
{
    const PoseRecord frame{{10, 20, 30}, Identity};
    const Float3 point{11, 22, 33};
    const struct
    {
        std::int32_t mode;
        std::uint8_t x, y, z;
        Float3 expected;
    } cases[] = {
        {0, 0, 0, 0, {10, 20, 30}},         {0, 1, 0, 0, {11, 20, 30}},         {0, 0, 3, 0, {10, 22, 30}},
        {0, 2, 2, 3, {10, 20, 33}},         {0, 3, 1, 1, {11, 22, 33}},         {1, 0, 0, 0, {10, 20, 30}},
        {1, 1, 0, 1, {11, 20, 33}},         {1, 1, 1, 1, {11, 20, 33}},         {1, 3, 3, 3, {11, 20, 33}},
        {1, 0, 1, 0, {10, 22, 30}},         {1, 1, 1, 0, {11, 22, 30}},         {1, 2, 3, 3, {10, 22, 33}},
        {2, 0, 0, 0, {10, 20, 30}},         {2, 1, 1, 1, {11, 22, 33}},         {2, 0, 0, 1, {10, 20, 33}},
        {2, 2, 3, 2, {10, 22, 30}},         {3, 1, 1, 1, {10, 20, 30}},         {-1, 1, 1, 1, {10, 20, 30}},
        {INT32_MIN, 1, 1, 1, {10, 20, 30}}, {INT32_MAX, 1, 1, 1, {10, 20, 30}},
    };
    for (const auto kernel : test::Kernels<exports::ConstrainToFrameAxes>())
        for (const auto& c : cases)
        {
            Float3 out{};
            kernel(&point, &frame, c.mode, c.x, c.y, c.z, &out);
            EXPECT_TRUE(SameFloat3(c.expected, out))
                << "mode " << c.mode << ", flags " << int{c.x} << int{c.y} << int{c.z};
        }
}

// A frame tilted about x by 2 atan(0.6 / 0.8): its local axes are R = (1, 0, 0),
// U = (0, 0.28, 0.96) and F = (0, -0.96, 0.28). With d = (1, 2, 3): d.U = 3.44, d.F = -1.08.
//   keep y, local:      the foot on the local y axis, 3.44 U = (0, 0.9632, 3.3024)
//   keep y, yaw-local:  that projection flattened, plus the world height dy: (0, 2, 3.3024)
//   keep x and z:       local (1, 1.0368, -0.3024); yaw-local (1, 0, 3) exactly, at any tilt
TEST_F(FrameAxes, TiltedFrame)
{
    const PoseRecord frame{{10, 0, 0}, {0.6f, 0, 0, 0.8f}};
    const Float3 point{11, 2, 3};
    const struct
    {
        const char* label;
        std::int32_t mode;
        std::uint8_t x, y, z;
        Float3 expected;
        bool exact;
    } cases[] = {
        {"local y: foot on the local axis", 0, 0, 1, 0, {10, 0.9632f, 3.3024f}, false},
        {"local, all three: the point", 0, 1, 1, 1, {11, 2, 3}, false},
        {"local x and z", 0, 1, 0, 1, {11, 1.0368f, -0.3024f}, false},
        {"yaw-local y: flattened, world height back", 1, 0, 1, 0, {10, 2, 3.3024f}, false},
        {"yaw-local x and z", 1, 1, 0, 1, {11, 0, 3}, true},
        {"yaw-local all three: still no height", 1, 1, 1, 1, {11, 0, 3}, true},
        {"yaw-local x", 1, 1, 0, 0, {11, 0, 0}, false},
        {"yaw-local y and z: the local parts flattened", 1, 0, 1, 1, {10, 2, 3}, false},
        {"world y", 2, 0, 1, 0, {10, 2, 0}, true},
    };
    for (const auto kernel : test::Kernels<exports::ConstrainToFrameAxes>())
        for (const auto& c : cases)
        {
            Float3 out{};
            kernel(&point, &frame, c.mode, c.x, c.y, c.z, &out);
            if (c.exact)
                EXPECT_TRUE(SameFloat3(c.expected, out)) << c.label;
            else
                EXPECT_TRUE(NearFloat3(c.expected, out, 2e-6f)) << c.label;
        }
}

// The rotated axes are QuatRotate of the frame rotation as it is. (1, 0, 0, 1), of squared
// length 2, turns y into (0, -1, 2), not into the local y (0, 0, 1) of its normalised form: the
// projection of d = (1, 2, 3) is (4 / 5) (0, -1, 2). A zero quaternion leaves the axes as they are.
TEST_F(FrameAxes, RotationIsUsedAsItIs)
{
    const Float3 point{11, 2, 3};
    const struct
    {
        const char* label;
        Quat rotation;
        Float3 expected;
    } cases[] = {
        {"unnormalised quarter turn about x", {1, 0, 0, 1}, {10, -0.8f, 1.6f}},
        {"zero quaternion", {0, 0, 0, 0}, {10, 2, 0}},
    };
    for (const auto kernel : test::Kernels<exports::ConstrainToFrameAxes>())
        for (const auto& c : cases)
        {
            const PoseRecord frame{{10, 0, 0}, c.rotation};
            Float3 out{};
            kernel(&point, &frame, 0, 0, 1, 0, &out);
            EXPECT_TRUE(SameFloat3(c.expected, out)) << c.label;
        }
}

// Products with the constant axis components are all formed. An infinite height makes
// d - dy (0, 1, 0) NaN throughout (1 - inf x 0, inf - inf, 3 - inf x 0), where the simplified
// (dx, 0, dz) would be finite; a world projection meets inf x 0 in its dot product. Kept
// nothing, nothing meets the infinity.
TEST_F(FrameAxes, InfiniteOffsetTurnsEveryTermItMeetsNaN)
{
    const PoseRecord frame{{10, 0, 0}, Identity};
    const Float3 point{11, Infinity, 3};
    const struct
    {
        const char* label;
        std::int32_t mode;
        std::uint8_t x, y, z;
        Float3 expected;
    } cases[] = {
        {"yaw-local x and z", 1, 1, 0, 1, {NaN, NaN, NaN}},
        {"world x", 2, 1, 0, 0, {NaN, NaN, NaN}},
        {"local x", 0, 1, 0, 0, {NaN, NaN, NaN}},
        {"world, nothing kept", 2, 0, 0, 0, {10, 0, 0}},
    };
    for (const auto kernel : test::Kernels<exports::ConstrainToFrameAxes>())
        for (const auto& c : cases)
        {
            Float3 out{};
            kernel(&point, &frame, c.mode, c.x, c.y, c.z, &out);
            EXPECT_TRUE(SameFloat3(c.expected, out)) << c.label;
        }
}

TEST_F(FrameAxes, OutMayBeThePoint)
{
    const PoseRecord frame{{10, 20, 30}, Identity};
    for (const auto kernel : test::Kernels<exports::ConstrainToFrameAxes>())
    {
        Float3 point{11, 22, 33};
        kernel(&point, &frame, 2, 1, 0, 1, &point);
        EXPECT_TRUE(SameFloat3({11, 20, 33}, point));
    }
}

// ---- AxisDrivenLengthStep ---------------------------------------------------------------------

struct StepInputs
{
    Float3 motion{0, 0.4f, 0};
    Float3 direction{0, 1, 0};
    float lengthLimit = 100;
    Float3 axis{0, 1, 0};
    Float3 offset{0, 2, 0};
    float lowFactor = 0, highFactor = 0; // Q = 0 unless a case sets them
    float outwardGain = 0.5f, inwardGain = 0.25f;
    float fullEffectMagnitude = 0;
    std::uint8_t useCarry = 1, addCarry = 1;
    float carryDecay = 0.5f;
    float carry = 0;
    float referenceLength = 1;
    float deltaTime = 1;
};

struct StepResult
{
    Float3 out;
    float carry, referenceLength;
};

StepResult Step(exports::Body<exports::AxisDrivenLengthStep> kernel, const StepInputs& in)
{
    StepResult r{{9, 9, 9}, in.carry, in.referenceLength};
    kernel(&in.motion, &in.direction, in.lengthLimit, &in.axis, &in.offset, in.lowFactor, in.highFactor,
           in.outwardGain, in.inwardGain, in.fullEffectMagnitude, in.useCarry, in.addCarry, in.carryDecay,
           &r.carry, &r.referenceLength, in.deltaTime, &r.out);
    return r;
}

class LengthStep : public test::ModuleTest
{
};

// With low and high factors 0 the gain curve Q is 0, so with deltaTime 1 the change is
// C = sp J: the signed axial motion times the ramp J = |sp| / fullEffectMagnitude (1 when that
// is not above 0). The length is |offset| = 2 along direction (0, 1, 0); the decay factor is
// 1 - 1 x 0.5 = 0.5. Expected lengths are the float sums K + (2 + C).
TEST_F(LengthStep, CarryBranches)
{
    const struct
    {
        const char* label;
        float motion, fullEffectMagnitude;
        std::uint8_t useCarry, addCarry;
        float carryIn, carryOut, length;
    } cases[] = {
        {"carry off: cleared", 0.4f, 0, 2, 1, 0.5f, 0, 2.4f},
        {"carry not added", 0.4f, 0, 1, 2, 0.5f, 0.25f, 2.4f},
        // Same sign, full effect: max(|K|, |C| / 2) with C's sign, then decayed.
        {"same sign: the carry is larger", 0.4f, 0, 1, 1, 0.5f, 0.25f, 0.25f + 2.4f},
        {"same sign: half the change is larger", 0.4f, 0, 3, 3, 0.1f, 0.1f, 0.1f + 2.4f},
        {"same sign, both negative", -0.4f, 0, 1, 1, -0.5f, -0.25f, -0.25f + 1.6f},
        // J = 0.5: same sign, the carry is only decayed.
        {"same sign, partial effect", 0.4f, 0.8f, 1, 1, 0.5f, 0.25f, 0.25f + 2.2f},
        // Against the change, apart by more than 0.001.
        {"against, full effect: half the change", -0.4f, 0, 1, 1, 0.5f, -0.1f, -0.1f + 1.6f},
        {"against, J = 0.5: dropped", -0.4f, 0.8f, 1, 1, 0.5f, 0, 1.8f},
        // The magnitudes compare as ||K| - |C||: a smaller carry against the change is dropped too.
        {"against, smaller carry, J = 0.5: dropped", -0.4f, 0.8f, 1, 1, 0.1f, 0, 1.8f},
        {"against, J = 0.25: kept, decayed", -0.4f, 1.6f, 1, 1, 0.5f, 0.25f, 0.25f + 1.9f},
        // Against, but equal magnitudes: treated as agreeing, -max(0.4, 0.2), decayed.
        {"against, magnitudes equal", -0.4f, 0, 1, 1, 0.4f, -0.2f, -0.2f + 1.6f},
        {"below 0.001 after the update: exactly 0", 0.4f, 0.8f, 1, 1, 0.0009f, 0, 2.2f},
        // No motion: C = 0, whose sign 0 differs from the carry's.
        {"no motion, full effect: half of nothing", 0, 0, 1, 1, 0.5f, 0, 2},
        {"no motion, J = 0: kept, decayed", 0, 0.8f, 1, 1, 0.5f, 0.25f, 2.25f},
    };
    for (const auto kernel : test::Kernels<exports::AxisDrivenLengthStep>())
        for (const auto& c : cases)
        {
            StepInputs in;
            in.motion = {0, c.motion, 0};
            in.fullEffectMagnitude = c.fullEffectMagnitude;
            in.useCarry = c.useCarry;
            in.addCarry = c.addCarry;
            in.carry = c.carryIn;
            const StepResult r = Step(kernel, in);
            EXPECT_TRUE(SameFloat(c.carryOut, r.carry)) << c.label;
            EXPECT_TRUE(SameFloat3({0, c.length, 0}, r.out)) << c.label;
            EXPECT_TRUE(SameFloat(1.0f, r.referenceLength)) << c.label << ": Q = 0 leaves the reference";
        }
}

// The gain curve and the reference length. |offset| = 1, r = 1, low 0 and high 2: H = 0,
// I = T = 2, so Q = (1 - g) 2g + g (2 (1 - g) + 2g). Motion agreeing with direction uses the
// outward gain (g = 0.5, Q = 1.5), motion against it the inward one (g = 0.25, Q = 0.875);
// C = (Q + 1) sp. At or below the limit the reference moves by deltaTime Q toward
// (limit + L) / 2; above it, it becomes L.
//   outward: L = 1 + 2.5 = 3.5;      reference 1 + 1.5 (103.5 / 2 - 1) = 77.125
//   inward:  L = 1 - 1.875 = -0.875; reference 1 + 0.875 (99.125 / 2 - 1) = 43.4921875
TEST_F(LengthStep, GainCurveAndReferenceLength)
{
    const struct
    {
        const char* label;
        float motion;
        Float3 direction;
        float lengthLimit, referenceLength, lowFactor, highFactor;
        Float3 out;
        float reference;
    } cases[] = {
        {"outward", 1, {0, 1, 0}, 100, 1, 0, 2, {0, 3.5f, 0}, 77.125f},
        {"inward", -1, {0, 1, 0}, 100, 1, 0, 2, {-0.0f, -0.875f, -0.0f}, 43.4921875f},
        {"against direction: inward", 1, {0, -1, 0}, 100, 1, 0, 2, {-0.0f, 0.875f, -0.0f}, 43.4921875f},
        // r = 0: |offset| / r is infinite, g clamps to 1, H = T = 0 so Q = 0: C = sp = 1.
        {"reference 0", 1, {0, 1, 0}, 100, 0, 0, 2, {0, 2, 0}, 0},
        {"above the limit", 1, {0, 1, 0}, 3, 1, 0, 2, {0, 3.5f, 0}, 3.5f},
        // At the limit it relaxes: 1 + 1.5 (3.5 - 1) = 4.75.
        {"at the limit", 1, {0, 1, 0}, 3.5f, 1, 0, 2, {0, 3.5f, 0}, 4.75f},
        // Low = high = 1: Q = 1 for any g, so deltaTime Q = 1 lands on (5 + 1) / 2. No motion.
        {"rate 1: onto the midpoint", 0, {0, 1, 0}, 5, 1, 1, 1, {0, 1, 0}, 3},
    };
    for (const auto kernel : test::Kernels<exports::AxisDrivenLengthStep>())
        for (const auto& c : cases)
        {
            StepInputs in;
            in.motion = {0, c.motion, 0};
            in.direction = c.direction;
            in.lengthLimit = c.lengthLimit;
            in.offset = {0, 1, 0};
            in.lowFactor = c.lowFactor;
            in.highFactor = c.highFactor;
            in.useCarry = 0;
            in.referenceLength = c.referenceLength;
            const StepResult r = Step(kernel, in);
            EXPECT_TRUE(SameFloat3(c.out, r.out)) << c.label;
            EXPECT_TRUE(SameFloat(c.reference, r.referenceLength)) << c.label;
        }
}

// Only motion within about 30 degrees of the axis line counts: |axis . unit motion| > 0.866
// (0x3F5DB22D). With motion (0, +-1, 0) and axis (1, c, 0) that dot product is exactly c;
// one ulp above the cut-off the axial motion is the projection of (0, 1, 0) on the axis, of
// length c / sqrt(1 + c^2).
TEST_F(LengthStep, MotionCountsOnlyNearTheAxisLine)
{
    const float atCutOff = FromBits(0x3F5DB22D), above = FromBits(0x3F5DB22E);
    const double axial = above / std::sqrt(1.0 + double{above} * above);
    const struct
    {
        const char* label;
        Float3 motion, axis;
        double length;
    } cases[] = {
        {"across the axis", {1, 0, 0}, {0, 1, 0}, 2.0},
        {"at the cut-off", {0, 1, 0}, {1, atCutOff, 0}, 2.0},
        {"one ulp above", {0, 1, 0}, {1, above, 0}, 2.0 + axial},
        {"one ulp above, the other way", {0, -1, 0}, {1, above, 0}, 2.0 - axial},
        {"no motion", {0, 0, 0}, {0, 1, 0}, 2.0},
    };
    for (const auto kernel : test::Kernels<exports::AxisDrivenLengthStep>())
        for (const auto& c : cases)
        {
            StepInputs in;
            in.motion = c.motion;
            in.axis = c.axis;
            in.useCarry = 0;
            const StepResult r = Step(kernel, in);
            if (c.length == 2.0)
                EXPECT_TRUE(SameFloat3({0, 2, 0}, r.out)) << c.label;
            else
                EXPECT_NEAR(r.out.y, c.length, 1e-6) << c.label;
        }
}

// The reference length is read again after carry is written: with both in one float, the
// second read finds the new carry, 0 (carry off). Q = 1 (low = high = 1), deltaTime 0.5, no
// motion, L = 2, limit 4: 0 + 0.5 (3 - 0) = 1.5, where the first read (1) would give 2.
TEST_F(LengthStep, ReferenceIsReadAgainAfterTheCarry)
{
    for (const auto kernel : test::Kernels<exports::AxisDrivenLengthStep>())
    {
        const Float3 motion{0, 0, 0}, direction{0, 1, 0}, axis{0, 1, 0}, offset{0, 2, 0};
        float shared = 1;
        Float3 out{};
        kernel(&motion, &direction, 4, &axis, &offset, 1, 1, 0.5f, 0.25f, 0, 0, 0, 0.5f, &shared, &shared,
               0.5f, &out);
        EXPECT_TRUE(SameFloat3({0, 2, 0}, out));
        EXPECT_TRUE(SameFloat(1.5f, shared));
    }
}

} // namespace
