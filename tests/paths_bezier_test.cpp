// Bezier points, degree elevation, the bias interpolation and the chord-sum length, through
// their exports.

#include "tests/paths_test_support.h"

#include <cstdint>

namespace
{

using namespace pathtest;
using test::Bits;
using test::FromBits;
using test::SameFloat;
using test::SameFloat3;

class CubicBezierPoint : public test::ModuleTest
{
};
class QuadraticBezierPoint : public test::ModuleTest
{
};
class QuadraticToCubicControls : public test::ModuleTest
{
};
class QuadraticBiasLerp : public test::ModuleTest
{
};
class CubicBezierLength : public test::ModuleTest
{
};

// With t = 2 and t = -1 the weights are small integers (t = 2: -1, 6, -12, 8; t = -1: 8,
// -12, 6, -1), so the extrapolated points are exact.
TEST_F(CubicBezierPoint, EndsAreExactAndTIsNotClamped)
{
    const Float3 awkward[4] = {{0.1f, -3.7f, 1e30f}, {5, -6, 7}, {-8, 9, 1e-30f}, {2.5f, 1e-3f, -4}};
    const Float3 simple[4] = {{0, 0, 1}, {1, 1, 0}, {2, 0, 0}, {3, 0, 1}};
    const Float3 infiniteEnd[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {Inf, 0, 0}};
    const struct
    {
        const char* label;
        const Float3* p;
        float t;
        Float3 expected;
    } cases[] = {
        {"t = 0 gives p0", awkward, 0.0f, awkward[0]},
        {"t = 1 gives p3", awkward, 1.0f, awkward[3]},
        {"t = 2 extrapolates", simple, 2.0f, {6, 6, 7}},
        {"t = -1 extrapolates", simple, -1.0f, {-3, -12, 7}},
        {"zero weight times inf is NaN", infiniteEnd, 0.0f, {NaN, 2, 3}},
    };
    for (const auto kernel : test::Kernels<exports::CubicBezierPoint>())
        for (const auto& c : cases)
        {
            Float3 out{};
            kernel(&c.p[0], &c.p[1], &c.p[2], &c.p[3], c.t, &out);
            EXPECT_TRUE(SameFloat3(c.expected, out)) << c.label;
        }
}

TEST_F(CubicBezierPoint, WeightsAndSumFollowTheWrittenOrder)
{
    // t = 0x3F46DD61 (0.776815474), worked step by step in single precision: u = 0x3E648A7C,
    // uu = 0x3D4C06F8, tt = 0x3F1A7B31, uu 3 = 0x3E19053A, u 3 = 0x3F2B67DD; w0 = u uu =
    // 0x3C362493, w1 = t (uu 3) = 0x3DEDBCBD, w2 = tt (u 3) = 0x3ECEDDED, w3 = t tt = 0x3EF001BE.
    // (t uu) 3 would give 0x3DEDBCBC and (tt u) 3 0x3ECEDDEE. Unit controls pick the weights out
    // one per component.
    const float t = FromBits(0x3F46DD61);
    const Float3 zero{0, 0, 0};
    const Float3 weightsFirst[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, zero};
    const Float3 weightLast[4] = {zero, zero, zero, {1, 1, 1}};
    // t = 0.5: weights 1/8, 3/8, 3/8, 1/8. In x the terms are 2^23, 3/8, 3/8, 0: left to right
    // each 3/8 rounds away against 2^23, while any order that adds the two 3/8 first reaches
    // 2^23 + 1. In y they are 2^23, 0, 3/8, 3/8, which catches the pairwise (a + b) + (c + d).
    const Float3 sumOrder[4] = {{67108864, 67108864, 0}, {1, 0, 0}, {1, 1, 0}, {0, 3, 0}};
    const struct
    {
        const char* label;
        const Float3* p;
        float t;
        Float3 expected;
    } cases[] = {
        {"w0 w1 w2", weightsFirst, t, Bits3(0x3C362493, 0x3DEDBCBD, 0x3ECEDDED)},
        {"w3", weightLast, t, Bits3(0x3EF001BE, 0x3EF001BE, 0x3EF001BE)},
        {"sum left to right", sumOrder, 0.5f, {8388608, 8388608, 0}},
    };
    for (const auto kernel : test::Kernels<exports::CubicBezierPoint>())
        for (const auto& c : cases)
        {
            Float3 out{};
            kernel(&c.p[0], &c.p[1], &c.p[2], &c.p[3], c.t, &out);
            EXPECT_TRUE(SameFloat3(c.expected, out)) << c.label;
        }
}

// SSE gives the first operand's NaN when both operands of an add or multiply are NaN, so the
// written operand order decides which NaN comes out; the compiler must not swap them. At
// t = 0.5 the weights are finite: in y, (w0 p0 + w1 (-NaN)) + w2 (signalling NaN, quieted to
// 0x7FC00001) keeps -NaN. With t a NaN every weight is +NaN, and w0 p0 keeps it over p0's -NaN.
TEST_F(CubicBezierPoint, NaNsKeepTheWrittenOperandFirst)
{
    const float minusNaN = FromBits(0xFFC00000), signalling = FromBits(0x7F800001),
                plusNaN = FromBits(0x7FC00000);
    const Float3 p[4] = {{minusNaN, 1, 0}, {1, minusNaN, 0}, {1, signalling, 0}, {1, 1, 0}};
    for (const auto kernel : test::Kernels<exports::CubicBezierPoint>())
    {
        Float3 out{};
        kernel(&p[0], &p[1], &p[2], &p[3], 0.5f, &out);
        EXPECT_EQ(Bits(out.y), 0xFFC00000u);
        kernel(&p[0], &p[1], &p[2], &p[3], plusNaN, &out);
        EXPECT_EQ(Bits(out.x), 0x7FC00000u);
    }
    for (const auto kernel : test::Kernels<exports::QuadraticBezierPoint>())
    {
        Float3 out{};
        kernel(&p[0], &p[1], &p[2], 0.5f, &out);
        EXPECT_EQ(Bits(out.y), 0xFFC00000u);
        kernel(&p[0], &p[1], &p[2], plusNaN, &out);
        EXPECT_EQ(Bits(out.x), 0x7FC00000u);
    }
}

TEST_F(CubicBezierPoint, OutMayBeAnyControl)
{
    const Float3 controls[4] = {{1, -2, 3}, {4, 5, -6}, {-7, 8, 9}, {10, -11, 12}};
    const float t = 0.3f;
    for (const auto kernel : test::Kernels<exports::CubicBezierPoint>())
    {
        Float3 separate{};
        kernel(&controls[0], &controls[1], &controls[2], &controls[3], t, &separate);
        for (int shared = 0; shared < 4; ++shared)
        {
            Float3 p[4] = {controls[0], controls[1], controls[2], controls[3]};
            kernel(&p[0], &p[1], &p[2], &p[3], t, &p[shared]);
            EXPECT_TRUE(SameFloat3(separate, p[shared])) << "out is p" << shared;
        }
    }
}

TEST_F(QuadraticBezierPoint, EndsExtrapolationSumOrderAndAliasing)
{
    const Float3 awkward[3] = {{0.1f, -3.7f, 1e30f}, {5, -6, 7}, {2.5f, 1e-3f, -4}};
    // t = 2: weights 1, -4, 4; t = -1: 4, -4, 1.
    const Float3 simple[3] = {{0, 0, 1}, {1, 1, 0}, {2, 0, 0}};
    // t = 0.5: weights 1/4, 1/2, 1/4, terms 2^23, 3/8, 3/8: left to right both round away.
    const Float3 sumOrder[3] = {{33554432, 0, 0}, {0.75f, 0, 0}, {1.5f, 0, 0}};
    const struct
    {
        const char* label;
        const Float3* p;
        float t;
        Float3 expected;
    } cases[] = {
        {"t = 0 gives p0", awkward, 0.0f, awkward[0]},
        {"t = 1 gives p2", awkward, 1.0f, awkward[2]},
        {"t = 2 extrapolates", simple, 2.0f, {4, -4, 1}},
        {"t = -1 extrapolates", simple, -1.0f, {-2, -4, 4}},
        {"sum left to right", sumOrder, 0.5f, {8388608, 0, 0}},
    };
    for (const auto kernel : test::Kernels<exports::QuadraticBezierPoint>())
        for (const auto& c : cases)
        {
            Float3 out{};
            kernel(&c.p[0], &c.p[1], &c.p[2], c.t, &out);
            EXPECT_TRUE(SameFloat3(c.expected, out)) << c.label;
            for (int shared = 0; shared < 3; ++shared)
            {
                Float3 p[3] = {c.p[0], c.p[1], c.p[2]};
                kernel(&p[0], &p[1], &p[2], c.t, &p[shared]);
                EXPECT_TRUE(SameFloat3(c.expected, p[shared])) << c.label << ", out is p" << shared;
            }
        }
}

TEST_F(QuadraticToCubicControls, InnerControlsAreTwoThirdsTowardTheControl)
{
    // start 100, control 0.9 (0x3F666666): control - start = 0xC2C63333, times 0x3F2AAAAB is
    // 0xC2842222, plus start is 0x4207BBBC; start (1 - k) + control k gives 0x4207BBBB. From the
    // end at 0: 0.9 k = 0x3F19999A, which is 0.6f.
    const struct
    {
        const char* label;
        Float3 start, control, end;
        Float3 expected1, expected2;
        float tolerance; // 0: exact bits
    } cases[] = {
        {"difference, product, sum",
         {100, 0, 0},
         {0.9f, 0, 0},
         {0, 0, 0},
         Bits3(0x4207BBBC, 0, 0),
         {0.6f, 0, 0},
         0},
        {"midpoint control gives thirds",
         {0, 0, 0},
         {1.5f, -3, 6},
         {3, -6, 12},
         {1, -2, 4},
         {2, -4, 8},
         1e-6f},
    };
    for (const auto kernel : test::Kernels<exports::QuadraticToCubicControls>())
        for (const auto& c : cases)
        {
            Float3 out[4];
            kernel(&c.start, &c.control, &c.end, &out[0], &out[1], &out[2], &out[3]);
            EXPECT_TRUE(SameFloat3(c.start, out[0])) << c.label;
            EXPECT_TRUE(SameFloat3(c.end, out[3])) << c.label;
            if (c.tolerance == 0)
            {
                EXPECT_TRUE(SameFloat3(c.expected1, out[1])) << c.label;
                EXPECT_TRUE(SameFloat3(c.expected2, out[2])) << c.label;
            }
            else
            {
                EXPECT_TRUE(Near3(c.expected1, out[1], c.tolerance)) << c.label;
                EXPECT_TRUE(Near3(c.expected2, out[2], c.tolerance)) << c.label;
            }
        }
}

TEST_F(QuadraticToCubicControls, LaterOutputsSeeEarlierWritesThroughSharedMemory)
{
    for (const auto kernel : test::Kernels<exports::QuadraticToCubicControls>())
    {
        // out0 is the control: it becomes start, so out1 = start + (start - start) k = start and
        // out2 = end + (start - end) k: 6 k, 6 k and -12 k round to 4, 4 and -8.
        Float3 start{3, 6, -9}, control{30, 60, 90}, end{-3, 0, 3};
        Float3 out1, out2, out3;
        kernel(&start, &control, &end, &control, &out1, &out2, &out3);
        EXPECT_TRUE(SameFloat3(start, control));
        EXPECT_TRUE(SameFloat3(start, out1));
        EXPECT_TRUE(SameFloat3({1, 4, -5}, out2));
        EXPECT_TRUE(SameFloat3(end, out3));

        // out1 is end: 3 k rounds to 2, and out2 elevates from that new end: 2 + (3 - 2) k.
        Float3 s{0, 0, 0}, c{3, 3, 3}, e{9, 9, 9};
        Float3 o0, o2, o3;
        kernel(&s, &c, &e, &o0, &e, &o2, &o3);
        EXPECT_TRUE(SameFloat3({2, 2, 2}, e));
        EXPECT_TRUE(SameFloat3(Bits3(0x402AAAAB, 0x402AAAAB, 0x402AAAAB), o2));
        EXPECT_TRUE(SameFloat3(e, o3));
    }
}

TEST_F(QuadraticToCubicControls, ElevatedCubicTracesTheQuadratic)
{
    const auto elevate = test::Kernels<exports::QuadraticToCubicControls>();
    const auto cubic = recording::Kernel<exports::CubicBezierPoint>();
    const auto quadratic = recording::Kernel<exports::QuadraticBezierPoint>();
    const Float3 start{-2, 1, 4}, control{5, -3, 0.5f}, end{1, 7, -6};
    for (const auto kernel : elevate)
    {
        Float3 p[4];
        kernel(&start, &control, &end, &p[0], &p[1], &p[2], &p[3]);
        for (int i = 0; i <= 16; ++i)
        {
            const float t = static_cast<float>(i) / 16.0f;
            Float3 onCubic, onQuadratic;
            cubic(&p[0], &p[1], &p[2], &p[3], t, &onCubic);
            quadratic(&start, &control, &end, t, &onQuadratic);
            EXPECT_TRUE(Near3(onQuadratic, onCubic, 4e-6f)) << "t = " << t;
        }
    }
}

TEST_F(QuadraticBiasLerp, BiasBendsTheInterpolation)
{
    // The order case, from 0.2, to -0.5, t 0.2, bias 0.1: m = -0.35 + -0.07 = 0xBE6147AE,
    // u = 0x3F4CCCCD, a = 0x3DED916A, b = 0xBE8D4FDF, u a + t b = 0x3D1A0279. A midpoint moved by
    // (0.5 + bias) spans gives ...277, a + t (b - a) ...276, the Bernstein form ...274.
    const struct
    {
        const char* label;
        float from, to, t, bias;
        float expected;
    } cases[] = {
        {"bias 0 is linear", 0, 1, 0.25f, 0, 0.25f},
        {"bias 0.5 eases out", 0, 1, 0.5f, 0.5f, 0.75f},
        {"bias -0.5 eases in", 0, 1, 0.5f, -0.5f, 0.25f},
        {"t = 2 is not clamped", 0, 1, 2, 0, 2},
        {"written order", 0.2f, -0.5f, 0.2f, 0.1f, FromBits(0x3D1A0279)},
        {"NaN bias", 0, 1, 0.5f, NaN, NaN},
    };
    for (const auto kernel : test::Kernels<exports::QuadraticBiasLerp>())
        for (const auto& c : cases)
            EXPECT_TRUE(SameFloat(c.expected, kernel(c.from, c.to, c.t, c.bias))) << c.label;
}

TEST_F(CubicBezierLength, CountsAndStraightCurves)
{
    // Only the end points matter to a single chord: 3-4-5.
    const Float3 bent[4] = {{0, 0, 0}, {9, -4, 2}, {-5, 8, 1}, {3, 4, 0}};
    // Controls at 0, 1/3, 2/3 and 1 of a segment of length 9.
    const Float3 straight[4] = {{0, 0, 0}, {1, 2, 2}, {2, 4, 4}, {3, 6, 6}};
    for (const auto kernel : test::Kernels<exports::CubicBezierLength>())
    {
        EXPECT_EQ(kernel(&bent[0], &bent[1], &bent[2], &bent[3], 1), 5.0f);
        for (const std::int32_t count : {0, -5, INT32_MIN})
            EXPECT_EQ(Bits(kernel(&bent[0], &bent[1], &bent[2], &bent[3], count)), 0u) << count;
        for (std::int32_t count = 1; count <= 64; ++count)
            EXPECT_NEAR(kernel(&straight[0], &straight[1], &straight[2], &straight[3], count), 9.0f, 2e-5f)
                << count;
    }
}

TEST_F(CubicBezierLength, ChordSumsGrowTowardTheCurveLength)
{
    // Doubling the chords nests the sample points, so each sum is at least the one before; all
    // stay below the control polygon, which bounds the curve's length: 5 + 5 + 5.
    const Float3 p[4] = {{0, 0, 0}, {3, 4, 0}, {6, 0, 0}, {6, 0, 5}};
    for (const auto kernel : test::Kernels<exports::CubicBezierLength>())
    {
        float previous = 0;
        for (const std::int32_t count : {1, 2, 4, 8, 16, 32, 64})
        {
            const float length = kernel(&p[0], &p[1], &p[2], &p[3], count);
            EXPECT_GT(length, previous) << count;
            EXPECT_LT(length, 15.0f) << count;
            previous = length;
        }
    }
}

TEST_F(CubicBezierLength, ParametersAreDivisionsAndChordsSumInOrder)
{
    // Worked chord by chord in single precision with t = i / 12: 0x4101916B. t = i (1 / 12)
    // gives 0x4101916C, a running t += 1 / 12 gives 0x41019169 and summing the chords from the
    // far end gives 0x4101916C.
    const Float3 p[4] = {{2, -2, 0}, {-2, 0, 0}, {-3, 1, 0}, {0, -4, 0}};
    for (const auto kernel : test::Kernels<exports::CubicBezierLength>())
        EXPECT_EQ(Bits(kernel(&p[0], &p[1], &p[2], &p[3], 12)), 0x4101916Bu);
}

} // namespace
