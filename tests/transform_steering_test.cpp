// Ballistic velocity steering and facing a point on a ray, called through their exports.
// The steering kernel hands its direction blend to the engine's 3-vector slerp; the recording engine
// records every call (a, b, t and what the caller left in the result record).

#include "tests/transform_test_support.h"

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

// Relative closeness for the launch results, whose expected values are worked in double.
::testing::AssertionResult CloseTo(const Float3& expected, const Float3& actual, double relative)
{
    const double scale = std::fmax(
        1.0, std::fmax(std::fabs(expected.x), std::fmax(std::fabs(expected.y), std::fabs(expected.z))));
    return NearFloat3(expected, actual, static_cast<float>(relative * scale));
}

class BallisticSteering : public test::ModuleTest
{
};

// The early results, tested in order: the angle limit, no gravity to speak of, too slow, no
// horizontal distance. None of them calls the engine's slerp.
TEST_F(BallisticSteering, EarlyResultsLeaveTheEngineAlone)
{
    const struct
    {
        const char* label;
        Float3 origin, target, velocity;
        float gravity, minSpeed, epsilon;
        Float3 expected;
    } cases[] = {
        {"pointing away beyond maxAngle", {0, 0, 0}, {8, 0, 0}, {-8, 6, 0}, 10.0f, 0.5f, 1e-3f, {-8, 6, 0}},
        // nd = (0, 0, 1) exactly, |V| = 5: aimed at the target at the current speed.
        {"gravity below epsilon", {1, 1, 1}, {1, 1, 5}, {0, 3, 4}, 0.5f, 0.5f, 1.0f, {0, 0, 5}},
        {"slower than minSpeed", {0, 0, 0}, {8, 0, 0}, {8, 6, 0}, 10.0f, 11.0f, 1e-3f, {8, 6, 0}},
        // nV is NaN, so the angle is NaN and passes its test; minSpeed > 0 then holds.
        {"zero velocity", {0, 0, 0}, {8, 0, 0}, {0, 0, 0}, 10.0f, 0.5f, 1e-3f, {0, 0, 0}},
        {"target straight above", {2, 0, 2}, {2, 5, 2}, {0, 1, 0}, 10.0f, 0.5f, 1e-3f, {0, 1, 0}},
        {"target straight below",
         {2, 0, 2},
         {2, -5, 2},
         {0.001f, -1, 0},
         10.0f,
         0.5f,
         1e-3f,
         {0.001f, -1, 0}},
        // origin = target: nd is NaN, the angle NaN; without gravity it is aimed at NaN ...
        {"coincident, no gravity", {3, 3, 3}, {3, 3, 3}, {1, 0, 0}, 0.0f, 0.5f, 1e-3f, {NaN, NaN, NaN}},
        // ... and with gravity it stops at the horizontal distance 0 < epsilon.
        {"coincident, gravity", {3, 3, 3}, {3, 3, 3}, {1, 0, 0}, 10.0f, 0.5f, 1e-3f, {1, 0, 0}},
    };
    for (const auto kernel : test::Kernels<exports::SteerBallisticVelocity>())
        for (const auto& c : cases)
        {
            recording::ResetLog();
            Float3 out{7, 7, 7};
            kernel(&c.origin, &c.target, &c.velocity, c.gravity, 60.0f, c.minSpeed, 10.0f, 0.7f, c.epsilon,
                   &out);
            EXPECT_TRUE(SameFloat3(c.expected, out)) << c.label;
            EXPECT_TRUE(recording::Log().slerpCalls.empty()) << c.label;
        }
}

