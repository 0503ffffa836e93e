// Motion, limit, falloff and margin kernels, called through their exports.
//
// Expected bits were worked out by hand from the formulas, one single-precision rounding per
// operation; where a case exists to pin an order of operations, its comment names what the
// other order gives.

#include "tests/test_support.h"

#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace
{

using kinema::Float3;
using kinema::Truth;
using test::Bits;
using test::FromBits;
using test::SameFloat;
using test::SameFloat3;

// Quiet NaN fed to the kernels to pin whether each one passes it through, turns it into 0, or lets
// it drop out of a comparison.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
// Expected where a division by zero or an overflow is meant to reach the output unchanged.
constexpr float Inf = std::numeric_limits<float>::infinity();

// ---- Position under acceleration ------------------------------------------------------------------

class PositionUnderAcceleration : public test::ModuleTest
{
};

// Each case is position + t velocity, rounded, plus (t (t 0.5)) acceleration; for the first, (1,
// 2, 3) + 2 (1, 0, 0) = (3, 2, 3), then t (t 0.5) = 2 scales (0, -10, 0) to (0, -20, 0), giving
// (3, -18, 3); a NaN t reaches all three components.
TEST_F(PositionUnderAcceleration, VelocityTermFirstThenHalfTSquared)
{
    const struct
    {
        const char* label;
        Float3 position, velocity, acceleration;
        float t;
        Float3 expected;
    } cases[] = {
        // clang-format off
        {"thrown sideways under gravity", {1, 2, 3}, {1, 0, 0}, {0, -10, 0}, 2.0f, {3, -18, 3}},
        // (1 + 2^-24) + 2^-24 ties back to 1 twice; 1 + (2^-24 + 2^-24) would give 1 + 2^-23.
        {"position plus velocity term is rounded first",
            {1, 0, 0}, {FromBits(0x33800000), 0, 0}, {FromBits(0x34000000), 0, 0}, 1.0f, {1, 0, 0}},
        // t (t 0.5) = 2^127; (t t) 0.5 would overflow to +inf.
        {"half t squared as t (t 0.5)",
            {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, FromBits(0x5F800000), {FromBits(0x7F000000), 0, 0}},
        {"NaN t", {1, 2, 3}, {1, 0, 0}, {0, -10, 0}, NaN, {NaN, NaN, NaN}},
        // clang-format on
    };
    // Every case runs through each kernel that test::Kernels yields for the export, so all of them
    // must give the same expected values.
    for (const auto kernel : test::Kernels<exports::PositionUnderAcceleration>())
        for (const auto& c : cases)
        {
            Float3 out{};
            kernel(&c.position, &c.velocity, &c.acceleration, c.t, &out);
            // The label streamed after the check names the failing case, since one test holds
            // many.
            EXPECT_TRUE(SameFloat3(c.expected, out)) << c.label;
        }
}

// out is pointed at position, velocity and acceleration in turn and must still hold (3, -18, 3),
// the unaliased result of the first case, so no input value may be read after out has been stored
// over it.
TEST_F(PositionUnderAcceleration, OutMayBeAnyInput)
{
    // Grouping the three inputs lets a pointer to member choose which one out shares storage with.
    struct Records
    {
        Float3 position, velocity, acceleration;
    };
    for (const auto kernel : test::Kernels<exports::PositionUnderAcceleration>())
        for (Float3 Records::*const aliased :
             {&Records::position, &Records::velocity, &Records::acceleration})
        {
            // Rebuilt on every pass because the previous call overwrote the aliased member.
            Records r{{1, 2, 3}, {1, 0, 0}, {0, -10, 0}};
            kernel(&r.position, &r.velocity, &r.acceleration, 2.0f, &(r.*aliased));
            EXPECT_TRUE(SameFloat3({3, -18, 3}, r.*aliased));
        }
}

// ---- Fall time -----------------------------------------------------------------------------------

class FallTime : public test::ModuleTest
{
};

// The cases fit v = speed factor and T = (v + sqrt(v v + (a + a) drop)) / a once drop reaches
// 2^-20, T = 2v / a with a drop of 0, and an output of T + offset held at 0 from below, so a NaN
// at any step also gives 0; for example 10, 10, 1, 15 gives (10 + sqrt(100 + 300)) / 10 = 3.
TEST_F(FallTime, LaterRootHeldAtZero)
{
    // Lowest drop that takes the square root; the two cases around it pin that equality counts.
    const float dropThreshold = FromBits(0x35800000); // 2^-20
    const struct
    {
        const char* label;
        // speed and factor multiply into the launch speed; offset is added after T and can lift a
        // negative T, as -0.2 + 1 = 0.8 shows, while a drop of -1 contributes no time and leaves
        // only the offset.
        float speed, acceleration, factor, drop, offset, expected;
    } cases[] = {
        {"up and back to the start", 10, 10, 1, 0, 0, 2.0f},
        {"15 below the start", 10, 10, 1, 15, 0, 3.0f},
        {"speed times factor", 5, 10, 2, 15, 0, 3.0f},
        {"offset added", 10, 10, 1, 15, 0.5f, 3.5f},
        {"negative drop: offset", 10, 10, 1, -1, 0.5f, 0.5f},
        {"negative drop, negative offset: 0", 10, 10, 1, -1, -0.5f, 0.0f},
        {"launched downward, no drop: 0", -10, 10, 1, 0, 0, 0.0f},
        // T = -2 / 10; 1 + (-0.2) rounds to 0.8.
        {"launched downward, offset makes up", -1, 10, 1, 0, 1, FromBits(0x3F4CCCCD)},
        // sqrt(0 + 4 x 2^-20) / 2 = 2^-10
        {"drop of exactly 2^-20 takes the root", 0, 2, 1, dropThreshold, 0, FromBits(0x3A800000)},
        {"drop just below 2^-20 does not", 0, 2, 1, FromBits(0x357FFFFF), 0, 0.0f},
        {"zero acceleration, rising: +inf", 10, 0, 1, 0, 0, Inf},
        {"zero acceleration, rising, with a drop: +inf", 10, 0, 1, 15, 0, Inf},
        {"zero acceleration at rest: 0 / 0 gives 0", 0, 0, 1, 0, 0, 0.0f},
        {"zero acceleration, falling: -inf gives 0", -10, 0, 1, 0, 0, 0.0f},
        {"-0 acceleration, rising: -inf gives 0", 10, -0.0f, 1, 0, 0, 0.0f},
        // (a + a) drop = inf x 0.5; (a drop) 2 would stay finite and give a tiny T.
        {"acceleration doubled before the product", 0, FromBits(0x7F000000), 1, 0.5f, 0, Inf},
        {"negative under the root: 0", 0, -10, 1, 1, 5, 0.0f},
        {"NaN drop", 10, 10, 1, NaN, 5, 0.0f},
        {"NaN speed", NaN, 10, 1, 15, 5, 0.0f},
        {"NaN offset", 10, 10, 1, 15, NaN, 0.0f},
    };
    for (const auto kernel : test::Kernels<exports::FallTime>())
        for (const auto& c : cases)
        {
            // Preset to -1, which no case expects, so a kernel that leaves out unwritten fails
            // every case.
            float out = -1.0f;
            kernel(c.speed, c.acceleration, c.factor, c.drop, c.offset, &out);
            EXPECT_TRUE(SameFloat(c.expected, out)) << c.label;
        }
}

// ---- Step within limits --------------------------------------------------------------------------

class StepWithinLimits : public test::ModuleTest
{
};

// Truth bytes 2 and 3: only bit 0 counts.
TEST_F(StepWithinLimits, ClampedOrHeldAtZero)
{
    // 2^100 and 2^-100, chosen so that only the grouping (a b) c overflows.
    const float twoTo100 = FromBits(0x71800000), twoToMinus100 = FromBits(0x0D800000);
    // The cases fit s = (factorA factorB) factorC and v = current + s direction; unclamped, each
    // component below 0 or NaN becomes 0 whatever the limits and the sign of s; clamped, a
    // positive s returns the whole upper if any |v| exceeds its |upper|, a negative s returns the
    // whole lower if any |v| falls short of its |lower|, and an s of 0, -0 or NaN returns current;
    // for example (2, 2, 2) - 1.5 (1, 0, 0) = (0.5, 2, 2), and 0.5 < 1 yields lower.
    const struct
    {
        const char* label;
        Float3 current, direction;
        Truth clampToLimits;
        Float3 lower, upper;
        float factorA, factorB, factorC;
        Float3 expected;
    } cases[] = {
        // clang-format off
        {"unclamped: below 0 gives 0",
            {1, 1, 1}, {-1, 0, 1}, 0, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 2, 1, 1, {0, 1, 3}},
        {"truth 2 is false", {1, 1, 1}, {-1, 0, 1}, 2, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 2, 1, 1, {0, 1, 3}},
        {"unclamped: limits and the sign of s ignored",
            {1, 1, 1}, {-1, 0, 1}, 0, {5, 5, 5}, {5, 5, 5}, -1, 1, 1, {2, 1, 0}},
        {"unclamped: NaN gives 0", {NaN, 1, 1}, {0, 0, 0}, 0, {0, 0, 0}, {9, 9, 9}, 1, 1, 1, {0, 1, 1}},
        {"only x passes upper: the whole upper",
            {4, 4, 4}, {1, 0, 0}, 1, {0, 0, 0}, {5, 5, 5}, 2, 1, 1, {5, 5, 5}},
        {"truth 3 is true", {4, 4, 4}, {1, 0, 0}, 3, {0, 0, 0}, {5, 5, 5}, 2, 1, 1, {5, 5, 5}},
        {"within upper", {1, 1, 1}, {1, 0, 0}, 1, {0, 0, 0}, {5, 5, 5}, 2, 1, 1, {3, 1, 1}},
        {"upper passed by a negative component",
            {-4, 0, 0}, {-1, 0, 0}, 1, {0, 0, 0}, {5, 5, 5}, 2, 1, 1, {5, 5, 5}},
        {"upper copied with its signs",
            {-4, -6, -6}, {-1, 0, 0}, 1, {0, 0, 0}, {5, -5, 5}, 2, 1, 1, {5, -5, 5}},
        {"negative upper compared on magnitudes",
            {1, 1, 1}, {1, 0, 0}, 1, {0, 0, 0}, {-5, -5, -5}, 2, 1, 1, {3, 1, 1}},
        {"lower exceeds a component: the whole lower",
            {2, 2, 2}, {1, 0, 0}, 1, {1, 1, 1}, {9, 9, 9}, -1.5f, 1, 1, {1, 1, 1}},
        {"negative lower compared on magnitudes",
            {2, 2, 2}, {1, 0, 0}, 1, {-1, -1, -1}, {9, 9, 9}, -1.5f, 1, 1, {-1, -1, -1}},
        {"within lower", {2, 2, 2}, {1, 0, 0}, 1, {1, 1, 1}, {9, 9, 9}, -0.5f, 1, 1, {1.5f, 2, 2}},
        {"s = 0 keeps current, negative too",
            {-1, -2, -3}, {1, 1, 1}, 1, {9, 9, 9}, {9, 9, 9}, 0, 1, 1, {-1, -2, -3}},
        {"s = -0 keeps current", {-1, -2, -3}, {1, 1, 1}, 1, {9, 9, 9}, {9, 9, 9}, 1, -0.0f, 1, {-1, -2, -3}},
        {"NaN s keeps current", {-1, -2, -3}, {1, 1, 1}, 1, {9, 9, 9}, {9, 9, 9}, NaN, 1, 1, {-1, -2, -3}},
        {"NaN component never passes a limit",
            {NaN, 0, 0}, {0, 0, 0}, 1, {0, 0, 0}, {5, 5, 5}, 1, 1, 1, {NaN, 0, 0}},
        {"NaN limit is never passed", {4, 4, 4}, {1, 0, 0}, 1, {0, 0, 0}, {NaN, 5, 5}, 2, 1, 1, {6, 4, 4}},
        // (2^100 2^100) 2^-100 overflows; 2^100 (2^100 2^-100) would give s = 2^100.
        {"s = (a b) c",
            {0, 0, 0}, {1, 0, 0}, 0, {0, 0, 0}, {0, 0, 0}, twoTo100, twoTo100, twoToMinus100, {Inf, 0, 0}},
        // clang-format on
    };
    for (const auto kernel : test::Kernels<exports::StepWithinLimits>())
        for (const auto& c : cases)
        {
            Float3 out{};
            kernel(&c.current, &c.direction, c.clampToLimits, &c.lower, &c.upper, c.factorA, c.factorB,
                   c.factorC, &out);
            // In the last case s is inf and direction (1, 0, 0), so y and z become inf times 0, a
            // NaN, which unclamped turns to 0, giving (Inf, 0, 0).
            EXPECT_TRUE(SameFloat3(c.expected, out)) << c.label;
        }
}

// current is copied to out before anything else is read, so an aliased input reads as current.
TEST_F(StepWithinLimits, OutWrittenBeforeTheOtherInputsAreRead)
{
    // Grouping the four inputs lets one case pick, by pointer to member, which one out overlaps.
    struct Records
    {
        Float3 current, direction, lower, upper;
    };
    const struct
    {
        const char* label;
        Records records;
        // Member that out is aliased to in this case.
        Float3 Records::*aliased;
        Truth clampToLimits;
        float s;
        Float3 expected;
    } cases[] = {
        // clang-format off
        {"out is current", {{1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {9, 9, 9}}, &Records::current, 0, 1, {2, 3, 4}},
        // Unaliased: (2, 3, 4).
        {"out is direction",
            {{1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {9, 9, 9}}, &Records::direction, 0, 1, {2, 4, 6}},
        // v = (6, 4, 4) against the upper limit (4, 4, 4); unaliased: (5, 5, 5).
        {"out is upper", {{4, 4, 4}, {1, 0, 0}, {0, 0, 0}, {5, 5, 5}}, &Records::upper, 1, 2, {4, 4, 4}},
        // v = (1.5, 2, 2) against the lower limit (2, 2, 2); unaliased: v.
        {"out is lower", {{2, 2, 2}, {1, 0, 0}, {1, 1, 1}, {9, 9, 9}}, &Records::lower, 1, -0.5f, {2, 2, 2}},
        // clang-format on
    };
    for (const auto kernel : test::Kernels<exports::StepWithinLimits>())
        for (const auto& c : cases)
        {
            // Copied per pass since the kernel writes into r.
            Records r = c.records;
            // factorB and factorC are 1, so s is c.s; with out on direction, direction first
            // becomes (1, 2, 3) and v = (1, 2, 3) + (1, 2, 3) = (2, 4, 6).
            kernel(&r.current, &r.direction, c.clampToLimits, &r.lower, &r.upper, c.s, 1, 1, &(r.*c.aliased));
            EXPECT_TRUE(SameFloat3(c.expected, r.*c.aliased)) << c.label;
        }
}

// ---- Scale by length ratio -----------------------------------------------------------------------

class ScaleByLengthRatio : public test::ModuleTest
{
};

// Base (1, 1, 1) unless a case says otherwise, fallback (9, 8, 7), lower (0.75, 0, 0), upper
// (1.5, 5, 5). The ratio r = |current| / |reference| comes from the x components.
TEST_F(ScaleByLengthRatio, ResponseToTheRatio)
{
    // With base (1, 1, 1), lower's x of 0.75 and upper's x of 1.5 are the only components the
    // clamped cases cross.
    const Float3 unit{1, 1, 1}, fallback{9, 8, 7}, lower{0.75f, 0, 0}, upper{1.5f, 5, 5};
    // The cases fit this: equal lengths, a NaN ratio or an excess inside the dead zone return
    // fallback; otherwise m = sensitivity (excess - deadZone), with excess r - 1 when growing and
    // 1/r - 1 when shrinking, and out is (m + 1) base or (1 / (m + 1)) base; r = 1/2 with
    // sensitivity 2 gives m = 2 and a third of base, and r = 1.5 at dead zone 0.5 returning
    // exactly base shows the dead zone is subtracted.
    const struct
    {
        const char* label;
        Float3 base, reference, current;
        // Clamped, growth is compared against upper and shrinkage against lower, and one crossing
        // component returns that whole limit.
        Truth clampToLimits;
        float sensitivity, deadZone;
        Float3 expected;
    } cases[] = {
        // clang-format off
        {"equal lengths: fallback", unit, {3, 4, 0}, {0, 0, 5}, 0, 1, 0, fallback},
        {"r = 2 doubles", unit, {1, 0, 0}, {2, 0, 0}, 0, 1, 0, {2, 2, 2}},
        {"r = 1/2 halves", unit, {2, 0, 0}, {1, 0, 0}, 0, 1, 0, {0.5f, 0.5f, 0.5f}},
        {"inside the dead zone: fallback", unit, {4, 0, 0}, {5, 0, 0}, 0, 1, 0.5f, fallback},
        {"at the dead zone's edge: base", unit, {2, 0, 0}, {3, 0, 0}, 0, 1, 0.5f, unit},
        {"inside the dead zone, shrinking: fallback", unit, {2, 0, 0}, {1, 0, 0}, 0, 1, 1.5f, fallback},
        {"sensitivity 2, r = 2: three times", {5, 7, 10}, {1, 0, 0}, {2, 0, 0}, 0, 2, 0, {15, 21, 30}},
        // (1 / 3) base; base / 3 would give 0x3FD55555, 0x40155555, 0x40555555.
        {"sensitivity 2, r = 1/2: a third, by the reciprocal",
            {5, 7, 10}, {2, 0, 0}, {1, 0, 0}, 0, 2, 0,
            {FromBits(0x3FD55556), FromBits(0x40155556), FromBits(0x40555556)}},
        {"growth past upper: the whole upper", unit, {1, 0, 0}, {2, 0, 0}, 1, 1, 0, upper},
        {"truth 3 is true", unit, {1, 0, 0}, {2, 0, 0}, 3, 1, 0, upper},
        {"truth 2 is false", unit, {1, 0, 0}, {2, 0, 0}, 2, 1, 0, {2, 2, 2}},
        {"shrinkage below lower: the whole lower", unit, {2, 0, 0}, {1, 0, 0}, 1, 1, 0, lower},
        {"growth within upper", unit, {1, 0, 0}, {1.25f, 0, 0}, 1, 1, 0, {1.25f, 1.25f, 1.25f}},
        {"zero-length reference: unbounded growth", unit, {0, 0, 0}, {1, 0, 0}, 0, 1, 0, {Inf, Inf, Inf}},
        {"zero-length reference, clamped: upper", unit, {0, 0, 0}, {1, 0, 0}, 1, 1, 0, upper},
        {"both zero-length: fallback", unit, {0, 0, 0}, {0, 0, 0}, 1, 1, 0, fallback},
        {"zero-length current: 1 / inf scales to 0", unit, {1, 0, 0}, {0, 0, 0}, 0, 1, 0, {0, 0, 0}},
        {"zero-length current, clamped: lower", unit, {1, 0, 0}, {0, 0, 0}, 1, 1, 0, lower},
        {"NaN length: fallback", unit, {1, 0, 0}, {NaN, 0, 0}, 1, 1, 0, fallback},
        {"NaN sensitivity never passes a limit", unit, {1, 0, 0}, {2, 0, 0}, 1, NaN, 0, {NaN, NaN, NaN}},
        // clang-format on
    };
    for (const auto kernel : test::Kernels<exports::ScaleByLengthRatio>())
        for (const auto& c : cases)
        {
            Float3 out{};
            kernel(&c.base, &fallback, &c.reference, &c.current, c.clampToLimits, c.sensitivity, c.deadZone,
                   &lower, &upper, &out);
            // Zero-length current gives r = 0, so 1/r = inf, m = inf and 1 / inf = 0 scales base
            // to (0, 0, 0); clamped, 0 < 0.75 returns lower instead.
            EXPECT_TRUE(SameFloat3(c.expected, out)) << c.label;
        }
}

// fallback is copied to out before anything else is read, so an aliased input reads as fallback.
TEST_F(ScaleByLengthRatio, OutWrittenBeforeTheOtherInputsAreRead)
{
    // Six inputs grouped so a pointer to member picks the one out overlaps.
    struct Records
    {
        Float3 base, fallback, reference, current, lower, upper;
    };
    const struct
    {
        const char* label;
        Records records;
        Float3 Records::*aliased;
        Truth clampToLimits;
        Float3 expected;
    } cases[] = {
        // clang-format off
        // Unaliased, each case would give (2, 2, 2), or (0.5, 0.5, 0.5) for the last.
        {"out is current: r = 1",
            {{1, 1, 1}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {9, 9, 9}},
            &Records::current, 0, {1, 0, 0}},
        {"out is base",
            {{1, 1, 1}, {3, 3, 3}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {9, 9, 9}}, &Records::base, 0, {6, 6, 6}},
        {"out is reference: r = 1/2",
            {{1, 1, 1}, {4, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {9, 9, 9}},
            &Records::reference, 0, {0.5f, 0.5f, 0.5f}},
        {"out is upper",
            {{1, 1, 1}, {1, 1, 1}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {5, 5, 5}},
            &Records::upper, 1, {1, 1, 1}},
        {"out is lower",
            {{1, 1, 1}, {0.75f, 0.75f, 0.75f}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}, {9, 9, 9}},
            &Records::lower, 1, {0.75f, 0.75f, 0.75f}},
        // clang-format on
    };
    for (const auto kernel : test::Kernels<exports::ScaleByLengthRatio>())
        for (const auto& c : cases)
        {
            Records r = c.records;
            // Sensitivity 1 and dead zone 0 make m + 1 equal r when growing and 1 / (m + 1) equal
            // r when shrinking, so base is scaled by r either way.
            kernel(&r.base, &r.fallback, &r.reference, &r.current, c.clampToLimits, 1, 0, &r.lower, &r.upper,
                   &(r.*c.aliased));
            // With out on upper, upper first becomes fallback (1, 1, 1) and the growth to (2, 2,
            // 2) crosses it, returning (1, 1, 1).
            EXPECT_TRUE(SameFloat3(c.expected, r.*c.aliased)) << c.label;
        }
}

// ---- Transfer axis distance ----------------------------------------------------------------------

class TransferAxisDistance : public test::ModuleTest
{
};

// The cases fit dot = (point - origin) . axis, distance = the length of dot axis, which is how far
// the foot of point on the axis lies from origin, and out = origin + distance u with u = (toward -
// origin)(1 / |toward - origin|); axis (0, 2, 0) and point (3, 4, 0) give dot 8, foot (0, 16, 0),
// distance 16.
TEST_F(TransferAxisDistance, AxisDistanceLaidOffTowardThePoint)
{
    const float tiny = FromBits(0x33800000); // 2^-24
    const struct
    {
        const char* label;
        // toward only sets a direction from origin; its own length drops out through u.
        Float3 origin, axis, point, toward;
        float distance;
        Float3 out;
    } cases[] = {
        // clang-format off
        {"unit axis", {0, 0, 0}, {0, 1, 0}, {3, 4, 0}, {10, 0, 0}, 4, {4, 0, 0}},
        {"axis of length 2: the foot is at 16, not |dot| = 8",
            {0, 0, 0}, {0, 2, 0}, {3, 4, 0}, {0, 0, -2}, 16, {0, 0, -16}},
        {"away from the origin", {1, 1, 1}, {1, 0, 0}, {4, 7, 9}, {1, 5, 1}, 3, {1, 4, 1}},
        {"point behind the origin: a length", {0, 0, 0}, {1, 0, 0}, {-2, 5, 0}, {0, 3, 0}, 2, {0, 2, 0}},
        // dot = (1 + 2^-24) + 2^-24 = 1; summed as 1 + (2^-24 + 2^-24) it would be 1 + 2^-23.
        {"dot summed (x + y) + z", {0, 0, 0}, {1, tiny, tiny}, {1, 1, 1}, {1, 0, 0}, 1, {1, 0, 0}},
        // u = (2, 3, 6) (1 / 7); (2, 3, 6) / 7 would give exactly (2, 3, 6).
        {"unit vector by the reciprocal",
            {0, 0, 0}, {1, 0, 0}, {7, 0, 0}, {2, 3, 6}, 7, {2, FromBits(0x40400001), FromBits(0x40C00001)}},
        {"toward at the origin", {0, 0, 0}, {0, 1, 0}, {3, 4, 0}, {0, 0, 0}, 4, {NaN, NaN, NaN}},
        // clang-format on
    };
    for (const auto kernel : test::Kernels<exports::TransferAxisDistance>())
        for (const auto& c : cases)
        {
            // Preset to -1, which no case expects for a length.
            float distance = -1.0f;
            Float3 out{};
            kernel(&c.origin, &c.axis, &c.point, &c.toward, &distance, &out);
            EXPECT_TRUE(SameFloat(c.distance, distance)) << c.label;
            // With toward at the origin, u = 0 (1 / 0) is NaN in each component while the distance
            // is still 4.
            EXPECT_TRUE(SameFloat3(c.out, out)) << c.label;
        }
}

// distance is written before toward is read: stored into toward.x it turns (-10, 0, 0) into
// (4, 0, 0). Read first, toward would give (-4, 0, 0).
TEST_F(TransferAxisDistance, DistanceWrittenBeforeTowardIsRead)
{
    const Float3 origin{0, 0, 0}, axis{0, 1, 0}, point{3, 4, 0};
    for (const auto kernel : test::Kernels<exports::TransferAxisDistance>())
    {
        Float3 toward{-10, 0, 0};
        Float3 out{};
        // toward is left non-const because the distance output points into its x.
        kernel(&origin, &axis, &point, &toward, &toward.x, &out);
        EXPECT_TRUE(SameFloat3({4, 0, 0}, toward));
        // out = 4 (4, 0, 0) / 4 = (4, 0, 0), with origin at 0.
        EXPECT_TRUE(SameFloat3({4, 0, 0}, out));
    }
}

// ---- Falloff ---------------------------------------------------------------------------------------

class Falloff : public test::ModuleTest
{
};

// The cases fit x = value / range, NaN taken as 1 and clamped to [0, 1], weight = the larger of
// lower and upper (1 - x) with a NaN bound dropping out, and out = scale weight; value 9, range
// 10, lower 0.25 gives about 0.1 against 0.25, so out is 0.5, and with lower above upper every
// value gives 2 x 0.5 = 1.
TEST_F(Falloff, FallsLinearlyBetweenBounds)
{
    const struct
    {
        const char* label;
        float scale, value, range, lower, upper, expected;
    } cases[] = {
        {"at 0: upper", 2, 0, 10, 0, 1, 2.0f},
        {"half way", 2, 5, 10, 0, 1, 1.0f},
        {"at the range: 0", 2, 10, 10, 0, 1, 0.0f},
        {"beyond the range: 0", 2, 25, 10, 0, 1, 0.0f},
        {"negative value: upper", 2, -3, 10, 0, 1, 2.0f},
        {"lower raises the tail", 2, 9, 10, 0.25f, 1, 0.5f},
        // 5 (1 - 0.9) = 5 x 0x3DCCCCD0; 5 - 5 x 0.9 would give exactly 0.5, so 1.0 here.
        {"upper times (1 - x)", 2, 9, 10, 0, 5, FromBits(0x3F800002)},
        {"lower above upper, at 0", 2, 0, 10, 0.5f, 0.25f, 1.0f},
        {"lower above upper, half way", 2, 5, 10, 0.5f, 0.25f, 1.0f},
        {"lower above upper, beyond", 2, 25, 10, 0.5f, 0.25f, 1.0f},
        {"lower above upper, NaN value", 2, NaN, 10, 0.5f, 0.25f, 1.0f},
        {"range 0, positive value: +inf falls to 0", 2, 1, 0, 0, 1, 0.0f},
        {"range 0, negative value: -inf gives upper", 2, -1, 0, 0, 1, 2.0f},
        {"range 0, value 0: NaN saturates to 1", 2, 0, 0, 0, 1, 0.0f},
        {"NaN value saturates to 1", 2, NaN, 10, 0.25f, 1, 0.5f},
        {"NaN lower is ignored", 2, 5, 10, NaN, 1, 1.0f},
        {"NaN upper: lower", 2, 5, 10, 0.25f, NaN, 0.5f},
        {"NaN scale", NaN, 5, 10, 0, 1, NaN},
    };
    for (const auto kernel : test::Kernels<exports::Falloff>())
        for (const auto& c : cases)
        {
            float out = -1.0f;
            kernel(c.scale, c.value, c.range, c.lower, c.upper, &out);
            EXPECT_TRUE(SameFloat(c.expected, out)) << c.label;
        }
}

// Same weighting with x = |B - A|^2 / rangeSquared, so it falls with the square: 3 of a range of 6
// gives x = 9/36 = 0.25 and weight 0.75; a negative rangeSquared makes x negative, clamped to 0,
// so upper.
TEST_F(Falloff, SquaredDistanceFallsWithTheSquare)
{
    const struct
    {
        const char* label;
        Float3 pointA, pointB;
        float rangeSquared, scale, lower, upper, expected;
    } cases[] = {
        {"9 / 36 of the way down: 0.75, not 0.5", {0, 0, 0}, {3, 0, 0}, 36, 1, 0, 1, 0.75f},
        {"scaled, away from the origin", {1, 1, 1}, {1, 4, 1}, 36, 2, 0, 1, 1.5f},
        {"beyond the range: lower", {0, 0, 0}, {0, 7, 0}, 36, 2, 0.25f, 1, 0.5f},
        {"lower above upper", {0, 0, 0}, {3, 0, 0}, 36, 2, 0.5f, 0.25f, 1.0f},
        {"rangeSquared 0: +inf falls to lower", {0, 0, 0}, {3, 0, 0}, 0, 2, 0.25f, 1, 0.5f},
        {"rangeSquared 0, coincident: NaN saturates to 1", {1, 2, 3}, {1, 2, 3}, 0, 2, 0, 1, 0.0f},
        {"negative rangeSquared: upper", {0, 0, 0}, {3, 0, 0}, -36, 2, 0, 1, 2.0f},
        {"NaN point: lower", {NaN, 0, 0}, {3, 0, 0}, 36, 2, 0.25f, 1, 0.5f},
    };
    for (const auto kernel : test::Kernels<exports::SquaredDistanceFalloff>())
        for (const auto& c : cases)
        {
            float out = -1.0f;
            kernel(&c.pointA, &c.pointB, c.rangeSquared, c.scale, c.lower, c.upper, &out);
            EXPECT_TRUE(SameFloat(c.expected, out)) << c.label;
        }
}

// ---- Shorten along a direction ---------------------------------------------------------------------

class ShortenAlongDirection : public test::ModuleTest
{
};

// Three outputs of one call, compared together so a failure reports all of them.
struct Shortened
{
    float margin, step;
    Float3 out;
};

::testing::AssertionResult SameShortened(const Shortened& expected, float margin, float step,
                                         const Float3& out)
{
    // All three must match before the result counts as a success.
    if (SameFloat(expected.margin, margin) && SameFloat(expected.step, step) && SameFloat3(expected.out, out))
        return ::testing::AssertionSuccess();
    // On failure each comparison is repeated for its message, so the report shows which of margin,
    // step or out differs.
    return ::testing::AssertionFailure()
           << "margin " << SameFloat(expected.margin, margin).message() << "; step "
           << SameFloat(expected.step, step).message() << "; out " << SameFloat3(expected.out, out).message();
}

// Direction (1, -2, 0.5) unless a case says otherwise.
TEST_F(ShortenAlongDirection, MarginBetweenAnEighthAndTheCap)
{
    // Every case after the first uses this direction, so out shows the factor length - step times
    // 1, -2 and 0.5.
    const Float3 slanted{1, -2, 0.5f};
    // The cases fit margin = max(0.125, min(cap, length)) with a NaN operand dropping out, step =
    // progress (length + margin) and out = (length - step) direction; length 0.0625, cap 1 gives
    // margin 0.125, step 0.5 x 0.1875 = 0.09375 and out = -0.03125 (1, -2, 0.5).
    const struct
    {
        const char* label;
        float progress, length, marginCap;
        Float3 direction;
        Shortened expected;
    } cases[] = {
        // clang-format off
        {"half way, margin 1", 0.5f, 4, 1, {0, 0, 1}, {1, 2.5f, {0, 0, 1.5f}}},
        {"cap 0: margin 0.125", 0.5f, 4, 0, slanted, {0.125f, 2.0625f, {1.9375f, -3.875f, 0.96875f}}},
        {"cap 0.125: margin 0.125",
            0.5f, 4, 0.125f, slanted, {0.125f, 2.0625f, {1.9375f, -3.875f, 0.96875f}}},
        {"length below 0.125: margin 0.125",
            0.5f, 0.0625f, 1, slanted, {0.125f, 0.09375f, {-0.03125f, 0.0625f, -0.015625f}}},
        {"progress 0: length along direction", 0, 4, 1, slanted, {1, 0, {4, -8, 2}}},
        {"progress 1: the margin past zero", 1, 4, 1, slanted, {1, 5, {-1, 2, -0.5f}}},
        {"negative length", 0.5f, -1, 1, slanted, {0.125f, -0.4375f, {-0.5625f, 1.125f, -0.28125f}}},
        {"NaN length", 0.5f, NaN, 1, slanted, {1, NaN, {NaN, NaN, NaN}}},
        {"NaN cap: margin from length", 0.5f, 4, NaN, slanted, {4, 4, {0, -0.0f, 0}}},
        // clang-format on
    };
    for (const auto kernel : test::Kernels<exports::ShortenAlongDirection>())
        for (const auto& c : cases)
        {
            float margin = -1.0f, step = -1.0f;
            Float3 out{};
            // Outputs are passed step before margin, the reverse of the Shortened field order.
            kernel(c.progress, c.length, c.marginCap, &c.direction, &out, &step, &margin);
            EXPECT_TRUE(SameShortened(c.expected, margin, step, out)) << c.label;
        }
}

// The cases fit margin = max(0.125, min(cap, length, cap - length)) and step = progress (travel +
// margin), with out still (length - step) direction; length 2, travel 6, cap 3 gives margin 1,
// step 0.5 x 7 = 3.5 and out = -1.5 direction, and a NaN length still gives margin 3 and step 2.
TEST_F(ShortenAlongDirection, BoundedMarginAlsoWithinWhatTheCapLeaves)
{
    const Float3 slanted{1, -2, 0.5f};
    const struct
    {
        const char* label;
        float progress, length, travel, marginCap;
        Shortened expected;
    } cases[] = {
        {"length 2, cap 3: what is left, 1", 0.5f, 2, 6, 3, {1, 3.5f, {-1.5f, 3, -0.75f}}},
        {"length 10, cap 3: nothing left, 0.125", 0.5f, 10, 1.875f, 3, {0.125f, 1, {9, -18, 4.5f}}},
        {"length 1, cap 3: bound not reached, 1", 0.5f, 1, 3, 3, {1, 2, {-1, 2, -0.5f}}},
        {"what is left below 0.125: 0.125", 0, 2, 1, 2.0625f, {0.125f, 0, {2, -4, 1}}},
        {"NaN cap: margin from length", 0.5f, 4, 2, NaN, {4, 3, {1, -2, 0.5f}}},
        {"NaN length: margin from the cap, finite step", 0.5f, NaN, 1, 3, {3, 2, {NaN, NaN, NaN}}},
    };
    for (const auto kernel : test::Kernels<exports::ShortenAlongDirectionBounded>())
        for (const auto& c : cases)
        {
            float margin = -1.0f, step = -1.0f;
            Float3 out{};
            // travel sits between length and cap in the argument list.
            kernel(c.progress, c.length, c.travel, c.marginCap, &slanted, &out, &step, &margin);
            EXPECT_TRUE(SameShortened(c.expected, margin, step, out)) << c.label;
        }
}

// marginOut, then stepOut, then out, with direction read last. Both kernels are called so that
// they give margin 1, step 2.5 and out = 1.5 direction.
TEST_F(ShortenAlongDirection, WritesMarginThenStepThenOutAndReadsDirectionLast)
{
    using Call = std::function<void(const Float3*, Float3*, float*, float*)>;
    // Pairs each kernel's name with a call that fixes the scalar arguments, so one set of aliasing
    // checks covers both exports.
    std::vector<std::pair<const char*, Call>> calls;
    // 0.5, 4, 1 give margin 1, step 0.5 x 5 = 2.5 and out 1.5 direction.
    for (const auto kernel : test::Kernels<exports::ShortenAlongDirection>())
        calls.emplace_back(exports::Traits<exports::ShortenAlongDirection>::name,
                           [kernel](const Float3* d, Float3* out, float* step, float* margin)
                           { kernel(0.5f, 4, 1, d, out, step, margin); });
    // Length 4, travel 4, cap 5 make cap - length = 1 the margin and step 0.5 (4 + 1) = 2.5, the
    // same as the first kernel.
    for (const auto kernel : test::Kernels<exports::ShortenAlongDirectionBounded>())
        calls.emplace_back(exports::Traits<exports::ShortenAlongDirectionBounded>::name,
                           [kernel](const Float3* d, Float3* out, float* step, float* margin)
                           { kernel(0.5f, 4, 4, 5, d, out, step, margin); });
    for (const auto& [name, call] : calls)
    {
        // margin and step land in direction.x and direction.y before direction is read.
        Float3 direction{0, 0, 1}, out{};
        // margin 1 lands in x and step 2.5 in y, so direction reads (1, 2.5, 1) and out = 1.5 of
        // it, (1.5, 3.75, 1.5).
        call(&direction, &out, &direction.y, &direction.x);
        EXPECT_TRUE(SameFloat3({1.5f, 3.75f, 1.5f}, out)) << name << ": direction read last";

        // One float for both: the step, written second, stays.
        direction = {0, 0, 1};
        float shared = -1.0f;
        call(&direction, &out, &shared, &shared);
        EXPECT_TRUE(SameFloat(2.5f, shared)) << name << ": step after margin";

        // margin and step stored into out are overwritten by out, written last.
        call(&direction, &out, &out.y, &out.x);
        // direction is still (0, 0, 1) here, since the previous call wrote only shared; out = 1.5
        // (0, 0, 1) replaces the 1 and 2.5 first put in its x and y.
        EXPECT_TRUE(SameFloat3({0, 0, 1.5f}, out)) << name << ": out written last";
    }
}

// ---- NaN payloads ------------------------------------------------------------------------------------

// Two different NaNs meeting in a sum or product: the result carries the NaN of the operand
// written first, on both artifacts (the compiler alone would pick by register allocation).
class MotionNaNs : public test::ModuleTest
{
};

TEST_F(MotionNaNs, NaNOfTheOperandWrittenFirst)
{
    // Quiet NaNs differing only in payload, so the bits of a result show which operand its NaN
    // came from.
    const float a = FromBits(0x7FC0000A), b = FromBits(0x7FC0000B), c = FromBits(0x7FC0000C);

    // (position + t velocity) + (t (t 0.5)) acceleration, t = 1.
    for (const auto kernel : test::Kernels<exports::PositionUnderAcceleration>())
    {
        const Float3 position{a, 0, 0}, velocity{b, b, 0}, acceleration{c, c, c};
        Float3 out{};
        kernel(&position, &velocity, &acceleration, 1, &out);
        // x is a + b then + c, keeping a; y is 0 + b then + c, keeping b; z is 0 + 0 + c, giving
        // c.
        EXPECT_TRUE(test::SameBits3({a, b, c}, out));
    }

    // s direction + current, s = 1, clamped (a NaN passes no limit).
    for (const auto kernel : test::Kernels<exports::StepWithinLimits>())
    {
        const Float3 current{b, 0, 0}, direction{a, 0, 0}, limit{9, 9, 9};
        Float3 out{};
        // x is 1 a + b, keeping a; 9 as both limits is never crossed by a NaN.
        kernel(&current, &direction, 1, &limit, &limit, 1, 1, 1, &out);
        EXPECT_TRUE(test::SameBits3({a, 0, 0}, out));
    }

    // r = 2 with a NaN sensitivity: m = a, then (m + 1) base.
    for (const auto kernel : test::Kernels<exports::ScaleByLengthRatio>())
    {
        const Float3 base{b, b, b}, fallback{0, 0, 0}, reference{1, 0, 0}, current{2, 0, 0}, limit{9, 9, 9};
        Float3 out{};
        kernel(&base, &fallback, &reference, &current, 0, a, 0, &limit, &limit, &out);
        // r = 2 / 1 and sensitivity a make m = a, so (a + 1) b keeps a in every component.
        EXPECT_TRUE(test::SameBits3({a, a, a}, out));
    }

    // The distance is a (from point); the unit vector toward b is b in every component, and
    // u distance keeps u's NaN.
    for (const auto kernel : test::Kernels<exports::TransferAxisDistance>())
    {
        const Float3 origin{0, 0, 0}, axis{1, 1, 0}, point{a, 4, 0}, toward{b, 0, 0};
        float distance = 0;
        Float3 out{};
        kernel(&origin, &axis, &point, &toward, &distance, &out);
        // dot = a + 4 + 0 keeps a; |toward| is b, so each component of u is a product with b, and
        // u distance keeps b.
        EXPECT_EQ(Bits(a), Bits(distance));
        EXPECT_TRUE(test::SameBits3({b, b, b}, out));
    }

    // With both bounds NaN the weight is lower's NaN; scale w gives scale's NaN first.
    for (const auto kernel : test::Kernels<exports::Falloff>())
    {
        float out = 0;
        kernel(a, 5, 10, b, c, &out);
        // The two NaN bounds give weight b; scale a times it keeps a, while scale 2 lets b
        // through.
        EXPECT_EQ(Bits(a), Bits(out));
        kernel(2, 5, 10, b, c, &out);
        EXPECT_EQ(Bits(b), Bits(out));
    }

    // step = progress (length + margin) = b; out = (length - step) direction = a.
    for (const auto kernel : test::Kernels<exports::ShortenAlongDirection>())
    {
        const Float3 direction{c, c, c};
        Float3 out{};
        float step = 0, margin = 0;
        kernel(b, a, 1, &direction, &out, &step, &margin);
        EXPECT_EQ(Bits(b), Bits(step));
        // step = b (a + margin) keeps b, and out = (a - b) c keeps a in each component.
        EXPECT_TRUE(test::SameBits3({a, a, a}, out));
    }
}

} // namespace
