// Paths laid into engine arrays of points: trimmed and untrimmed curves and the trimmed
// segment, through their exports.

#include "tests/paths_test_support.h"

#include <functional>
#include <vector>

namespace
{

using namespace pathtest;
using test::AbortsWith;
using test::Bits;
using test::FromBits;
using test::OutOfRange;
using test::SameFloat3;
using Points = test::TestArray<Float3>;

class PathSampling : public test::ModuleTest
{
};
class SampleCurveTrimmed : public test::ModuleTest
{
};
class SampleDirectedCurve : public test::ModuleTest
{
};
class SampleTrimmedSegment : public test::ModuleTest
{
};

// One call of a sampling kernel export on a view; `written` elements on a whole view.
struct SamplingCall
{
    std::string label;
    std::function<void(const ArrayView*)> run;
    std::int32_t written;
    bool wholeArray; // ignores a narrowed range
};

std::vector<SamplingCall> EverySamplingKernel()
{
    static const Float3 start{0, 0, 0}, up{0, 1, 0}, end{4, 0, 0}, control{2, 2, 0}, far{10, 0, 0};
    std::vector<SamplingCall> calls;
    for (const auto kernel : test::Kernels<exports::SampleDirectedCurveTrimmed>())
        calls.push_back({exports::Traits<exports::SampleDirectedCurveTrimmed>::name,
                         [kernel](const ArrayView* v) { kernel(5, 0.5f, &start, &up, &end, v, 0, 1, 0.5f); },
                         5, false});
    for (const auto kernel : test::Kernels<exports::SampleQuadraticCurveTrimmed>())
        calls.push_back({exports::Traits<exports::SampleQuadraticCurveTrimmed>::name,
                         [kernel](const ArrayView* v) { kernel(5, &start, &control, &end, v, 0, 1, 0.5f); },
                         5, false});
    for (const auto kernel : test::Kernels<exports::SampleDirectedCurve>())
        calls.push_back({exports::Traits<exports::SampleDirectedCurve>::name,
                         [kernel](const ArrayView* v) { kernel(5, 0.5f, &start, &up, &end, v); }, 5, false});
    for (const auto kernel : test::Kernels<exports::SampleDirectedCurveWholeArray>())
        calls.push_back({exports::Traits<exports::SampleDirectedCurveWholeArray>::name,
                         [kernel](const ArrayView* v) { kernel(5, 0.5f, &start, &up, &end, v); }, 5, true});
    for (const auto kernel : test::Kernels<exports::SampleTrimmedSegment>())
        calls.push_back({exports::Traits<exports::SampleTrimmedSegment>::name,
                         [kernel](const ArrayView* v) { kernel(&start, &far, 1, 2, v); }, 3, false});
    return calls;
}

// Every written element makes one write test; a version word that differs from the handle
// only in bit 0 (reads) or bit 2 (ignored) calls no check at all.
TEST_F(PathSampling, EveryWriteMakesItsWriteTest)
{
    for (const SamplingCall& call : EverySamplingKernel())
        for (const std::uint32_t word : {10u, 9u, 12u})
        {
            recording::ResetLog();
            Points points(8, Untouched);
            points.SetVersionWord(word);
            const ArrayView view = points.View();
            call.run(&view);
            const int expectedChecks = word == 10u ? call.written : 0;
            EXPECT_EQ(recording::Log().writeChecks, expectedChecks) << call.label << ", word " << word;
            EXPECT_EQ(recording::Log().readChecks, 0) << call.label;
            for (const kinema::SafetyHandle& handle : recording::Log().checkedHandles)
            {
                EXPECT_EQ(handle.versionNode, view.safety.versionNode) << call.label;
                EXPECT_EQ(handle.version, 8u) << call.label;
                EXPECT_EQ(handle.staticSafetyId, view.safety.staticSafetyId) << call.label;
            }
            for (std::int32_t i = call.written; i < 8; ++i)
                EXPECT_TRUE(SameFloat3(Untouched, points[i])) << call.label << ", element " << i;
            EXPECT_TRUE(points.GuardsIntact()) << call.label;
        }
}

// A view narrowed to [0, 1]: elements 0 and 1 are written as on a whole view, then index 2
// fails its bounds test before its write test. The whole-array kernel ignores the range.
TEST_F(PathSampling, NarrowedViewAbortsPartWayWithEarlierElementsWritten)
{
    for (const SamplingCall& call : EverySamplingKernel())
    {
        Points reference(8, Untouched);
        const ArrayView whole = reference.View();
        call.run(&whole);

        recording::ResetLog();
        Points points(8, Untouched);
        points.Narrow(0, 1);
        points.SetVersionWord(10);
        const ArrayView view = points.View();
        if (call.wholeArray)
        {
            call.run(&view);
            EXPECT_EQ(recording::Log().writeChecks, call.written) << call.label;
            for (std::int32_t i = 0; i < call.written; ++i)
                EXPECT_TRUE(SameFloat3(reference[i], points[i])) << call.label << ", element " << i;
        }
        else
        {
            EXPECT_TRUE(AbortsWith([&] { call.run(&view); }, IndexOutOfRangeType, Restricted(2, 0, 1)))
                << call.label;
            EXPECT_EQ(recording::Log().writeChecks, 2) << call.label;
            for (std::int32_t i = 0; i < 2; ++i)
                EXPECT_TRUE(SameFloat3(reference[i], points[i])) << call.label << ", element " << i;
            for (std::int32_t i = 2; i < 8; ++i)
                EXPECT_TRUE(SameFloat3(Untouched, points[i])) << call.label << ", element " << i;
        }
        EXPECT_TRUE(points.GuardsIntact()) << call.label;
    }
}

// Both trimmed kernels on the straight path (0, 0, 0) to (4, 0, 0): the directed one with
// bend 0 takes the midpoint, the quadratic one is handed it.
std::vector<
    std::pair<std::string, std::function<TruthResult(std::int32_t, const ArrayView*, float, float, float)>>>
StraightTrimmedKernels()
{
    static const Float3 start{0, 0, 0}, up{0, 1, 0}, end{4, 0, 0}, midpoint{2, 0, 0};
    std::vector<std::pair<std::string,
                          std::function<TruthResult(std::int32_t, const ArrayView*, float, float, float)>>>
        kernels;
    for (const auto kernel : test::Kernels<exports::SampleDirectedCurveTrimmed>())
        kernels.emplace_back(
            "directed",
            [kernel](std::int32_t count, const ArrayView* v, float minLength, float startTrim, float endTrim)
            { return kernel(count, 0.0f, &start, &up, &end, v, minLength, startTrim, endTrim); });
    for (const auto kernel : test::Kernels<exports::SampleQuadraticCurveTrimmed>())
        kernels.emplace_back(
            "quadratic",
            [kernel](std::int32_t count, const ArrayView* v, float minLength, float startTrim, float endTrim)
            { return kernel(count, &start, &midpoint, &end, v, minLength, startTrim, endTrim); });
    return kernels;
}

TEST_F(SampleCurveTrimmed, StraightPathExamples)
{
    // The straight path's controls are 0, 0x3FAAAAAB, 0x402AAAAA, 4 and its 4-chord length is
    // exactly 4, so the trims map to t = 1/4 and 3/4 and the points come out exact.
    const struct
    {
        const char* label;
        std::int32_t count;
        float minLength, startTrim, endTrim;
        TruthResult accepted;
        std::vector<float> xs; // the points written, all on the x axis
    } cases[] = {
        {"untrimmed", 5, 0, 0, 0, 1, {0, 1, 2, 3, 4}},
        {"trimmed 1 and 1", 5, 0, 1, 1, 1, {1, 1.5f, 2, 2.5f, 3}},
        {"trims past the length", 5, 0, 3, 2, 0, {}},
        {"shorter than minLength once trimmed", 5, 2.5f, 1, 1, 0, {}},
        {"minLength just met", 5, 2, 1, 1, 1, {1, 1.5f, 2, 2.5f, 3}},
        {"count 0", 0, 0, 1, 1, 1, {}},
        {"negative count still measures 4 chords", -5, 0, 1, 1, 1, {}},
        {"count 1 is start", 1, 0, 0, 0, 1, {0}},
        {"count 1 is the trimmed start", 1, 0, 1, 0, 1, {1}},
        {"NaN start trim acts as none", 5, 0, NaN, 1, 1, {0, 0.75f, 1.5f, 2.25f, 3}},
        {"NaN minLength refuses nothing", 5, NaN, 1, 1, 1, {1, 1.5f, 2, 2.5f, 3}},
    };
    for (const auto& [name, kernel] : StraightTrimmedKernels())
        for (const auto& c : cases)
        {
            Points points(6, Untouched);
            points.SetVersionWord(10);
            recording::ResetLog();
            const ArrayView view = points.View();
            EXPECT_EQ(kernel(c.count, &view, c.minLength, c.startTrim, c.endTrim), c.accepted)
                << name << ": " << c.label;
            const auto written = static_cast<std::int32_t>(c.xs.size());
            EXPECT_EQ(recording::Log().writeChecks, written) << name << ": " << c.label;
            for (std::int32_t i = 0; i < written; ++i)
                EXPECT_TRUE(SameFloat3({c.xs[static_cast<std::size_t>(i)], 0, 0}, points[i]))
                    << name << ": " << c.label << ", element " << i;
            for (std::int32_t i = written; i < 6; ++i)
                EXPECT_TRUE(SameFloat3(Untouched, points[i])) << name << ": " << c.label << ", element " << i;
            EXPECT_TRUE(points.GuardsIntact()) << name << ": " << c.label;
        }
}

// The length estimate behind the trims uses max(count / 2, 4) chords. Element 0 lies at
// t = startTrim / L, so it shows which L was used: it must be the point the Bezier exports
// give for that chord count, and not the one for the counts beside it.
TEST_F(SampleCurveTrimmed, TrimsAreMeasuredWithHalfTheCountInChords)
{
    const auto length = recording::Kernel<exports::CubicBezierLength>();
    const auto cubic = recording::Kernel<exports::CubicBezierPoint>();
    const auto elevate = recording::Kernel<exports::QuadraticToCubicControls>();
    const Float3 start{0, 0, 0}, control{1, 3, 0}, end{4, 0, 0};
    const float startTrim = 0.5f;
    Float3 p[4];
    elevate(&start, &control, &end, &p[0], &p[1], &p[2], &p[3]);
    const auto pointFor = [&](std::int32_t chords)
    {
        Float3 point;
        cubic(&p[0], &p[1], &p[2], &p[3], startTrim / length(&p[0], &p[1], &p[2], &p[3], chords), &point);
        return point;
    };
    const struct
    {
        std::int32_t count, chords;
    } cases[] = {{1, 4}, {2, 4}, {9, 4}, {10, 5}, {11, 5}, {12, 6}, {13, 6}, {100, 50}};
    for (const auto kernel : test::Kernels<exports::SampleQuadraticCurveTrimmed>())
        for (const auto& c : cases)
        {
            ASSERT_FALSE(SameFloat3(pointFor(c.chords), pointFor(c.chords + 1)))
                << "the points must tell counts apart";
            Points points(100, Untouched);
            const ArrayView view = points.View();
            EXPECT_EQ(kernel(c.count, &start, &control, &end, &view, 0, startTrim, 0.25f), 1u) << c.count;
            EXPECT_TRUE(SameFloat3(pointFor(c.chords), points[0])) << "count " << c.count;
            EXPECT_FALSE(SameFloat3(pointFor(c.chords - 1), points[0])) << "count " << c.count;
        }
}

// On the straight path (2, 5, 0) to (2.8, 6.5, 1) the 4-chord estimate rounds one ulp short of
// the straight distance (0x3FFC7498 against 0x3FFC7499). With a trim, the estimate's tests
// refuse what the distance tests let through; without one, the estimate is never made.
TEST_F(SampleCurveTrimmed, TrimmedPathsAreTestedAgainstTheEstimateToo)
{
    const Float3 start{2, 5, 0}, up{0, 1, 0}, end{2.8f, 6.5f, 1};
    const float dist = FromBits(0x3FFC7499);
    const struct
    {
        const char* label;
        float minLength, startTrim, endTrim;
        TruthResult accepted;
    } cases[] = {
        {"minLength = dist - trims, short of the estimate", FromBits(0x3F9C7499), 0.5f, 0.25f, 0},
        {"trims = dist, past the estimate (minLength passes)", -1, dist, 0, 0},
        {"no trim: minLength = dist passes", dist, 0, 0, 1},
    };
    for (const auto kernel : test::Kernels<exports::SampleDirectedCurveTrimmed>())
        for (const auto& c : cases)
        {
            Points points(3, Untouched);
            const ArrayView view = points.View();
            EXPECT_EQ(kernel(3, -1.0f, &start, &up, &end, &view, c.minLength, c.startTrim, c.endTrim),
                      c.accepted)
                << c.label;
            EXPECT_EQ(SameFloat3(Untouched, points[0]), c.accepted == 0) << c.label;
        }
}

TEST_F(SampleCurveTrimmed, TrimmedPointsFollowTheWrittenOrder)
{
    // Worked in single precision. The straight control is start + (end - start) 0.5 =
    // (1.25, 0x3DCCCCC8, 0x40AB3333), where (start + end) 0.5 has y 0x3DCCCCCC. Over 4 chords
    // L = 0x412024D8, so tS = 0.1 / L = 0x3C23B159 and tE = (L - 0.1) / L = 0x3F7D713A; the step
    // is (tE - tS) / 3, a division. 1 - 0.1 / L for tE, or (tE - tS) (1 / 3), moves points 1 to 3.
    const Float3 start{3, 0.7f, 0.7f}, end{-0.5f, -0.5f, 10}, up{0, 1, 0};
    const Float3 control = Bits3(0x3FA00000, 0x3DCCCCC8, 0x40AB3333);
    const Float3 expected[4] = {
        Bits3(0x403DC315, 0x3F30217C, 0x3F4AFC93), Bits3(0x3FE92CB9, 0x3E978DC7, 0x40752EA6),
        Bits3(0x3F2DA694, 0xBDC49D82, 0x40DBCF12), Bits3(0xBEEE188F, 0xBEF9DC89, 0x411E836A)};
    std::vector<std::pair<std::string, std::function<TruthResult(const ArrayView*)>>> kernels;
    for (const auto kernel : test::Kernels<exports::SampleDirectedCurveTrimmed>())
        kernels.emplace_back("directed", [&, kernel](const ArrayView* v)
                             { return kernel(4, 0.0f, &start, &up, &end, v, 0, 0.1f, 0.1f); });
    for (const auto kernel : test::Kernels<exports::SampleQuadraticCurveTrimmed>())
        kernels.emplace_back("quadratic", [&, kernel](const ArrayView* v)
                             { return kernel(4, &start, &control, &end, v, 0, 0.1f, 0.1f); });
    for (const auto& [name, kernel] : kernels)
    {
        Points points(4, Untouched);
        const ArrayView view = points.View();
        EXPECT_EQ(kernel(&view), 1u) << name;
        for (std::int32_t i = 0; i < 4; ++i)
            EXPECT_TRUE(SameFloat3(expected[i], points[i])) << name << " " << i;
    }
}

// Only a positive bend bends the directed path; zero, negative and NaN bends give the line.
TEST_F(SampleCurveTrimmed, DirectedPathBendsOnlyForAPositiveBend)
{
    const Float3 start{0, 0, 0}, up{0, 1, 0}, end{4, 0, 0};
    // C = (0, 2, 0): the quadratic (0,0,0), (0,2,0), (4,0,0) at t = 0, 1/4, 1/2, 3/4, 1.
    const Float3 bent[5] = {{0, 0, 0}, {0.25f, 0.75f, 0}, {1, 1, 0}, {2.25f, 0.75f, 0}, {4, 0, 0}};
    for (const auto kernel : test::Kernels<exports::SampleDirectedCurveTrimmed>())
        for (const float bend : {0.5f, 0.0f, -0.5f, NaN})
        {
            Points points(5, Untouched);
            const ArrayView view = points.View();
            EXPECT_EQ(kernel(5, bend, &start, &up, &end, &view, 0, 0, 0), 1u);
            for (std::int32_t i = 0; i < 5; ++i)
            {
                const Float3 expected = bend > 0 ? bent[i] : Float3{static_cast<float>(i), 0, 0};
                EXPECT_TRUE(Near3(expected, points[i], 1e-6f)) << "bend " << bend << ", element " << i;
            }
        }
}

// t = tS + step i with step = (tE - tS) / (count - 1): with count 42 the last t is 41 times the
// rounded 1/41, the largest float below 1, so the last point falls one ulp short of end.
TEST_F(SampleCurveTrimmed, LastPointMissesTheEndByTheRoundedStep)
{
    for (const auto& [name, kernel] : StraightTrimmedKernels())
    {
        Points points(43, Untouched);
        const ArrayView view = points.View();
        EXPECT_EQ(kernel(42, &view, 0, 0, 0), 1u) << name;
        EXPECT_TRUE(SameFloat3(Bits3(0x407FFFFF, 0, 0), points[41])) << name;
        EXPECT_EQ(kernel(43, &view, 0, 0, 0), 1u) << name;
        EXPECT_TRUE(SameFloat3({4, 0, 0}, points[42])) << name;
    }
}

TEST_F(SampleDirectedCurve, WritesStartThenTheCurve)
{
    const Float3 start{0, 0, 0}, up{0, 1, 0}, end{4, 0, 0};
    const Float3 expected[5] = {{0, 0, 0}, {0.25f, 0.75f, 0}, {1, 1, 0}, {2.25f, 0.75f, 0}, {4, 0, 0}};
    for (const auto& [name, kernel] :
         {test::Named<exports::SampleDirectedCurve>(), test::Named<exports::SampleDirectedCurveWholeArray>()})
    {
        Points points(6, Untouched);
        const ArrayView view = points.View();
        kernel(5, 0.5f, &start, &up, &end, &view);
        for (std::int32_t i = 0; i < 5; ++i)
            EXPECT_TRUE(Near3(expected[i], points[i], 1e-6f)) << name << " " << i;
        EXPECT_TRUE(SameFloat3(Untouched, points[5])) << name;
    }
}

// Element 0 is start, copied bit for bit, whatever the count; nothing else is written below 2.
TEST_F(SampleDirectedCurve, SmallCountsWriteOnlyStart)
{
    const Float3 start{0.1f, -0.0f, 3e38f}, up{0, 1, 0}, end{4, 0, 0};
    for (const auto& [name, kernel] :
         {test::Named<exports::SampleDirectedCurve>(), test::Named<exports::SampleDirectedCurveWholeArray>()})
        for (const std::int32_t count : {1, 0, -3, INT32_MIN})
        {
            Points points(3, Untouched);
            points.SetVersionWord(10);
            recording::ResetLog();
            const ArrayView view = points.View();
            kernel(count, 2.0f, &start, &up, &end, &view);
            EXPECT_EQ(Bits(points[0].y), 0x80000000u) << name << ", count " << count;
            EXPECT_TRUE(SameFloat3(start, points[0])) << name << ", count " << count;
            EXPECT_TRUE(SameFloat3(Untouched, points[1])) << name << ", count " << count;
            EXPECT_EQ(recording::Log().writeChecks, 1) << name << ", count " << count;
        }
}

// A range that starts at 1 refuses element 0 before anything is written; the whole-array
// variant writes from 0 on and fails only past the array's end.
TEST_F(SampleDirectedCurve, WholeArrayVariantIgnoresTheNarrowedRange)
{
    const Float3 start{0, 0, 0}, up{0, 1, 0}, end{4, 0, 0};
    for (const auto kernel : test::Kernels<exports::SampleDirectedCurve>())
    {
        Points points(4, Untouched);
        points.Narrow(1, 3);
        const ArrayView view = points.View();
        EXPECT_TRUE(AbortsWith([&] { kernel(3, 0.5f, &start, &up, &end, &view); }, IndexOutOfRangeType,
                               Restricted(0, 1, 3)));
        for (std::int32_t i = 0; i < 4; ++i)
            EXPECT_TRUE(SameFloat3(Untouched, points[i])) << i;
    }
    for (const auto kernel : test::Kernels<exports::SampleDirectedCurveWholeArray>())
    {
        Points points(4, Untouched);
        points.Narrow(1, 2);
        const ArrayView view = points.View();
        EXPECT_TRUE(AbortsWith([&] { kernel(6, 0.5f, &start, &up, &end, &view); }, IndexOutOfRangeType,
                               OutOfRange(4, 4)));
        EXPECT_TRUE(SameFloat3(start, points[0]));
        for (std::int32_t i = 1; i < 4; ++i)
            EXPECT_FALSE(SameFloat3(Untouched, points[i])) << i;
        EXPECT_TRUE(points.GuardsIntact());
    }
}

TEST_F(SampleDirectedCurve, OperationOrder)
{
    for (const auto& [name, kernel] :
         {test::Named<exports::SampleDirectedCurve>(), test::Named<exports::SampleDirectedCurveWholeArray>()})
    {
        // step = 1 / (count - 1) is a rounded reciprocal and t = step i: with count 42 the
        // last t is 0x3F7FFFFF = 1 - 2^-24. On (0,0,0) to (1,0,0) with bend 0 the controls
        // are 0, 0, 0x3EAAAAAA, 1. There u = 2^-24, w2 = tt (u 3) = 3 2^-24 - 2^-45 (a tie
        // rounded to even), w3 = 1 - 3 2^-24, and w2 0x3EAAAAAA + w3 rounds to 1 - 2^-23,
        // 0x3F7FFFFE. With count 43 the last t is exactly 1 and the point is end.
        const Float3 origin{0, 0, 0}, up{0, 1, 0}, unitX{1, 0, 0};
        Points points(43, Untouched);
        const ArrayView view = points.View();
        kernel(42, 0.0f, &origin, &up, &unitX, &view);
        EXPECT_TRUE(SameFloat3(Bits3(0x3F7FFFFE, 0, 0), points[41])) << name;
        kernel(43, 0.0f, &origin, &up, &unitX, &view);
        EXPECT_TRUE(SameFloat3(unitX, points[42])) << name;

        // C = start + bend (dist direction), dist scaling direction first: (bend dist)
        // direction gives a control that moves the midpoint by an ulp in every component.
        const Float3 start{0.9f, 0.3f, 0.9f}, direction{1.25f, 1.25f, 10}, end{0.9f, 7, 10};
        Points three(3, Untouched);
        const ArrayView threeView = three.View();
        kernel(3, 0.4f, &start, &direction, &end, &threeView);
        EXPECT_TRUE(SameFloat3(Bits3(0x406E6836, 0x40999A82, 0x41CE3504), three[1])) << name;
        EXPECT_TRUE(SameFloat3(end, three[2])) << name;
    }
}

TEST_F(SampleTrimmedSegment, TrimsBothEnds)
{
    const Float3 origin{0, 0, 0}, ten{10, 0, 0};
    // The order case: u is d times the reciprocal of the rounded square root (dividing each
    // component moves P.z and Q.z by an ulp), and the middle point is (Q - P) 0.5 + P ((P + Q)
    // 0.5 moves its y and x).
    const Float3 awkwardStart{0.3f, 0.4f, 0.7f}, awkwardEnd{0.1f, 1.1f, 7};
    const struct
    {
        const char* label;
        Float3 start, end;
        float startTrim, endTrim;
        TruthResult accepted;
        Float3 p[3];
    } cases[] = {
        {"trims 1 and 2", origin, ten, 1, 2, 1, {{1, 0, 0}, {4.5f, 0, 0}, {8, 0, 0}}},
        {"overlapping trims", origin, ten, 6, 6, 0, {}},
        {"shorter than 0.01", origin, {0.005f, 0, 0}, 0, 0, 0, {}},
        {"start trim past the end runs backward",
         origin,
         ten,
         12,
         0,
         1,
         {{12, 0, 0}, {11, 0, 0}, {10, 0, 0}}},
        {"zero-length direction: NaN dot passes",
         origin,
         ten,
         10,
         0,
         1,
         {{10, 0, 0}, {10, 0, 0}, {10, 0, 0}}},
        {"written order",
         awkwardStart,
         awkwardEnd,
         0.7f,
         1.25f,
         1,
         {Bits3(0x3E8E4C25, 0x3EF45BE6, 0x3FB29B92), Bits3(0x3E55AE3B, 0x3F383AC0, 0x4064EA95),
          Bits3(0x3E0EC42C, 0x3F76478D, 0x40B843B1)}},
    };
    for (const auto kernel : test::Kernels<exports::SampleTrimmedSegment>())
        for (const auto& c : cases)
        {
            Points points(4, Untouched);
            const ArrayView view = points.View();
            EXPECT_EQ(kernel(&c.start, &c.end, c.startTrim, c.endTrim, &view), c.accepted) << c.label;
            for (std::int32_t i = 0; i < 3; ++i)
                EXPECT_TRUE(SameFloat3(c.accepted ? c.p[i] : Untouched, points[i]))
                    << c.label << ", element " << i;
            EXPECT_TRUE(SameFloat3(Untouched, points[3])) << c.label;
        }
}

} // namespace
