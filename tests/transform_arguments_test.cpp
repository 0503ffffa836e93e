// The transform kernels take up to 17 parameters, most of them passed on the stack (under the
// Windows convention everything after the fourth; under System V the pointers and truth bytes
// after the sixth integer argument). Each test here calls one kernel with every float a
// different value, every pointer a different record and distinct truth bytes, chosen so that
// any argument arriving in another's position changes a result: it proves that the entry
// wrapper hands the body its arguments unchanged.

#include "tests/transform_test_support.h"

#include <cstdint>

namespace
{

using namespace transform_test;
using kinema::Float3;
using kinema::Quat;
using test::SameFloat;
using test::SameFloat3;

class StackArguments : public test::ModuleTest
{
};

// deltaTime 0.5; position rate 0.25 and weight 0.75: from (1, 2, 3) toward (9, 18, 35),
// 0.125 of the way, then 0.75 of the rest: (2, 4, 7), then (7.25, 14.5, 28). Scale rate 1.25
// and weight 0.125: (1, 1, 1) toward (3, 5, 9): (2.25, 3.5, 6), then (2.34375, 3.6875, 6.375).
// Rotation rate 0.625 and weight 0.375: the identity toward a quarter turn about y ends at
// 90 (1 - (1 - 0.3125)(1 - 0.375)) = 51.328125 degrees. Every float has a low byte of 0, so one
// landing in a truth position reads false.
TEST_F(StackArguments, BlendTransformToward)
{
    for (const auto kernel : test::Kernels<exports::BlendTransformToward>())
    {
        PoseRecord current{{1, 2, 3}, Identity};
        Float3 currentScale{1, 1, 1};
        const PoseRecord target{{9, 18, 35}, QuarterTurnY};
        const Float3 targetScale{3, 5, 9};
        kernel(&current, &currentScale, &target, &targetScale, 0.5f, 1, 0.25f, 0.75f, 3, 0.625f, 0.375f, 1,
               1.25f, 0.125f);
        EXPECT_TRUE(SameFloat3({7.25f, 14.5f, 28}, current.position));
        EXPECT_TRUE(NearQuat({0, 0.433093819f, 0, 0.901348847f}, current.rotation, 2e-6f));
        EXPECT_TRUE(SameFloat3({2.34375f, 3.6875f, 6.375f}, currentScale));
    }
}

// u = elapsed / duration = 1 / 4: position (1, 2, 3) -> (3, 6, 11), scale (1.5, 2, 3), a
// quarter of a quarter turn; elapsed becomes 0.0625 + 1.
TEST_F(StackArguments, AdvanceTransformTransition)
{
    for (const auto kernel : test::Kernels<exports::AdvanceTransformTransition>())
    {
        PoseRecord current{{1, 2, 3}, Identity};
        Float3 currentScale{1, 1, 1};
        const PoseRecord target{{9, 18, 35}, QuarterTurnY};
        const Float3 targetScale{3, 5, 9};
        float elapsed = 1;
        kernel(&current, &currentScale, &target, &targetScale, 0.0625f, 4.0f, &elapsed);
        EXPECT_TRUE(SameFloat3({3, 6, 11}, current.position));
        EXPECT_TRUE(NearQuat({0, 0.195090322f, 0, 0.98078528f}, current.rotation, 2e-6f));
        EXPECT_TRUE(SameFloat3({1.5f, 2, 3}, currentScale));
        EXPECT_TRUE(SameFloat(1.0625f, elapsed));
    }
}

// Level 0.02 (1.8 stages): distance 5 over range 12.5 gives x = 0.4 and weight 0.592; 90
// degrees over 150 gives x = 0.6 and weight 0.792, a turn of 71.28 degrees.
TEST_F(StackArguments, StagedApproachPose)
{
    for (const auto kernel : test::Kernels<exports::StagedApproachPose>())
    {
        const Float3 fromPosition{1, 1, 1}, toPosition{4, 5, 1};
        const Quat fromRotation = Identity, toRotation = QuarterTurnY;
        Float3 outPosition{};
        Quat outRotation{};
        kernel(&fromPosition, &fromRotation, &toPosition, &toRotation, 0.02f, 12.5f, 150.0f, &outPosition,
               &outRotation);
        EXPECT_TRUE(NearFloat3({2.776f, 3.368f, 1}, outPosition, 2e-6f));
        EXPECT_TRUE(NearQuat({0, 0.58269048f, 0, 0.812694164f}, outRotation, 2e-6f));
    }
}

// first 60 degrees about y over 120, second 90 degrees about x over 360: the second is nearer
// and moves by StagedWeight(0.25, 0.5 x 0.02) = 0.225, to 69.75 degrees. (level and levelScale
// enter only as their product, so those two alone could trade places unseen.)
TEST_F(StackArguments, StagedApproachNearerRotation)
{
    for (const auto kernel : test::Kernels<exports::StagedApproachNearerRotation>())
    {
        const Quat first = Turn(60, 0, 1, 0), reference = Identity, second = Turn(90, 1, 0, 0);
        Quat out{};
        kernel(&first, &reference, &second, 0.5f, 120.0f, 360.0f, 0.02f, &out);
        EXPECT_TRUE(NearQuat({0.57178796f, 0, 0, 0.820401444f}, out, 2e-6f));
    }
}

// Target 8 along +x from (1, 2, 3), V = (8, 6, 0), g = 10: the angle 36.87 is within 45 and no
// other argument is above it; minSpeed 9 is below |V| = 10 but above the horizontal distance 8,
// so it would stop the launch in epsilon's place. The 45-degree pair (sqrt 40, sqrt 40) is
// capped by 0.75 |V| to length 7.5; the slerp gets t = 0.25 and the speed becomes
// 10 + 0.25 (7.5 - 10) = 9.375, along the direction a quarter of the way from 36.87 to 45
// degrees.
TEST_F(StackArguments, SteerBallisticVelocity)
{
    for (const auto kernel : test::Kernels<exports::SteerBallisticVelocity>())
    {
        recording::ResetLog();
        const Float3 origin{1, 2, 3}, target{9, 2, 3}, velocity{8, 6, 0};
        Float3 out{};
        kernel(&origin, &target, &velocity, 10.0f, 45.0f, 9.0f, 0.75f, 0.25f, 0.125f, &out);
        EXPECT_TRUE(NearFloat3({7.29578052f, 5.88746223f, 0}, out, 2e-5f));
        ASSERT_EQ(recording::Log().slerpCalls.size(), 1u);
        const recording::SlerpCall& call = recording::Log().slerpCalls[0];
        EXPECT_TRUE(NearFloat3({0.8f, 0.6f, 0}, call.a, 2e-7f));
        EXPECT_TRUE(NearFloat3({HalfRoot2, HalfRoot2, 0}, call.b, 2e-7f));
        EXPECT_TRUE(SameFloat(0.25f, call.t));
        EXPECT_TRUE(SameFloat3({0, 0, 0}, call.resultOnEntry));
    }
}

// dist = |(4, 6, 3) - (1, 2, 3)| = 5; P = (1, 2, 3) + 5 (0, 0, 1), seen from (1, 2, 4) along +z
// with up (2, 2, 0): rolled -45 degrees about z. k = ln(0.75 x 5) + 1, scale 2 k.
TEST_F(StackArguments, FaceRayPointWithScale)
{
    for (const auto kernel : test::Kernels<exports::FaceRayPointWithScale>())
    {
        const Float3 rayOrigin{1, 2, 3}, viewer{1, 2, 4}, rayDirection{0, 0, 1}, up{2, 2, 0},
            referencePoint{4, 6, 3};
        Quat outRotation{};
        float outFactor = 0, outScale = 0;
        kernel(&rayOrigin, &viewer, &rayDirection, &up, &referencePoint, 0.75f, 2.0f, &outRotation,
               &outFactor, &outScale);
        EXPECT_TRUE(NearQuat({0, 0, -0.382683432f, 0.923879533f}, outRotation, 2e-7f));
        EXPECT_NEAR(outFactor, 2.32175584, 1e-6);
        EXPECT_NEAR(outScale, 4.64351168, 2e-6);
    }
}

// A frame tilted about x (local y = (0, 0.28, 0.96)), mode 0 with x and y kept and z not (bytes
// 3, 1, 2): d = (1, 2, 3) keeps (1, 0, 0) + 3.44 (0, 0.28, 0.96). Mode 1 or 2, or any other
// pattern of the flags, gives another point.
TEST_F(StackArguments, ConstrainToFrameAxes)
{
    for (const auto kernel : test::Kernels<exports::ConstrainToFrameAxes>())
    {
        const Float3 point{11, 22, 33};
        const PoseRecord frame{{10, 20, 30}, {0.6f, 0, 0, 0.8f}};
        Float3 out{};
        kernel(&point, &frame, 0, 3, 1, 2, &out);
        EXPECT_TRUE(NearFloat3({11, 20.9632f, 33.3024f}, out, 4e-6f));
    }
}

// motion (0, 3, 0) on axis (0, 2, 0): P = (0, 3, 0), sp = 3 along direction (0, 0.5, 0).
// r = 8, |offset| = 4: g = (4 / 8) 1.5 = 0.75; H = 4, T = 10, I = 10, Q = 9.625. J = 3 / 6.
// C = 0.0625 (10.625 x 1.5) = 0.99609375. The carry 0.75 agrees with C, J < 1: kept, then
// 0.75 (1 - 0.0625 x 2) = 0.65625; not added (byte 2). L = 4.99609375, out = 0.5 L on y.
// L <= 16: reference 8 + 0.6015625 ((16 + L) / 2 - 8) = 9.5027313232421875. All exact.
TEST_F(StackArguments, AxisDrivenLengthStep)
{
    for (const auto kernel : test::Kernels<exports::AxisDrivenLengthStep>())
    {
        const Float3 motion{0, 3, 0}, direction{0, 0.5f, 0}, axis{0, 2, 0}, offset{0, 0, 4};
        float carry = 0.75f, referenceLength = 8;
        Float3 out{};
        kernel(&motion, &direction, 16.0f, &axis, &offset, 0.5f, 1.25f, 1.5f, 0.25f, 6.0f, 3, 2, 2.0f, &carry,
               &referenceLength, 0.0625f, &out);
        EXPECT_TRUE(SameFloat3({0, 2.498046875f, 0}, out));
        EXPECT_TRUE(SameFloat(0.65625f, carry));
        EXPECT_TRUE(SameFloat(9.5027313232421875f, referenceLength));
    }
}

} // namespace