// The launches, worked by hand (g = 10 unless said, half = 5, maxAngle 60):
//   level target 8 away: s0 = sqrt(5 x 64 / 8) = sqrt 40, w45 = sqrt 80 = 8.944;
//     alternative (2 s0, s0 / 2) = (12.649, 3.162), wAlt = 13.038.
//   V = (8, 6, 0), rising, |V| = 10: |wAlt - 10| = 3.04 > |w45 - 10| = 1.06: the 45-degree pair.
//   V = (8, -6, 0), not rising: 3.04 / 4 = 0.76 is not above 1.06: the alternative.
//   V = (8, -4, 0), not rising, |V| = sqrt 80: the 45-degree pair is more than four times closer.
//   target (8, -5, 0) lower: the horizontal launch (sqrt(5 x 8 x 8 / 5), 0) = (8, 0) for
//     V = (8, -1, 0), |V| = 8.062 (w45 = 7.016 is four times farther than 8).
//   target (6, 0, 8), h = 10: V = (6, 8, 8) rising, |V| = 12.806, w45 = 10, wAlt = 14.577:
//     1.77 is not above 2.81, so the alternative (14.142, 3.536) along hdir = (0.6, 0, 0.8).
// The slerp gets nV and the unit desired direction, the result record zeroed; at t = 1 the
// recording engine's slerp returns b exactly, so out = b |desired| up to the rounding of |V| + (ld - |V|).
TEST_F(BallisticSteering, LaunchesThroughTheEngineSlerp)
{
    const struct
    {
        const char* label;
        Float3 target, velocity;
        float speedLimitFactor, t;
        Float3 a, b, expected;
    } cases[] = {
        {"level, rising: 45 degrees",
         {8, 0, 0},
         {8, 6, 0},
         10.0f,
         1.0f,
         {0.8f, 0.6f, 0},
         {HalfRoot2, HalfRoot2, 0},
         {6.3245553f, 6.3245553f, 0}},
        {"level, not rising: the flatter launch",
         {8, 0, 0},
         {8, -6, 0},
         10.0f,
         1.0f,
         {0.8f, -0.6f, 0},
         {0.9701425f, 0.24253562f, 0},
         {12.649111f, 3.1622777f, 0}},
        {"level, not rising, 45 degrees four times closer",
         {8, 0, 0},
         {8, -4, 0},
         10.0f,
         1.0f,
         {0.89442719f, -0.44721359f, 0},
         {HalfRoot2, HalfRoot2, 0},
         {6.3245553f, 6.3245553f, 0}},
        {"lower target: horizontal launch",
         {8, -5, 0},
         {8, -1, 0},
         10.0f,
         1.0f,
         {0.99227788f, -0.12403473f, 0},
         {1, 0, 0},
         {8, 0, 0}},
        {"horizontal direction in x and z",
         {6, 0, 8},
         {6, 8, 8},
         10.0f,
         1.0f,
         {0.46852129f, 0.62469505f, 0.62469505f},
         {0.5820855f, 0.24253562f, 0.7761140f},
         {8.4852814f, 3.5355339f, 11.313708f}},
        // The cap: speedLimitFactor x |V| = 5 below M = 8.944 scales the pair to length 5.
        {"capped at half the speed",
         {8, 0, 0},
         {8, 6, 0},
         0.5f,
         1.0f,
         {0.8f, 0.6f, 0},
         {HalfRoot2, HalfRoot2, 0},
         {3.5355339f, 3.5355339f, 0}},
        {"factor 1 holds the current speed",
         {8, 0, 0},
         {8, -6, 0},
         1.0f,
         1.0f,
         {0.8f, -0.6f, 0},
         {0.9701425f, 0.24253562f, 0},
         {9.701425f, 2.4253562f, 0}},
        // A NaN cap keeps M.
        {"NaN cap",
         {8, 0, 0},
         {8, 6, 0},
         NaN,
         1.0f,
         {0.8f, 0.6f, 0},
         {HalfRoot2, HalfRoot2, 0},
         {6.3245553f, 6.3245553f, 0}},
        // t = 0: the recording engine's slerp returns a, and the speed stays |V|.
        {"t = 0", {8, 0, 0}, {8, 6, 0}, 10.0f, 0.0f, {0.8f, 0.6f, 0}, {HalfRoot2, HalfRoot2, 0}, {8, 6, 0}},
        // t = 0.5: half way from 36.87 to 45 degrees, at speed (10 + 8.944) / 2.
        {"t = 0.5",
         {8, 0, 0},
         {8, 6, 0},
         10.0f,
         0.5f,
         {0.8f, 0.6f, 0},
         {HalfRoot2, HalfRoot2, 0},
         {7.1557626f, 6.2061600f, 0}},
    };
    for (const auto kernel : test::Kernels<exports::SteerBallisticVelocity>())
        for (const auto& c : cases)
        {
            recording::ResetLog();
            const Float3 origin{0, 0, 0};
            Float3 out{};
            kernel(&origin, &c.target, &c.velocity, 10.0f, 60.0f, 0.5f, c.speedLimitFactor, c.t, 1e-3f, &out);
            EXPECT_TRUE(CloseTo(c.expected, out, 2e-6)) << c.label;
            const auto& calls = recording::Log().slerpCalls;
            ASSERT_EQ(calls.size(), 1u) << c.label;
            EXPECT_TRUE(NearFloat3(c.a, calls[0].a, 2e-7f)) << c.label;
            EXPECT_TRUE(NearFloat3(c.b, calls[0].b, 2e-7f)) << c.label;
            EXPECT_EQ(Bits(calls[0].t), Bits(c.t)) << c.label;
            EXPECT_TRUE(SameFloat3({0, 0, 0}, calls[0].resultOnEntry)) << c.label;
        }
}

