// Transform blending and the staged approach, called through their exports; the shared
// interpolations (Lerp, QuatSlerp, QuatNlerp) are checked through the kernels that use them.

#include "tests/transform_test_support.h"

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

class TransformBlending : public test::ModuleTest
{
};

// Each flag byte counts by bit 0 alone: 2 is false, 3 is true. A clear flag copies the target's
// bits; a set one moves twice. Position: a = 0.5 x 0.5, then weight 0.5:
// 0 -> 2 -> 5 (x), 0 -> -1 -> -2.5 (y), 0 -> 0.5 -> 1.25 (z). Scale likewise from (1, 1, 1).
// Rotation: identity toward a quarter turn about y with t = 0.5 x 1, then 0.5: 67.5 degrees.
TEST_F(TransformBlending, FlagsSnapOrBlendEachComponent)
{
    const PoseRecord target{{8, -4, 2}, QuarterTurnY};
    const Float3 targetScale{3, 5, 9};
    const Float3 blendedPosition{5, -2.5f, 1.25f}, blendedScale{2.25f, 3.5f, 6};
    const Quat blendedRotation{0, 0.555570233f, 0, 0.831469612f};
    const struct
    {
        std::uint8_t position, rotation, scale;
        bool positionBlends, rotationBlends, scaleBlends;
    } cases[] = {
        {0, 0, 0, false, false, false}, {1, 1, 1, true, true, true},   {2, 2, 2, false, false, false},
        {3, 3, 3, true, true, true},    {3, 2, 0, true, false, false}, {0, 1, 2, false, true, false},
        {2, 0, 3, false, false, true},
    };
    for (const auto kernel : test::Kernels<exports::BlendTransformToward>())
        for (const auto& c : cases)
        {
            PoseRecord current{{0, 0, 0}, Identity};
            Float3 scale{1, 1, 1};
            kernel(&current, &scale, &target, &targetScale, 0.5f, c.position, 0.5f, 0.5f, c.rotation, 1.0f,
                   0.5f, c.scale, 0.5f, 0.5f);
            const auto label = ::testing::Message() << "flag bytes " << int{c.position} << ", "
                                                    << int{c.rotation} << ", " << int{c.scale};
            EXPECT_TRUE(SameFloat3(c.positionBlends ? blendedPosition : target.position, current.position))
                << label;
            if (c.rotationBlends)
                EXPECT_TRUE(NearQuat(blendedRotation, current.rotation, 2e-6f)) << label;
            else
                EXPECT_TRUE(SameQuat(target.rotation, current.rotation)) << label;
            EXPECT_TRUE(SameFloat3(c.scaleBlends ? blendedScale : targetScale, scale)) << label;
        }
}

// Lerp is a + t (b - a). With a = 1, b = 2^-25 and t = 1, b - a rounds to -1 (a tie that goes
// to the even 1), so the blend lands on 0, not on b as (1 - t) a + t b would. A rate and a
// weight of 0 leave the value as it was; no factor is clamped, so 2 and -1 extrapolate.
TEST_F(TransformBlending, LerpRoundsDifferenceProductAndSumInTurn)
{
    const struct
    {
        const char* label;
        float rate, weight;
        Float3 start, goal, expected;
    } cases[] = {
        {"weight 1 lands at a + (b - a)", 0.0f, 1.0f, {1, 1, -3}, {0x1p-25f, 4, 5}, {0, 4, 5}},
        {"rate and weight 0 leave it", 0.0f, 0.0f, {1, -2, 3}, {9, 9, 9}, {1, -2, 3}},
        {"weight 2 overshoots", 0.0f, 2.0f, {1, -2, 3}, {2, 0, 3}, {3, 2, 3}},
        {"negative rate backs away", -2.0f, 0.0f, {1, -2, 3}, {2, 0, 3}, {0, -4, 3}},
    };
    const PoseRecord targetRotationOnly{{0, 0, 0}, Identity};
    for (const auto kernel : test::Kernels<exports::BlendTransformToward>())
        for (const auto& c : cases)
        {
            // deltaTime 0.5: a rate of -2 is a step of -1, away from the goal by a full difference.
            PoseRecord current{c.start, Identity};
            PoseRecord target = targetRotationOnly;
            target.position = c.goal;
            Float3 scale = c.start;
            kernel(&current, &scale, &target, &c.goal, 0.5f, 1, c.rate, c.weight, 0, 0, 0, 1, c.rate,
                   c.weight);
            EXPECT_TRUE(SameFloat3(c.expected, current.position)) << c.label;
            EXPECT_TRUE(SameFloat3(c.expected, scale)) << c.label;
        }
}

