// Polylines grown under a length cap, and the single length-limited step, through their
// exports.

#include "tests/paths_test_support.h"

#include <initializer_list>
#include <optional>
#include <vector>

namespace
{

using namespace pathtest;
using test::AbortsWith;
using test::Bits;
using test::FromBits;
using test::OutOfRange;
using test::SameFloat;
using test::SameFloat3;
using Points = test::TestArray<Float3>;

class AppendPolyline : public test::ModuleTest
{
};
class LimitStepLength : public test::ModuleTest
{
};

constexpr Truth False = 0, True = 1;

// An array of `length` elements (at least the values given), the rest Untouched.
Points ArrayOf(std::initializer_list<Float3> values, std::int32_t length = -1)
{
    Points array(length >= 0 ? length : static_cast<std::int32_t>(values.size()), Untouched);
    std::int32_t i = 0;
    for (const Float3& value : values)
        array[i++] = value;
    return array;
}

// Every argument of one call; the arrays are built fresh for each run.
struct Call
{
    std::int32_t first, count;
    float maxLength;
    Truth blend, limitLength;
    float weight;
};

std::int32_t Append(const exports::Body<exports::AppendPolyline> kernel, const Call& c, Points& source,
                    Points& blendSource, Points& points)
{
    const ArrayView s = source.View(), b = blendSource.View(), p = points.View();
    return kernel(c.first, c.count, c.maxLength, c.blend, c.limitLength, c.weight, &s, &b, &p);
}

// Nothing is read or written: with every version word mismatched for both reads and writes,
// any access would call a check.
TEST_F(AppendPolyline, NoCountOrNoRoomTouchesNothing)
{
    const struct
    {
        const char* label;
        std::int32_t first, count;
    } cases[] = {
        {"count 0", 1, 0}, {"negative count", 1, -3}, {"first at length", 5, 2}, {"first past length", 9, 2}};
    for (const auto kernel : test::Kernels<exports::AppendPolyline>())
        for (const auto& c : cases)
        {
            Points source = ArrayOf({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
            Points blend = ArrayOf({{1, 1, 0}, {2, 1, 0}, {3, 1, 0}});
            Points points(5, Untouched);
            for (Points* array : {&source, &blend, &points})
                array->SetVersionWord(11);
            recording::ResetLog();
            EXPECT_EQ(Append(kernel, {c.first, c.count, 10, True, True, 0.5f}, source, blend, points),
                      c.first)
                << c.label;
            EXPECT_EQ(recording::Log().readChecks + recording::Log().writeChecks, 0) << c.label;
            for (std::int32_t i = 0; i < 5; ++i)
                EXPECT_TRUE(SameFloat3(Untouched, points[i])) << c.label;
        }
}

// Without the limit the source is copied as it is, however long the steps (maxLength is
// ignored), until count points are copied or the destination is full. Truth bytes count by
// bit 0 only: 2 is false, so the empty blend source is never read.
TEST_F(AppendPolyline, CopiesUntilCountOrFull)
{
    const std::initializer_list<Float3> values = {{1, 0, 0},     {-50, 3, 0}, {7, 7, 7},
                                                  {0.5f, 0, -2}, {9, 9, 9},   {4, 3, 2}};
    const struct
    {
        std::int32_t first, count, returned;
    } cases[] = {{1, 3, 4}, {3, 5, 5}, {0, 1, 1}, {4, 10, 5}, {0, 6, 5}};
    for (const auto kernel : test::Kernels<exports::AppendPolyline>())
        for (const auto& c : cases)
        {
            Points source = ArrayOf(values);
            Points emptyBlend(0);
            Points points(5, Untouched);
            const std::int32_t returned =
                Append(kernel, {c.first, c.count, 0.1f, 2, 2, 0.5f}, source, emptyBlend, points);
            EXPECT_EQ(returned, c.returned) << "first " << c.first << ", count " << c.count;
            for (std::int32_t j = 0; j < 5; ++j)
            {
                const bool copied = j >= c.first && j < c.returned;
                EXPECT_TRUE(SameFloat3(copied ? source[j - c.first] : Untouched, points[j]))
                    << "first " << c.first << ", count " << c.count << ", element " << j;
            }
            EXPECT_TRUE(points.GuardsIntact());
        }
}

TEST_F(AppendPolyline, LimitCutsTheStepThatCrossesTheCap)
{
    const struct
    {
        const char* label;
        Call call;
        std::initializer_list<Float3> source;
        std::vector<Float3> expected; // points from index 0 on, after the call
        std::int32_t returned;
    } cases[] = {
        {"cut at 2.5 after a point written earlier",
         {1, 3, 2.5f, False, True, 0},
         {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2.5f, 0, 0}, Untouched},
         4},
        {"cap met exactly",
         {1, 3, 3, False, True, 0},
         {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, Untouched},
         4},
        {"limit byte 2 is clear",
         {1, 3, 2.5f, False, 2, 0},
         {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, Untouched},
         4},
        {"the point at index 0 is not measured",
         {0, 3, 1.5f, False, True, 0},
         {{10, 0, 0}, {11, 0, 0}, {12, 0, 0}},
         {{10, 0, 0}, {11, 0, 0}, {11.5f, 0, 0}, Untouched, Untouched},
         3},
        {"NaN cap is reached at once",
         {1, 3, NaN, False, True, 0},
         {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
         {{0, 0, 0}, {NaN, NaN, NaN}, Untouched, Untouched, Untouched},
         2},
        // A negative cap is crossed by the first step although it has length zero: the point
        // stays on the previous one rather than becoming 0 / 0.
        {"zero-length step across the cap",
         {1, 3, -1, False, True, 0},
         {{0, 0, 0}, {5, 0, 0}, {6, 0, 0}},
         {{0, 0, 0}, {0, 0, 0}, Untouched, Untouched, Untouched},
         2},
    };
    for (const auto kernel : test::Kernels<exports::AppendPolyline>())
        for (const auto& c : cases)
        {
            Points source = ArrayOf(c.source);
            Points blend(0);
            Points points = ArrayOf({{0, 0, 0}}, 5);
            EXPECT_EQ(Append(kernel, c.call, source, blend, points), c.returned) << c.label;
            for (std::int32_t j = 0; j < 5; ++j)
                EXPECT_TRUE(SameFloat3(c.expected[static_cast<std::size_t>(j)], points[j]))
                    << c.label << ", element " << j;
        }
}

TEST_F(AppendPolyline, BlendMixesTheSources)
{
    // 0.2 - -1 rounds to 0x3F99999A, times 0.75 is 0x3F666667, plus -1 is 0xBDCCCCC8 exactly;
    // 0.75 a + 0.25 b would give another float.
    const float blended = FromBits(0xBDCCCCC8);
    const float minusNaN = FromBits(0xFFC00000);
    const struct
    {
        const char* label;
        Float3 a, b;
        float weight;
        Float3 expected;
    } cases[] = {
        {"weight 1 gives source", {1, 2, 3}, {5, -6, 7}, 1, {1, 2, 3}},
        {"weight 0 gives blend source", {1, 2, 3}, {5, -6, 7}, 0, {5, -6, 7}},
        {"weight 0.5", {1, 2, 3}, {5, -6, 7}, 0.5f, {3, -2, 5}},
        {"b + w (a - b)", {0.2f, 0.2f, 0.2f}, {-1, -1, -1}, 0.75f, {blended, blended, blended}},
        // Two NaNs in one add or product: the written first operand's NaN comes out. a - b is
        // a's -NaN, w (a - b) the weight's quieted signalling NaN, and b + that keeps b's -NaN.
        {"NaN operand order",
         {minusNaN, minusNaN, 1},
         {1, minusNaN, minusNaN},
         FromBits(0x7F800001),
         Bits3(0x7FC00001, 0xFFC00000, 0xFFC00000)},
    };
    for (const auto kernel : test::Kernels<exports::AppendPolyline>())
        for (const auto& c : cases)
            for (const Truth blend : {True, Truth{3}})
            {
                Points source = ArrayOf({c.a});
                Points blendSource = ArrayOf({c.b});
                Points points(1, Untouched);
                EXPECT_EQ(Append(kernel, {0, 1, 0, blend, False, c.weight}, source, blendSource, points), 1)
                    << c.label;
                EXPECT_EQ(Bits(c.expected.x), Bits(points[0].x)) << c.label;
                EXPECT_EQ(Bits(c.expected.y), Bits(points[0].y)) << c.label;
                EXPECT_EQ(Bits(c.expected.z), Bits(points[0].z)) << c.label;
            }
}

// A blended point farther from the previous point than its raw point is pulled back along its
// own direction to the raw step's length, and only that length counts toward the cap.
TEST_F(AppendPolyline, BlendedPointsArePulledBackUnderTheLimit)
{
    const struct
    {
        const char* label;
        Truth limitLength;
        float maxLength;
        std::vector<Float3> expected; // points 1 and 2
        std::int32_t returned;
    } cases[] = {
        {"pulled back to the raw step", True, 10, {{0, 1, 0}, {1, 1, 0}}, 3},
        {"not without the limit", False, 10, {{0, 3, 0}, {1, 1, 0}}, 3},
        {"pulled back, then cut", True, 0.5f, {{0, 0.5f, 0}, Untouched}, 2},
        {"the raw step's length counts", True, 1.5f, {{0, 1, 0}, {0.5f, 1, 0}}, 3},
    };
    for (const auto kernel : test::Kernels<exports::AppendPolyline>())
        for (const auto& c : cases)
        {
            // weight 0: the points are the blend source, (0, 3, 0) three units up where the raw
            // step is one unit long, then (1, 1, 0), one unit from (0, 1, 0), raw sqrt(5).
            Points source = ArrayOf({{1, 0, 0}, {2, 0, 0}});
            Points blendSource = ArrayOf({{0, 3, 0}, {1, 1, 0}});
            Points points = ArrayOf({{0, 0, 0}}, 3);
            EXPECT_EQ(
                Append(kernel, {1, 2, c.maxLength, True, c.limitLength, 0}, source, blendSource, points),
                c.returned)
                << c.label;
            EXPECT_TRUE(SameFloat3(c.expected[0], points[1])) << c.label;
            EXPECT_TRUE(SameFloat3(c.expected[1], points[2])) << c.label;
        }
}

// Every array's version word mismatches for reads and writes, so each access test that is
// made calls the engine: the counts show that no access test precedes its bounds test.
TEST_F(AppendPolyline, OutOfRangeAccessesAbortWithEarlierPointsWritten)
{
    struct Range
    {
        std::int32_t minIndex, maxIndex;
    };
    const struct
    {
        const char* label;
        Call call;
        std::int32_t sourceLength;
        std::optional<Range> sourceRange, pointsRange, blendRange;
        std::string message;
        std::int32_t writtenFrom, writtenTo; // [from, to) written before the failure
        int reads, writes;
    } cases[] = {
        {"negative first", {-1, 2, 10, False, False, 1}, 5, {}, {}, {}, OutOfRange(-1, 5), 0, 0, 1, 0},
        {"points narrowed to [0, 2]",
         {0, 5, 10, False, False, 1},
         5,
         {},
         Range{0, 2},
         {},
         Restricted(3, 0, 2),
         0,
         3,
         4,
         3},
        {"previous point outside [2, 4]",
         {2, 2, 10, False, True, 1},
         5,
         {},
         Range{2, 4},
         {},
         Restricted(1, 2, 4),
         0,
         0,
         1,
         0},
        {"source narrowed to [1, 1]",
         {0, 2, 10, False, False, 1},
         5,
         Range{1, 1},
         {},
         {},
         Restricted(0, 1, 1),
         0,
         0,
         0,
         0},
        {"source runs out", {0, 4, 10, False, False, 1}, 2, {}, {}, {}, OutOfRange(2, 2), 0, 2, 2, 2},
        {"blend source narrowed to [0, 0]",
         {1, 3, 1000, True, True, 1},
         5,
         {},
         {},
         Range{0, 0},
         Restricted(1, 0, 0),
         1,
         2,
         4,
         1},
    };
    for (const auto kernel : test::Kernels<exports::AppendPolyline>())
        for (const auto& c : cases)
        {
            recording::ResetLog();
            Points source(c.sourceLength, Float3{1, 1, 1});
            Points blend(5, Float3{1, 1, 1});
            Points points(5, Untouched);
            if (c.sourceRange) source.Narrow(c.sourceRange->minIndex, c.sourceRange->maxIndex);
            if (c.pointsRange) points.Narrow(c.pointsRange->minIndex, c.pointsRange->maxIndex);
            if (c.blendRange) blend.Narrow(c.blendRange->minIndex, c.blendRange->maxIndex);
            for (Points* array : {&source, &blend, &points})
                array->SetVersionWord(11);
            EXPECT_TRUE(AbortsWith([&] { Append(kernel, c.call, source, blend, points); },
                                   IndexOutOfRangeType, c.message))
                << c.label;
            for (std::int32_t j = 0; j < 5; ++j)
            {
                const bool written = j >= c.writtenFrom && j < c.writtenTo;
                EXPECT_EQ(SameFloat3(Untouched, points[j]), !written) << c.label << ", element " << j;
            }
            EXPECT_TRUE(points.GuardsIntact()) << c.label;
            EXPECT_EQ(recording::Log().readChecks, c.reads) << c.label;
            EXPECT_EQ(recording::Log().writeChecks, c.writes) << c.label;
        }
}

// Three points appended after index 0 with blending and the limit: per point one read of
// source, one of blendSource, one of points (the previous point) and one write of points, each
// with its access test against its own array's handle.
TEST_F(AppendPolyline, EveryAccessMakesItsTest)
{
    enum Which
    {
        Source,
        Blend,
        Destination
    };
    const struct
    {
        const char* label;
        Which mismatched;
        std::uint32_t word;
        int reads, writes;
    } cases[] = {
        {"source, read bit", Source, 9, 3, 0},          {"source, write bit", Source, 10, 0, 0},
        {"blend source, read bit", Blend, 9, 3, 0},     {"points, read bit", Destination, 9, 3, 0},
        {"points, write bit", Destination, 10, 0, 3},   {"points, both bits", Destination, 11, 3, 3},
        {"points, ignored bit", Destination, 12, 0, 0},
    };
    for (const auto kernel : test::Kernels<exports::AppendPolyline>())
        for (const auto& c : cases)
        {
            Points source = ArrayOf({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
            Points blend = ArrayOf({{1, 1, 0}, {2, 1, 0}, {3, 1, 0}});
            Points points = ArrayOf({{0, 0, 0}}, 4);
            Points* const arrays[] = {&source, &blend, &points};
            arrays[c.mismatched]->SetVersionWord(c.word);
            const ArrayView mismatchedView = arrays[c.mismatched]->View();
            recording::ResetLog();
            EXPECT_EQ(Append(kernel, {1, 3, 100, True, True, 0.5f}, source, blend, points), 4) << c.label;
            EXPECT_EQ(recording::Log().readChecks, c.reads) << c.label;
            EXPECT_EQ(recording::Log().writeChecks, c.writes) << c.label;
            for (const kinema::SafetyHandle& handle : recording::Log().checkedHandles)
                EXPECT_EQ(handle.versionNode, mismatchedView.safety.versionNode) << c.label;
        }
}

TEST_F(LimitStepLength, LimitsOneStep)
{
    // Pull-back order case, worked in single precision: d = 0x4074D0D1, da = 0x4015F4F1, and
    // prev + ((p - prev) (1 / d)) da gives the point below; (p - prev) (da / d) differs.
    // Cut order case: step = 0x3FE34480, s = step + 0.3 = 0x4004D573, f = 1 - (s - 0.7) / step
    // = 0x3E66B128, and prev + (p - prev) f gives the point below; forming it as
    // prev (1 - f) + p f, or f as (max - (s - step)) / step, differs.
    const struct
    {
        const char* label;
        float maxLength;
        Truth blended;
        Float3 raw, previous, point;
        float travelled;
        TruthResult reached;
        Float3 expectedPoint;
        float expectedTravelled;
    } cases[] = {
        {"cut at the cap", 5, False, {}, {0, 0, 0}, {10, 0, 0}, 0, 1, {5, 0, 0}, 10},
        {"within the cap", 20, False, {}, {0, 0, 0}, {10, 0, 0}, 0, 0, {10, 0, 0}, 10},
        {"cap met exactly", 5, False, {}, {1, 1, 1}, {1, 3, 1}, 3, 0, {1, 3, 1}, 5},
        {"already past the cap: moved back behind previous",
         5,
         False,
         {},
         {0, 0, 0},
         {2, 0, 0},
         10,
         1,
         {-5, 0, 0},
         12},
        {"blended: pulled back to the raw length",
         20,
         True,
         {0, 0, 1},
         {0, 0, 0},
         {3, 4, 0},
         0,
         0,
         {0.6f, 0.8f, 0},
         1},
        {"blended byte 2 is false", 20, 2, {0, 0, 1}, {0, 0, 0}, {3, 4, 0}, 0, 0, {3, 4, 0}, 5},
        {"blended byte 3 is true", 20, 3, {0, 0, 1}, {0, 0, 0}, {3, 4, 0}, 0, 0, {0.6f, 0.8f, 0}, 1},
        {"blended nearer than raw stays", 20, True, {0, 0, 9}, {0, 0, 0}, {3, 4, 0}, 0, 0, {3, 4, 0}, 5},
        {"pull-back order",
         100,
         True,
         {-2, -0.5f, 0.2f},
         {0.2f, 0.3f, 0.3f},
         {0.4f, 1.25f, 4},
         0,
         0,
         Bits3(0x3EA51F7E, 0x3F61C463, 0x40243F38),
         FromBits(0x4015F4F1)},
        {"cut order",
         0.7f,
         False,
         {},
         {0.2f, 0.4f, 0.4f},
         {1.25f, -1, 0.1f},
         0.3f,
         1,
         Bits3(0x3EDF8368, 0x3DAD432C, 0x3EAA323A),
         FromBits(0x4004D573)},
        {"NaN cap is reached", NaN, False, {}, {0, 0, 0}, {1, 0, 0}, 0, 1, {NaN, NaN, NaN}, 1},
        // A zero-length step that crosses the cap leaves the point where it is.
        {"zero-length step past the cap", 5, False, {}, {1, 2, 3}, {1, 2, 3}, 7, 1, {1, 2, 3}, 7},
        {"blended onto a zero raw step", -1, True, {1, 2, 3}, {1, 2, 3}, {4, 6, 3}, 0, 1, {1, 2, 3}, 0},
    };
    for (const auto kernel : test::Kernels<exports::LimitStepLength>())
        for (const auto& c : cases)
        {
            Float3 point = c.point;
            float travelled = c.travelled;
            EXPECT_EQ(kernel(c.maxLength, c.blended, &c.raw, &c.previous, &point, &travelled), c.reached)
                << c.label;
            EXPECT_TRUE(SameFloat3(c.expectedPoint, point)) << c.label;
            EXPECT_TRUE(SameFloat(c.expectedTravelled, travelled)) << c.label;
        }
}

} // namespace