// A target at least as high above the origin as it is far away (dy >= h) has no real launch:
// s0 = sqrt(negative) is NaN, and so is every component, after the one slerp call.
TEST_F(BallisticSteering, TargetTooSteepGivesNaN)
{
    for (const auto kernel : test::Kernels<exports::SteerBallisticVelocity>())
    {
        recording::ResetLog();
        const Float3 origin{0, 0, 0}, target{4, 5, 0}, velocity{4, 5, 0};
        Float3 out{};
        kernel(&origin, &target, &velocity, 10.0f, 60.0f, 0.5f, 10.0f, 1.0f, 1e-3f, &out);
        EXPECT_TRUE(SameFloat3({NaN, NaN, NaN}, out));
        ASSERT_EQ(recording::Log().slerpCalls.size(), 1u);
        EXPECT_TRUE(std::isnan(recording::Log().slerpCalls[0].b.x));
    }
}

// A NaN dz (+NaN 0x7FC00001) makes dist, the angle and h NaN; every test fails, so the launch
// is worked with h = +NaN and the choice falls to the alternative pair (threshold > d45 is
// false). On the lower path ax = sqrt(-((half h) h) / dy): the numerator is negated, so ax is
// -NaN, and so are M, cx = (ax (1 / M)) S and cy = (0 (1 / M)) S. desired = (hdir.x cx, cy,
// hdir.z cx) keeps hdir's +NaN in x and z (the first operands) and -NaN in y. On the level
// path ax = s0 + s0 and ay carry h's +NaN unchanged. The recording engine's slerp of a NaN cosine
// blends linearly and hands b's NaNs on, and out = res newSpeed keeps res's NaN, the first.
TEST_F(BallisticSteering, NaNHorizontalDistanceReachesTheSlerpWithThePathsSign)
{
    const float plusNaN = FromBits(0x7FC00001), minusNaN = FromBits(0xFFC00001);
    const struct
    {
        const char* label;
        float dy;
        Float3 expected; // the slerp's b, and out
    } cases[] = {
        {"lower target: the negated numerator flips the sign", -5.0f, {plusNaN, minusNaN, plusNaN}},
        {"level target: the sign stays", 0.0f, {plusNaN, plusNaN, plusNaN}},
    };
    for (const auto kernel : test::Kernels<exports::SteerBallisticVelocity>())
        for (const auto& c : cases)
        {
            recording::ResetLog();
            const Float3 origin{0, 0, 0}, target{8, c.dy, plusNaN}, velocity{8, -1, 0};
            Float3 out{};
            kernel(&origin, &target, &velocity, 10.0f, 60.0f, 0.5f, 10.0f, 0.5f, 1e-3f, &out);
            ASSERT_EQ(recording::Log().slerpCalls.size(), 1u) << c.label;
            EXPECT_TRUE(test::SameBits3(c.expected, recording::Log().slerpCalls[0].b)) << c.label;
            EXPECT_TRUE(test::SameBits3(c.expected, out)) << c.label;
        }
}

// The angle is acos in double precision applied to c, rounded to single, times 57.29578. For V
// along (1, k / 1024, 0) and the target along +x, |nV|^2 |nd|^2 rounds so that c is exact:
//   k = 21: c = 0x3F7FF239, double acos gives 0x3F9661FB degrees; single acosf gives one ulp more.
//   k = 17: c = 0x3F7FF6F9, double acos gives 0x3F73750B degrees; single acosf gives one ulp less.
// A maxAngle of exactly that angle lets the launch through (the test is angle > maxAngle); one
// ulp lower returns V. The single-precision arc cosine would fail one of the two.
TEST_F(BallisticSteering, AngleTakesItsArcCosineInDouble)
{
    const struct
    {
        float k;
        std::uint32_t angleBits;
    } cases[] = {{21, 0x3F9661FB}, {17, 0x3F73750B}};
    for (const auto kernel : test::Kernels<exports::SteerBallisticVelocity>())
        for (const auto& c : cases)
        {
            const Float3 origin{0, 0, 0}, target{4, 0, 0}, velocity{1, c.k / 1024.0f, 0};
            for (const std::uint32_t maxAngleBits : {c.angleBits, c.angleBits - 1})
            {
                recording::ResetLog();
                Float3 out{};
                kernel(&origin, &target, &velocity, 10.0f, FromBits(maxAngleBits), 0.5f, 10.0f, 1.0f, 1e-3f,
                       &out);
                const bool limited = maxAngleBits != c.angleBits;
                EXPECT_EQ(recording::Log().slerpCalls.size(), limited ? 0u : 1u) << "k " << c.k;
                if (limited)
                {
                    EXPECT_TRUE(SameFloat3(velocity, out)) << "k " << c.k;
                }
            }
        }
}