// Each step stores its component before the next reads its inputs. A target scale laid over
// the current position is read after the position step; a target record starting 12 bytes
// before the current one has a rotation made of the current position and the first component
// of the current rotation, and the rotation step reads it after the position was snapped.
TEST_F(TransformBlending, LaterStepsReadWhatEarlierStepsWrote)
{
    for (const auto kernel : test::Kernels<exports::BlendTransformToward>())
    {
        {
            PoseRecord current{{0, 0, 0}, Identity};
            Float3 scale{1, 1, 1};
            const PoseRecord target{{8, 4, -8}, Identity};
            // Position: 0.5 x 1, then weight 0.5: (6, 3, -6). The scale snaps to it.
            kernel(&current, &scale, &target, &current.position, 0.5f, 1, 1.0f, 0.5f, 0, 0, 0, 0, 0, 0);
            EXPECT_TRUE(SameFloat3({6, 3, -6}, current.position));
            EXPECT_TRUE(SameFloat3({6, 3, -6}, scale)) << "snapped to the stored position";
            // Now blended half way toward it: (1 + 6) / 2 = 3.5, (1 + 3) / 2 = 2, (1 - 6) / 2 = -2.5.
            current.position = {0, 0, 0};
            scale = {1, 1, 1};
            kernel(&current, &scale, &target, &current.position, 0.5f, 1, 1.0f, 0.5f, 0, 0, 0, 1, 0, 0.5f);
            EXPECT_TRUE(SameFloat3({3.5f, 2, -2.5f}, scale)) << "blended toward the stored position";
        }
        {
            float memory[3 + 7] = {7, 8, 9, /* current: */ 1, 2, 3, 0.5f, 0.5f, 0.5f, 0.5f};
            auto* target = reinterpret_cast<PoseRecord*>(&memory[0]);
            auto* current = reinterpret_cast<PoseRecord*>(&memory[3]);
            Float3 scale{1, 1, 1};
            const Float3 targetScale{2, 2, 2};
            kernel(current, &scale, target, &targetScale, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            EXPECT_TRUE(SameFloat3({7, 8, 9}, {memory[3], memory[4], memory[5]}));
            EXPECT_TRUE(SameQuat({7, 8, 9, 0.5f}, {memory[6], memory[7], memory[8], memory[9]}));
        }
    }
}

// AdvanceTransformTransition blends by u = elapsed / duration with elapsed as it was on entry,
// then advances elapsed = deltaTime + elapsed. From (0, 1, 0) toward (8, 1, -4), scale (1, 2, 4)
// toward (3, 2, 0), deltaTime 0.25.
TEST_F(TransformBlending, AdvanceTakesProgressBeforeItsIncrement)
{
    const struct
    {
        const char* label;
        float elapsed, duration;
        Float3 position, scale;
        float elapsedAfter;
    } cases[] = {
        {"elapsed 0: nothing moves", 0.0f, 2.0f, {0, 1, 0}, {1, 2, 4}, 0.25f},
        {"a quarter of the way", 0.5f, 2.0f, {2, 1, -1}, {1.5f, 2, 3}, 0.75f},
        {"past the duration: overshoots", 3.0f, 2.0f, {12, 1, -6}, {4, 2, -2}, 3.25f},
        {"zero duration, elapsed 0: u = 0/0", 0.0f, 0.0f, {NaN, NaN, NaN}, {NaN, NaN, NaN}, 0.25f},
        // u = inf: the components that differ run off to infinity; inf x 0 is NaN where they agree.
        {"zero duration, elapsed 1: u = inf",
         1.0f,
         0.0f,
         {Infinity, NaN, -Infinity},
         {Infinity, NaN, -Infinity},
         1.25f},
    };
    const PoseRecord target{{8, 1, -4}, Identity};
    const Float3 targetScale{3, 2, 0};
    for (const auto kernel : test::Kernels<exports::AdvanceTransformTransition>())
        for (const auto& c : cases)
        {
            PoseRecord current{{0, 1, 0}, Identity};
            Float3 scale{1, 2, 4};
            float elapsed = c.elapsed;
            kernel(&current, &scale, &target, &targetScale, 0.25f, c.duration, &elapsed);
            EXPECT_TRUE(SameFloat3(c.position, current.position)) << c.label;
            EXPECT_TRUE(SameFloat3(c.scale, scale)) << c.label;
            EXPECT_TRUE(SameFloat(c.elapsedAfter, elapsed)) << c.label;
        }
}

// elapsed laid over the current scale's x: u = 1 / 4 from it, the scale moves 1 -> 2, and the
// increment reads the stored 2: 0.5 + 2, not 0.5 + 1.
TEST_F(TransformBlending, AdvanceRereadsElapsedAfterTheScaleStep)
{
    for (const auto kernel : test::Kernels<exports::AdvanceTransformTransition>())
    {
        PoseRecord current{{0, 0, 0}, Identity};
        Float3 scale{1, 1, 1};
        const PoseRecord target{{0, 0, 0}, Identity};
        const Float3 targetScale{5, 5, 5};
        kernel(&current, &scale, &target, &targetScale, 0.5f, 4.0f, &scale.x);
        EXPECT_TRUE(SameFloat3({2.5f, 2, 2}, scale));
    }
}

class TransformInterpolation : public test::ModuleTest
{
};

// QuatSlerp through the transition (duration 1, so u = elapsed). A turn about y of angle a is
// (0, sin a/2, 0, cos a/2); a target whose dot product with the current rotation is negative
// is approached along the shorter arc, as its negation.
TEST_F(TransformInterpolation, SlerpFollowsTheShorterArc)
{
    const Quat eighthTurnY{0, 0.382683432f, 0, 0.923879533f};
    const struct
    {
        const char* label;
        Quat from, to;
        float u;
        Quat expected;
    } cases[] = {
        {"half way", Identity, QuarterTurnY, 0.5f, eighthTurnY},
        {"half way toward the negated target", Identity, {0, -HalfRoot2, 0, -HalfRoot2}, 0.5f, eighthTurnY},
        {"all the way to a negated target: its negation",
         Identity,
         {0, -HalfRoot2, 0, -HalfRoot2},
         1.0f,
         QuarterTurnY},
        {"u = 0: the start, up to rounding", QuarterTurnY, Identity, 0.0f, QuarterTurnY},
        {"u = 2 extrapolates to a half turn", Identity, QuarterTurnY, 2.0f, {0, 1, 0, 0}},
        {"a negated start goes the short way too",
         {0, 0, 0, -1},
         QuarterTurnY,
         0.5f,
         {0, -0.382683432f, 0, -0.923879533f}},
    };
    for (const auto kernel : test::Kernels<exports::AdvanceTransformTransition>())
        for (const auto& c : cases)
        {
            PoseRecord current{{0, 0, 0}, c.from};
            const PoseRecord target{{0, 0, 0}, c.to};
            Float3 scale{1, 1, 1};
            float elapsed = c.u;
            kernel(&current, &scale, &target, &scale, 0.0f, 1.0f, &elapsed);
            EXPECT_TRUE(NearQuat(c.expected, current.rotation, 2e-6f)) << c.label;
        }
}

// At |dot| >= 0.9995 (0x3F7FDF3B) the blend is linear and renormalised. From the identity to
// (0, 0, 0, c), at u = 1: the linear branch renormalises c to 1 (within two ulps), while the
// sine weights return q2 x k sin(acos c), about c itself (k = 1 / sqrt(1 - c c) carries the
// rounding of c c, some 2e-5 relative). One ulp below the cut-off the sine branch is taken. A
// negative c is flipped first and behaves alike.
TEST_F(TransformInterpolation, SlerpTurnsLinearAtItsCutOff)
{
    const struct
    {
        const char* label;
        std::uint32_t wBits;
        float expectedW, tolerance;
    } cases[] = {
        {"at the cut-off: linear", 0x3F7FDF3B, 1.0f, 2.5e-7f},
        {"one ulp below: sine weights", 0x3F7FDF3A, 0.9995f, 5e-5f},
        {"negated, at the cut-off: linear", 0xBF7FDF3B, 1.0f, 2.5e-7f},
        {"negated, one ulp below: sine weights", 0xBF7FDF3A, 0.9995f, 5e-5f},
    };
    for (const auto kernel : test::Kernels<exports::AdvanceTransformTransition>())
        for (const auto& c : cases)
        {
            PoseRecord current{{0, 0, 0}, Identity};
            const PoseRecord target{{0, 0, 0}, {0, 0, 0, FromBits(c.wBits)}};
            Float3 scale{1, 1, 1};
            float elapsed = 1.0f;
            kernel(&current, &scale, &target, &scale, 0.0f, 1.0f, &elapsed);
            EXPECT_EQ(current.rotation.x, 0.0f) << c.label;
            EXPECT_NEAR(current.rotation.w, c.expectedW, c.tolerance) << c.label;
        }
}

// The linear branch flips q2 by the sign bit of the dot product, NaN included. With
// q2 = (-NaN, 0, 0, 1) the dot product is that -NaN: the sine branch is skipped (NaN is not
// below the cut-off) and the linear one negates q2 to (+NaN, -0, -0, -1). Every component of
// the result is then the positive NaN; read as a comparison (dot < 0 fails for NaN) q2 would
// keep its -NaN and every component would carry the sign bit.
TEST_F(TransformInterpolation, NlerpFlipsOnTheSignBitOfANaN)
{
    for (const auto kernel : test::Kernels<exports::AdvanceTransformTransition>())
    {
        PoseRecord current{{0, 0, 0}, Identity};
        const PoseRecord target{{0, 0, 0}, {FromBits(0xFFC00000), 0, 0, 1}};
        Float3 scale{1, 1, 1};
        float elapsed = 0.5f;
        kernel(&current, &scale, &target, &scale, 0.0f, 1.0f, &elapsed);
        EXPECT_EQ(Bits(current.rotation.x), 0x7FC00000u);
        EXPECT_EQ(Bits(current.rotation.y), 0x7FC00000u);
        EXPECT_EQ(Bits(current.rotation.z), 0x7FC00000u);
        EXPECT_EQ(Bits(current.rotation.w), 0x7FC00000u);
    }
}

// A dot product made NaN by an invalid operation (inf times 0) carries x86's default NaN, -NaN, so
// the nlerp flips q2 here on every platform (AArch64's own default NaN is +NaN). From the identity
// toward (inf, 0, 0, 1) at u = 1: q2 negated is (-inf, -0, -0, -1), the blend is q2 itself, its
// squared length inf, and the scale 1 / sqrt(inf) = 0 leaves w = -1 times 0, -0 (+0 without the
// flip): a result that is not NaN, decided by the sign of a NaN.
TEST_F(TransformInterpolation, NlerpTakesTheDefaultNaNsSignOfX86)
{
    for (const auto kernel : test::Kernels<exports::AdvanceTransformTransition>())
    {
        PoseRecord current{{0, 0, 0}, Identity};
        const PoseRecord target{{0, 0, 0}, {Infinity, 0, 0, 1}};
        Float3 scale{1, 1, 1};
        float elapsed = 1.0f;
        kernel(&current, &scale, &target, &scale, 0.0f, 1.0f, &elapsed);
        EXPECT_NE(current.rotation.x, current.rotation.x) << "NaN";
        EXPECT_EQ(Bits(current.rotation.y), 0x00000000u);
        EXPECT_EQ(Bits(current.rotation.z), 0x00000000u);
        EXPECT_EQ(Bits(current.rotation.w), 0x80000000u);
    }
}

class StagedApproach : public test::ModuleTest
{
};

// A range that is not above 0 (zero, negative, NaN) copies the target's bits, NaN payload and
// signed zero included; the other component is still worked out (here: far beyond its range,
// weight 1, so from + (to - from) exactly, or the target rotation up to rounding).
TEST_F(StagedApproach, PoseSnapsWhereTheRangeIsNotPositive)
{
    const Float3 from{1, 1, 1}, to{-0.0f, 3, FromBits(0x7FC01234)};
    const Quat fromRotation = Identity, toRotation{FromBits(0xFFC04321), -0.0f, 0.5f, 2};
    const Float3 farTo{4, 5, 1};
    const struct
    {
        const char* label;
        float positionRange, angleRange;
        bool positionSnaps, rotationSnaps;
    } cases[] = {
        {"both zero", 0.0f, 0.0f, true, true},
        {"negative position range", -1.0f, 1.0f, true, false},
        {"NaN angle range", 1.0f, NaN, false, true},
        {"NaN position range", NaN, -0.0f, true, true},
    };
    for (const auto kernel : test::Kernels<exports::StagedApproachPose>())
        for (const auto& c : cases)
        {
            Float3 outPosition{};
            Quat outRotation{};
            const Float3& goal = c.positionSnaps ? to : farTo;
            const Quat& goalRotation = c.rotationSnaps ? toRotation : QuarterTurnY;
            kernel(&from, &fromRotation, &goal, &goalRotation, 0.02f, c.positionRange, c.angleRange,
                   &outPosition, &outRotation);
            if (c.positionSnaps)
            {
                EXPECT_EQ(Bits(outPosition.x), 0x80000000u) << c.label;
                EXPECT_EQ(Bits(outPosition.y), Bits(3.0f)) << c.label;
                EXPECT_EQ(Bits(outPosition.z), 0x7FC01234u) << c.label;
            }
            else
                EXPECT_TRUE(SameFloat3(farTo, outPosition)) << c.label;
            if (c.rotationSnaps)
            {
                EXPECT_EQ(Bits(outRotation.x), 0xFFC04321u) << c.label;
                EXPECT_EQ(Bits(outRotation.y), 0x80000000u) << c.label;
                EXPECT_EQ(Bits(outRotation.z), Bits(0.5f)) << c.label;
                EXPECT_EQ(Bits(outRotation.w), Bits(2.0f)) << c.label;
            }
            else
                EXPECT_TRUE(NearQuat(QuarterTurnY, outRotation, 2e-6f)) << c.label;
        }
}

// Level 0.02 is 1.8 stages: the weight is x + 0.8 (x - x^2) below the range. The position is
// 5 from its target; the rotations 90 degrees apart (a quarter turn about y).
TEST_F(StagedApproach, PoseMovesByTheStagedWeightOfEachDeviation)
{
    const Float3 from{1, 1, 1}, to{4, 5, 1};
    const struct
    {
        const char* label;
        float level, positionRange, angleRange;
        Float3 position;
        Quat rotation;
        bool positionExact;
    } cases[] = {
        // x = 0.4: 0.4 + 0.8 x 0.24 = 0.592;  x = 0.6: 0.6 + 0.8 x 0.24 = 0.792 of 90 degrees.
        {"within range", 0.02f, 12.5f, 150.0f, {2.776f, 3.368f, 1}, {0, 0.58269048f, 0, 0.812694164f}, false},
        // At or beyond the range the weight is 1: from + (to - from) is to, here exactly.
        {"at and beyond range", 0.02f, 5.0f, 45.0f, to, QuarterTurnY, true},
        // Level 0 gives weight 0 below the range: from itself, the rotation up to rounding.
        {"level 0", 0.0f, 12.5f, 150.0f, from, Identity, true},
        {"negative level", -1.0f, 12.5f, 150.0f, from, Identity, true},
    };
    for (const auto kernel : test::Kernels<exports::StagedApproachPose>())
        for (const auto& c : cases)
        {
            Float3 outPosition{};
            Quat outRotation{};
            kernel(&from, &Identity, &to, &QuarterTurnY, c.level, c.positionRange, c.angleRange, &outPosition,
                   &outRotation);
            if (c.positionExact)
                EXPECT_TRUE(SameFloat3(c.position, outPosition)) << c.label;
            else
                EXPECT_TRUE(NearFloat3(c.position, outPosition, 2e-6f)) << c.label;
            EXPECT_TRUE(NearQuat(c.rotation, outRotation, 2e-6f)) << c.label;
        }
}

// Rotations closer than about 0.16 degrees count as one (|dot| > 0.999999): weight 0, and the
// linear branch at t = 0 returns the start renormalised, here exactly (0, 0, 0, 2) / 2.
// A target rotation at its full range on the far side of the sphere is reached as its negation.
TEST_F(StagedApproach, PoseRotationAtTheEndsOfItsRange)
{
    const Float3 point{0, 0, 0};
    const struct
    {
        const char* label;
        Quat from, to;
        float angleRange;
        Quat expected;
        float tolerance;
    } cases[] = {
        {"0.1 degrees apart: the start renormalised",
         {0, 0, 0, 2},
         {0, 8.7266462e-4f, 0, 0.99999962f},
         90.0f,
         Identity,
         0.0f},
        {"negated target beyond range", Identity, {0, -HalfRoot2, 0, -HalfRoot2}, 30.0f, QuarterTurnY, 2e-6f},
    };
    for (const auto kernel : test::Kernels<exports::StagedApproachPose>())
        for (const auto& c : cases)
        {
            Float3 outPosition{};
            Quat outRotation{};
            kernel(&point, &c.from, &point, &c.to, 0.02f, 1.0f, c.angleRange, &outPosition, &outRotation);
            if (c.tolerance == 0.0f)
                EXPECT_TRUE(SameQuat(c.expected, outRotation)) << c.label;
            else
                EXPECT_TRUE(NearQuat(c.expected, outRotation, c.tolerance)) << c.label;
        }
}

// outPosition is written before the rotations are read. Laid over fromRotation's x, y, z it
// turns the identity into (0, 0, 1, 1), whose dot product with the target (0, 0, s, s) is
// beyond 1: angle 0, weight 0, and the result is (0, 0, 1, 1) renormalised. Read before the
// write, the identity would be 90 degrees from the target, half the range: with level 0 the
// weight would be 0 and the result the identity.
TEST_F(StagedApproach, PoseReadsTheRotationsAfterWritingThePosition)
{
    for (const auto kernel : test::Kernels<exports::StagedApproachPose>())
    {
        const Float3 fromPosition{5, 5, 5}, toPosition{0, 0, 1};
        Quat fromRotation = Identity;
        const Quat toRotation{0, 0, HalfRoot2, HalfRoot2};
        Quat outRotation{};
        kernel(&fromPosition, &fromRotation, &toPosition, &toRotation, 0.0f, 0.0f, 180.0f,
               reinterpret_cast<Float3*>(&fromRotation), &outRotation);
        EXPECT_TRUE(SameQuat({0, 0, 1, 1}, fromRotation));
        EXPECT_TRUE(NearQuat({0, 0, HalfRoot2, HalfRoot2}, outRotation, 1e-7f));
    }
}

// first: 60 degrees about y; second: 90 degrees about x; reference: the identity. level 0.5 x
// levelScale 0.02 = 0.01 is 0.9 of a stage, so the weight is 0.9 x below the range. The one
// moved ends at (1 - 0.9 x) of its angle: (sin a/2, ...) about its own axis.
TEST_F(StagedApproach, NearerRotationMovesTheCandidateNearerForItsRange)
{
    const Quat first = Turn(60, 0, 1, 0), second = Turn(90, 1, 0, 0);
    const struct
    {
        const char* label;
        float firstRange, secondRange;
        Quat expected;
    } cases[] = {
        // f = 60/120 = 0.5 > e = 90/360 = 0.25: second moves by 0.225, to 69.75 degrees.
        {"second nearer", 120.0f, 360.0f, {0.57178796f, 0, 0, 0.820401444f}},
        // f = 0.25 < e = 0.5: first moves by 0.225, to 46.5 degrees.
        {"first nearer", 240.0f, 180.0f, {0, 0.394743856f, 0, 0.91879121f}},
        // e is NaN: the comparison fails and first moves by 0.45, to 33 degrees.
        {"NaN second range", 120.0f, NaN, {0, 0.284015345f, 0, 0.958819735f}},
        // e = 90 / 0 = inf: first is always the one moved.
        {"second range 0", 120.0f, 0.0f, {0, 0.284015345f, 0, 0.958819735f}},
    };
    for (const auto kernel : test::Kernels<exports::StagedApproachNearerRotation>())
        for (const auto& c : cases)
        {
            Quat out{};
            kernel(&first, &Identity, &second, 0.5f, c.firstRange, c.secondRange, 0.02f, &out);
            EXPECT_TRUE(NearQuat(c.expected, out, 2e-6f)) << c.label;
        }
}

// A candidate equal to the reference has deviation 0, weight 0: the result is that candidate
// renormalised (exactly the identity), whichever of the two it is. A first range that is not
// above 0 copies the reference's bits and tests nothing else.
TEST_F(StagedApproach, NearerRotationEdges)
{
    const Quat away = Turn(60, 0, 1, 0);
    const Quat oddReference{-0.0f, FromBits(0x7FC00077), 0, 2};
    const struct
    {
        const char* label;
        Quat first, reference, second;
        float firstRange, secondRange;
        Quat expected;
    } cases[] = {
        {"first is the reference", Identity, Identity, away, 120.0f, 360.0f, Identity},
        {"second is the reference", away, Identity, Identity, 120.0f, 360.0f, Identity},
        {"first range 0", away, oddReference, away, 0.0f, NaN, oddReference},
        {"first range negative", away, oddReference, away, -5.0f, 90.0f, oddReference},
        {"first range NaN", away, oddReference, away, NaN, 90.0f, oddReference},
    };
    for (const auto kernel : test::Kernels<exports::StagedApproachNearerRotation>())
        for (const auto& c : cases)
        {
            Quat out{};
            kernel(&c.first, &c.reference, &c.second, 0.5f, c.firstRange, c.secondRange, 0.02f, &out);
            EXPECT_TRUE(SameQuat(c.expected, out)) << c.label;
            if (!(c.firstRange > 0.0f))
            {
                EXPECT_EQ(Bits(out.y), 0x7FC00077u) << c.label << ": the payload is copied";
            }
        }
}

} // namespace
