// Easing kernels, called through their exports.
//
// Expected bits were worked out by hand from the formulas, one single-precision rounding per
// operation; where a case exists to pin an order of operations, its comment names the bits
// the other order gives.

#include "tests/test_support.h"

#include <limits>
#include <string>

namespace
{

using kinema::Float3;
using test::Bits;
using test::FromBits;
using test::SameFloat;
using test::SameFloat3;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

class BounceEasing : public test::ModuleTest
{
};

// The curves themselves: from 0 to 1 with scale 1 returns B(t). The Float3 forms run from
// (0, 1, 0) to (1, 1, -1), which gives (B, 1, -B) and shows each component keeps its own
// endpoints.
TEST_F(BounceEasing, WeightsAcrossTheArcs)
{
    const struct
    {
        const char* label;
        float e;
        float fourArcs, twoBounces;
    } cases[] = {
        // clang-format off
        {"start", 0.0f, 0.0f, 0.0f},
        // Arc 2 here would give 0x3F800001.
        {"largest float below 4/11 takes arc 1",
            FromBits(0x3EBA2E8B), FromBits(0x3F7FFFFE), FromBits(0x3F7FFFFE)},
        {"next float above 4/11 takes arc 2 (arc 1: 0x3F800002)",
            FromBits(0x3EBA2E8D), FromBits(0x3F7FFFFF), FromBits(0x3F7FFFFF)},
        {"middle of arc 2 (6/11) dips to 0.75", FromBits(0x3F0BA2E9), 0.75f, 0.75f},
        {"0.5 on arc 2", 0.5f, 0.765625f, 0.765625f},
        // Arc 3 here would give 0x3F800000.
        {"largest float below 8/11 takes arc 2",
            FromBits(0x3F3A2E8B), FromBits(0x3F7FFFFE), FromBits(0x3F7FFFFE)},
        // Arc 2 here would give 0x3F800000.
        {"8/11 rounded up takes arc 3", FromBits(0x3F3A2E8C), FromBits(0x3F7FFFFF), FromBits(0x3F7FFFFF)},
        {"middle of arc 3 (9/11) dips to 0.9375", FromBits(0x3F51745D), 0.9375f, 0.9375f},
        {"0.9: the curves still agree", FromBits(0x3F666666), FromBits(0x3F7CF5C2), FromBits(0x3F7CF5C2)},
        // Arc 4 here would give 0x3F800000; so would a single-precision test against 0.9090909f
        // (which rounds to this very float).
        {"largest float below 10/11 takes arc 3",
            FromBits(0x3F68BA2E), FromBits(0x3F7FFFFF), FromBits(0x3F7FFFFF)},
        {"smallest float above 10/11 takes arc 4", FromBits(0x3F68BA2F), 1.0f, 1.0f},
        {"next float above 10/11: arc 4 falls, arc 3 rises",
            FromBits(0x3F68BA30), FromBits(0x3F7FFFFF), FromBits(0x3F800001)},
        {"middle of arc 4 (21/22) dips to 0.984375", FromBits(0x3F745D17), 0.984375f, 1.078125f},
        {"end", 1.0f, 1.0f, 1.1875f},
        // clang-format on
    };
    const Float3 from{0, 1, 0}, to{1, 1, -1};
    const struct
    {
        bool twoBounces;
        test::NamedKernel<exports::Body<exports::EaseOutBounceLerp>> scalar;
        test::NamedKernel<exports::Body<exports::EaseOutBounceLerp3>> vector;
    } curves[] = {
        {false, test::Named<exports::EaseOutBounceLerp>(), test::Named<exports::EaseOutBounceLerp3>()},
        {true, test::Named<exports::EaseOutTwoBounceLerp>(), test::Named<exports::EaseOutTwoBounceLerp3>()},
    };
    for (const auto& curve : curves)
    {
        for (const auto& c : cases)
        {
            const float weight = curve.twoBounces ? c.twoBounces : c.fourArcs;
            EXPECT_TRUE(SameFloat(weight, curve.scalar.kernel(0.0f, 1.0f, c.e, 1.0f)))
                << curve.scalar.name << ": " << c.label;
            Float3 out{};
            curve.vector.kernel(&from, &to, c.e, &out, 1.0f);
            EXPECT_TRUE(SameFloat3({weight, 1.0f, 0.0f - weight}, out))
                << curve.vector.name << ": " << c.label;
        }
    }
}

// The progress p = t scale held to [0, 1], and the interpolation from + (to - from) B.
TEST_F(BounceEasing, ProgressAndInterpolation)
{
    const struct
    {
        const char* label;
        float from, to, t, scale;
        float fourArcs, twoBounces;
    } cases[] = {
        // clang-format off
        {"negative scale with positive t gives from", 2.0f, 6.0f, 0.5f, -1.0f, 2.0f, 2.0f},
        {"negative infinite t gives from", 2.0f, 6.0f, -Inf, 1.0f, 2.0f, 2.0f},
        {"t scale above 1 holds at the end", 2.0f, 6.0f, 3.0f, 0.5f, 6.0f, 6.75f},
        {"infinite t holds at the end", 2.0f, 6.0f, Inf, 1.0f, 6.0f, 6.75f},
        {"scale applies to t", 0.0f, 1.0f, 0.25f, 2.0f, 0.765625f, 0.765625f},
        // B = 0.765625. from (1 - B) + to B, or from + (to B - from B), give 0x3EF73334.
        {"difference, then product, then sum",
            0.1f, 0.6f, 0.5f, 1.0f, FromBits(0x3EF73333), FromBits(0x3EF73333)},
        {"NaN t", 2.0f, 6.0f, NaN, 1.0f, NaN, NaN},
        {"NaN scale", 2.0f, 6.0f, 0.5f, NaN, NaN, NaN},
        {"infinite t times zero scale", 2.0f, 6.0f, Inf, 0.0f, NaN, NaN},
        // clang-format on
    };
    for (const auto& c : cases)
    {
        for (const auto kernel : test::Kernels<exports::EaseOutBounceLerp>())
            EXPECT_TRUE(SameFloat(c.fourArcs, kernel(c.from, c.to, c.t, c.scale))) << c.label;
        for (const auto kernel : test::Kernels<exports::EaseOutTwoBounceLerp>())
            EXPECT_TRUE(SameFloat(c.twoBounces, kernel(c.from, c.to, c.t, c.scale))) << c.label;
        const Float3 from{c.from, c.from, c.from}, to{c.to, c.to, c.to};
        for (const auto kernel : test::Kernels<exports::EaseOutBounceLerp3>())
        {
            Float3 out{};
            kernel(&from, &to, c.t, &out, c.scale);
            EXPECT_TRUE(SameFloat3({c.fourArcs, c.fourArcs, c.fourArcs}, out)) << c.label;
        }
        for (const auto kernel : test::Kernels<exports::EaseOutTwoBounceLerp3>())
        {
            Float3 out{};
            kernel(&from, &to, c.t, &out, c.scale);
            EXPECT_TRUE(SameFloat3({c.twoBounces, c.twoBounces, c.twoBounces}, out)) << c.label;
        }
    }
}

class QuadraticBiasLerp3 : public test::ModuleTest
{
};

// From (0.1, 10, 0) to (0.6, 10, -4): out = (0.1 + 0.5 s, 10, -4 s).
TEST_F(QuadraticBiasLerp3, WeightAlongTheParabola)
{
    const struct
    {
        const char* label;
        float t, bias;
        Float3 expected;
    } cases[] = {
        // s = 0.25; 0.1 + 0.25 x 0.5 (0.1 0.75 + 0.6 0.25 would give 0x3E666667).
        {"bias 0 is linear", 0.25f, 0.0f, {FromBits(0x3E666666), 10.0f, -1.0f}},
        {"bias 0.5 at t 2 comes back to 0", 2.0f, 0.5f, {0.1f, 10.0f, 0.0f}},
        {"bias 0.5 gives t (2 - t)", 0.5f, 0.5f, {FromBits(0x3EF33333), 10.0f, -3.0f}},
        {"bias -0.5 gives t^2", 0.5f, -0.5f, {FromBits(0x3E666666), 10.0f, -1.0f}},
        {"t below 0 extrapolates: s = -3", -1.0f, 0.5f, {FromBits(0xBFB33333), 10.0f, 12.0f}},
        {"infinite t", Inf, 0.0f, {NaN, NaN, NaN}},
        {"NaN bias", 0.5f, NaN, {NaN, NaN, NaN}},
    };
    const Float3 from{0.1f, 10.0f, 0.0f}, to{0.6f, 10.0f, -4.0f};
    for (const auto kernel : test::Kernels<exports::QuadraticBiasLerp3>())
        for (const auto& c : cases)
        {
            Float3 out{};
            kernel(&from, &to, c.t, &out, c.bias);
            EXPECT_TRUE(SameFloat3(c.expected, out)) << c.label;
        }
}

// de Casteljau's construction rounds differently from the expanded 2 t u k + t^2 (0x3EAF1AA1
// for t = 0.3, bias = 0.1, where it gives s = 0x3EAF1AA0).
TEST_F(QuadraticBiasLerp3, EvaluatesByDeCasteljau)
{
    const Float3 from{0, 0, 0}, to{1, 1, -4};
    for (const auto kernel : test::Kernels<exports::QuadraticBiasLerp3>())
    {
        Float3 out{};
        kernel(&from, &to, 0.3f, &out, 0.1f);
        EXPECT_TRUE(SameFloat3({FromBits(0x3EAF1AA0), FromBits(0x3EAF1AA0), FromBits(0xBFAF1AA0)}, out));
    }
}

class StagedEase : public test::ModuleTest
{
};

TEST_F(StagedEase, StagesOfTheLevel)
{
    const float oneStage = FromBits(0x3C360B61);    // 1/90
    const float twoStages = FromBits(0x3CB60B61);   // 2/90, exactly twice 1/90
    const float threeStages = FromBits(0x3D088889); // 3/90; divided by 1/90 it gives exactly 3
    const struct
    {
        const char* label;
        float x, level, expected;
    } cases[] = {
        {"level 0 below x = 1", 0.5f, 0.0f, 0.0f},
        {"level 0 just below x = 1", FromBits(0x3F7FFFFF), 0.0f, 0.0f},
        {"level 0 jumps to 1 at x = 1", 1.0f, 0.0f, 1.0f},
        {"negative level", 0.5f, -1.0f, 0.0f},
        {"level 1/90 is exactly x", 0.3f, oneStage, 0.3f},
        {"level 1/90 is exactly x, again", FromBits(0x3F7FFFFF), oneStage, FromBits(0x3F7FFFFF)},
        {"level 2/90 adds the bump", 0.5f, twoStages, 0.75f},
        {"level 3/90 adds its square", 0.5f, threeStages, 0.8125f},
        {"level 0.05, all stages full", 0.5f, 0.05f, 0.8125f},
        {"NaN level counts as full", 0.5f, NaN, 0.8125f},
        // Half way through the first stage: x L with L = 0.0153 (0x3C7AACD9). Level x 90, or
        // level x (1 / (1/90)), gives L = 0x3C7AACDA.
        {"level divided by 1/90, not multiplied by 90", 0.5f, FromBits(0x39324207), FromBits(0x3BFAACD9)},
        // (m m) + (x + m); (m m + x) + m gives 0x3F0DD980.
        {"stage sums in the written order", 0.3f, 0.05f, FromBits(0x3F0DD97F)},
        // m = x - x x; x (1 - x), or the other order of the sum, gives 0x3F7A7CA5.
        {"bump formed as x - x x", 0.77f, NaN, FromBits(0x3F7A7CA4)},
        {"x = 0", 0.0f, 0.05f, 0.0f},
        {"x = -0", -0.0f, 0.05f, 0.0f},
        {"x below 0", -0.5f, 0.05f, 0.0f},
        {"x above 1", 7.0f, 0.0f, 1.0f},
        {"x = +inf", Inf, NaN, 1.0f},
        {"NaN x", NaN, 0.05f, NaN},
    };
    for (const auto kernel : test::Kernels<exports::StagedEase>())
        for (const auto& c : cases)
            EXPECT_TRUE(SameFloat(c.expected, kernel(c.x, c.level))) << c.label;
}

class StagedApproach3 : public test::ModuleTest
{
};

TEST_F(StagedApproach3, MovesByTheStagedWeightOfTheDistance)
{
    const Float3 tiny{FromBits(0x30800000), 0, 0}; // 2^-30
    const struct
    {
        const char* label;
        Float3 from, to;
        float level, range;
        Float3 expected;
    } cases[] = {
        // clang-format off
        {"half the range, all stages: weight 0.8125",
            {1, 1, 1}, {4, 5, 1}, 0.05f, 10.0f, {3.4375f, 4.25f, 1.0f}},
        {"half the range, first stage: weight 0.5",
            {1, 1, 1}, {4, 5, 1}, FromBits(0x3C360B61), 10.0f, {2.5f, 3, 1}},
        {"NaN level counts as full", {1, 1, 1}, {4, 5, 1}, NaN, 10.0f, {3.4375f, 4.25f, 1.0f}},
        {"coincident points stay", {1, 2, 3}, {1, 2, 3}, 0.05f, 1.0f, {1, 2, 3}},
        // 2^-30 - 1 rounds to -1, so from + (to - from) = 0, not to.
        {"beyond the range: from + (to - from)", {1, 0, 0}, tiny, 0.05f, 0.5f, {0, 0, 0}},
        {"range 0 gives to exactly", {1, 0, 0}, tiny, 0.05f, 0.0f, tiny},
        {"negative range gives to", {1, 0, 0}, tiny, 0.05f, -1.0f, tiny},
        {"NaN range gives to", {1, 0, 0}, tiny, 0.05f, NaN, tiny},
        {"NaN component", {NaN, 0, 0}, {1, 1, 1}, 0.05f, 10.0f, {NaN, NaN, NaN}},
        // clang-format on
    };
    for (const auto kernel : test::Kernels<exports::StagedApproach3>())
        for (const auto& c : cases)
        {
            Float3 out{};
            kernel(&c.from, &c.to, c.level, c.range, &out);
            EXPECT_TRUE(SameFloat3(c.expected, out)) << c.label;
        }
}

class EasingAliasing : public test::ModuleTest
{
};

// Every Float3 easing kernel reads from and to before it writes out, so out may be either.
TEST_F(EasingAliasing, OutMayBeFromOrTo)
{
    const Float3 from{2, 4, 6}, to{6, 4, 2};
    const struct
    {
        test::NamedKernel<exports::Body<exports::EaseOutBounceLerp3>> export_;
        float t, shape;
        Float3 expected;
    } cases[] = {
        {test::Named<exports::EaseOutBounceLerp3>(), 1.0f, 1.0f, {6, 4, 2}},
        {test::Named<exports::EaseOutTwoBounceLerp3>(), 1.0f, 1.0f, {6.75f, 4, 1.25f}},
        {test::Named<exports::QuadraticBiasLerp3>(), 0.25f, 0.0f, {3, 4, 5}},
    };
    for (const auto& c : cases)
    {
        const auto& [name, kernel] = c.export_;
        Float3 a = from, b = to;
        kernel(&a, &b, c.t, &a, c.shape);
        EXPECT_TRUE(SameFloat3(c.expected, a)) << name << " into from";
        a = from;
        kernel(&a, &b, c.t, &b, c.shape);
        EXPECT_TRUE(SameFloat3(c.expected, b)) << name << " into to";
    }
    // d = (3, 4, 0) over range 10 with all stages: weight 0.8125.
    const Float3 near{1, 1, 1}, far{4, 5, 1}, expected{3.4375f, 4.25f, 1.0f};
    for (const auto kernel : test::Kernels<exports::StagedApproach3>())
    {
        Float3 a = near, b = far;
        kernel(&a, &b, 0.05f, 10.0f, &a);
        EXPECT_TRUE(SameFloat3(expected, a))
            << exports::Traits<exports::StagedApproach3>::name << " into from";
        a = near;
        kernel(&a, &b, 0.05f, 10.0f, &b);
        EXPECT_TRUE(SameFloat3(expected, b)) << exports::Traits<exports::StagedApproach3>::name << " into to";
    }
}

// Two different NaNs meeting in a sum or product: the result carries the NaN of the operand
// written first, on both artifacts (the compiler alone would pick by register allocation).
class EasingNaNs : public test::ModuleTest
{
};

TEST_F(EasingNaNs, NaNOfTheOperandWrittenFirst)
{
    const float a = FromBits(0x7FC0000A), b = FromBits(0x7FC0000B), c = FromBits(0x7FC0000C);
    const Float3 zero{0, 0, 0};

    // t scale gives t's NaN; (to - from) B gives the difference's NaN, not B's (t's).
    for (const auto kernel : test::Kernels<exports::EaseOutBounceLerp>())
        EXPECT_EQ(Bits(a), Bits(kernel(0, 1, a, b)));
    for (const auto& [name, kernel] :
         {test::Named<exports::EaseOutBounceLerp3>(), test::Named<exports::EaseOutTwoBounceLerp3>()})
    {
        const Float3 to{a, a, a};
        Float3 out{};
        kernel(&zero, &to, b, &out, 1);
        EXPECT_TRUE(test::SameBits3({a, a, a}, out)) << name;
    }

    // Everything in s comes from t; s (to - from) then gives s's NaN.
    for (const auto kernel : test::Kernels<exports::QuadraticBiasLerp3>())
    {
        const Float3 to{c, c, c};
        Float3 out{};
        kernel(&zero, &to, a, &out, b);
        EXPECT_TRUE(test::SameBits3({a, a, a}, out));
    }

    // d = (a, b, 0); |d|^2 = (a + b) + 0 = a, and so the weight is a. from + d weight:
    // x: a + a a, y: 0 + b a = b, z: 0 + 0 a = a.
    for (const auto kernel : test::Kernels<exports::StagedApproach3>())
    {
        const Float3 from{a, 0, 0}, to{0, b, 0};
        Float3 out{};
        kernel(&from, &to, 0.05f, 1, &out);
        EXPECT_TRUE(test::SameBits3({a, b, a}, out));
    }
}

} // namespace