class FacingRayPoint : public test::ModuleTest
{
};

struct Look
{
    Float3 rayOrigin, viewer, rayDirection, up, referencePoint;
};

// The rotation is the look rotation of P - viewer (P = rayOrigin + rayDirection dist) with the
// up vector. With rayOrigin and viewer at 0 and the reference point 1 away, P - viewer is the
// ray direction itself.
TEST_F(FacingRayPoint, LooksAlongTheRayPoint)
{
    const Float3 zero{0, 0, 0}, unitAway{1, 0, 0};
    const Quat eighthTurnBackZ{0, 0, -0.382683432f, 0.923879533f};
    const struct
    {
        const char* label;
        Look look;
        Quat expected;
    } cases[] = {
        {"along +z, up +y: the identity", {zero, zero, {0, 0, 1}, {0, 1, 0}, unitAway}, Identity},
        {"along +x: a quarter turn about y", {zero, zero, {1, 0, 0}, {0, 1, 0}, unitAway}, QuarterTurnY},
        {"up tilted toward +x: rolled about z",
         {zero, zero, {0, 0, 1}, {1, 1, 0}, unitAway},
         eighthTurnBackZ},
        {"lengths do not matter", {zero, zero, {0, 0, 7}, {0, 3, 0}, unitAway}, Identity},
        // dist = 1 and the direction (0, 0, 2) not normalised: P = (0, 0, 2), seen from (2, 0, 0)
        // along (-1, 0, 1): a turn of -45 degrees about y.
        {"unnormalised ray direction",
         {zero, {2, 0, 0}, {0, 0, 2}, {0, 1, 0}, unitAway},
         {0, -0.382683432f, 0, 0.923879533f}},
        // dist = 5: P = (1, 2, 3) + 5 (0, 0, 1), seen from (1, 2, 4): along +z.
        {"ray point at the reference distance",
         {{1, 2, 3}, {1, 2, 4}, {0, 0, 1}, {0, 1, 0}, {4, 6, 3}},
         Identity},
    };
    for (const auto kernel : test::Kernels<exports::FaceRayPointWithScale>())
        for (const auto& c : cases)
        {
            Quat rotation{};
            float factor = 0, scale = 0;
            const Look& l = c.look;
            kernel(&l.rayOrigin, &l.viewer, &l.rayDirection, &l.up, &l.referencePoint, 0.5f, 1.0f, &rotation,
                   &factor, &scale);
            EXPECT_TRUE(NearQuat(c.expected, rotation, 2e-7f)) << c.label;
        }
}

// The identity whenever the basis is not trusted: a squared length of forward, up or their
// cross product outside (1e-35, 1e35), or not finite. Forward (2^-58, 0, 0) has squared
// length 2^-116 = 1.2e-35 and is accepted; 2^-59 gives 3.0e-36 and is not. Likewise 2^58
// (8.3e34) against 2^59 (3.3e35).
TEST_F(FacingRayPoint, UntrustedBasisGivesTheIdentity)
{
    const struct
    {
        const char* label;
        Float3 forward, up;
        Quat expected;
    } cases[] = {
        {"viewer at the ray point", {0, 0, 0}, {0, 1, 0}, Identity},
        {"up along forward", {0, 0, 1}, {0, 0, 5}, Identity},
        {"up against forward", {1, 0, 0}, {-2, 0, 0}, Identity},
        {"zero up", {1, 0, 0}, {0, 0, 0}, Identity},
        {"NaN up", {1, 0, 0}, {0, NaN, 0}, Identity},
        {"infinite up", {1, 0, 0}, {0, Infinity, 0}, Identity},
        {"infinite forward", {Infinity, 0, 0}, {0, 1, 0}, Identity},
        {"forward 2^-58: accepted", {0x1p-58f, 0, 0}, {0, 1, 0}, QuarterTurnY},
        {"forward 2^-59: too short", {0x1p-59f, 0, 0}, {0, 1, 0}, Identity},
        {"forward 2^58: accepted", {0x1p58f, 0, 0}, {0, 1, 0}, QuarterTurnY},
        {"forward 2^59: too long", {0x1p59f, 0, 0}, {0, 1, 0}, Identity},
        {"up 2^-59: too short", {1, 0, 0}, {0, 0x1p-59f, 0}, Identity},
    };
    const Float3 zero{0, 0, 0}, unitAway{1, 0, 0};
    for (const auto kernel : test::Kernels<exports::FaceRayPointWithScale>())
        for (const auto& c : cases)
        {
            Quat rotation{};
            float factor = 0, scale = 0;
            kernel(&zero, &zero, &c.forward, &c.up, &unitAway, 0.5f, 1.0f, &rotation, &factor, &scale);
            if (c.expected.w == 1.0f)
                EXPECT_TRUE(SameQuat(c.expected, rotation)) << c.label;
            else
                EXPECT_TRUE(NearQuat(c.expected, rotation, 1e-7f)) << c.label;
        }
}

// k = ln(max(distanceFactor dist, 1)) + 1 and scale = baseScale clamp(k, 1, 3): a product of
// at most 1 (or NaN) gives exactly 1 and baseScale; from e^2 on the scale stays at 3 baseScale
// while k grows.
TEST_F(FacingRayPoint, FactorGrowsWithTheLogOfTheDistance)
{
    const struct
    {
        const char* label;
        float distanceFactor, distance;
        double expectedFactor;
        float expectedScale; // as a multiple of baseScale; 0: baseScale k
    } cases[] = {
        {"product below 1", 0.25f, 2.0f, 1.0, 1.0f},
        {"product exactly 1", 0.5f, 2.0f, 1.0, 1.0f},
        {"zero factor", 0.0f, 5.0f, 1.0, 1.0f},
        {"negative factor", -3.0f, 5.0f, 1.0, 1.0f},
        {"NaN factor", NaN, 5.0f, 1.0, 1.0f},
        {"product e", 1.0f, 2.7182817f, std::log(2.7182817) + 1.0, 0.0f},
        {"product 3.75", 0.75f, 5.0f, std::log(3.75) + 1.0, 0.0f},
        {"product 100: capped scale", 2.0f, 50.0f, std::log(100.0) + 1.0, 3.0f},
        {"infinite factor", Infinity, 5.0f, static_cast<double>(Infinity), 3.0f},
    };
    const Float3 zero{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
    for (const auto kernel : test::Kernels<exports::FaceRayPointWithScale>())
        for (const auto& c : cases)
        {
            const Float3 reference{0, c.distance, 0};
            Quat rotation{};
            float factor = 0, scale = 0;
            kernel(&zero, &zero, &forward, &up, &reference, c.distanceFactor, -2.0f, &rotation, &factor,
                   &scale);
            if (c.expectedFactor == 1.0 || std::isinf(c.expectedFactor))
                EXPECT_TRUE(SameFloat(static_cast<float>(c.expectedFactor), factor)) << c.label;
            else
                EXPECT_NEAR(factor, c.expectedFactor, 1e-6) << c.label;
            if (c.expectedScale != 0.0f)
                EXPECT_TRUE(SameFloat(-2.0f * c.expectedScale, scale)) << c.label;
            else
                EXPECT_NEAR(scale, -2.0 * c.expectedFactor, 2e-6) << c.label;
        }
}

// The results are written in the order rotation, factor, scale: where they share storage the
// later one stands.
TEST_F(FacingRayPoint, LaterResultsOverwriteEarlierOnes)
{
    const Float3 zero{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0}, reference{0, 50, 0};
    for (const auto kernel : test::Kernels<exports::FaceRayPointWithScale>())
    {
        // Factor and scale in one float: baseScale 2 x 3 = 6 stands.
        Quat rotation{};
        float shared = 0;
        kernel(&zero, &zero, &forward, &up, &reference, 2.0f, 2.0f, &rotation, &shared, &shared);
        EXPECT_TRUE(SameFloat(6.0f, shared));
        // Factor over the rotation's w: the identity's w = 1 is replaced by ln 100 + 1.
        float scale = 0;
        kernel(&zero, &zero, &forward, &up, &reference, 2.0f, 2.0f, &rotation, &rotation.w, &scale);
        EXPECT_TRUE(SameFloat3({0, 0, 0}, {rotation.x, rotation.y, rotation.z}));
        EXPECT_NEAR(rotation.w, std::log(100.0) + 1.0, 1e-6);
    }
}

} // namespace
