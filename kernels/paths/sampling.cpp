#include "core/lanes.h"
#include "kernels/paths/cubic_lanes.h"
#include "kernels/paths/paths.h"

namespace kinema
{

namespace
{

// A segment shorter than 0.01 is refused: its squared length is compared with this.
constexpr float ShortestSegmentSquared = 0.0001f;
static_assert(std::bit_cast<std::uint32_t>(ShortestSegmentSquared) == 0x38D1B717u);

// Fewest chords the trimmed kernels measure a curve with.
constexpr std::int32_t FewestTrimChords = 4;

// C = start + bend (dist direction): dist scales direction first, then bend scales that.
Float3 DirectedControl(Float3 start, Float3 direction, Float3 end, float bend)
{
    const float dist = Length3(end - start);
    return Add(start, Mul(bend, Mul(dist, direction)));
}

// The curve parameter of element i, for a single index or four side by side.
// Untrimmed: t = step i.
struct ScaledIndex
{
    float step;
    float operator()(float i) const { return step * i; }
    Lanes operator()(Lanes i) const { return Mul(Broadcast(step), i); }
};
// Trimmed: t = tS + step i, the product first.
struct OffsetScaledIndex
{
    float tS, step;
    float operator()(float i) const { return Add(tS, step * i); }
    Lanes operator()(Lanes i) const { return Add(Broadcast(tS), Mul(Broadcast(step), i)); }
};

// Writes element i = CubicBezierAt(curve, parameter(i)) for i = first..last in index order,
// each an element write: bounds test, write test, store.
//
// When a leading part of the range, up to the view's maxIndex, is sure to pass both tests
// without calling the engine, it is stored four points at a time, computed side by side; a
// part that is not a whole number of fours ends with the four points that end it, storing
// again the same bits over up to three points already stored, instead of a per-element tail.
// The rest goes element by element: an index past maxIndex fails there with every element
// before it written, as it would one by one, and a version word that sends writes to the
// engine's check keeps that check between consecutive stores, since the check is engine code.
template <typename Parameter>
void WriteCurvePoints(const ArrayView* points, std::int32_t first, std::int32_t last,
                      const CubicControls& curve, Parameter parameter)
{
    std::int32_t i = first;
    const std::int32_t lastUntested = last < points->maxIndex ? last : points->maxIndex;
    // In 64 bits: a caller's maxIndex may lie anywhere, INT32_MIN included.
    if (std::int64_t{lastUntested} - first >= 3 && WritesNeedNoTests(points, first, lastUntested))
    {
        const CubicControlLanes controls = Broadcast(curve);
        unsigned char* to = ElementAddress<Float3>(points, i);
        for (; lastUntested - i >= 3; i += 4, to += 4 * sizeof(Float3))
            StoreFloat3x4(CubicBezierAt(controls, parameter(ConsecutiveIndices(i))), to);
        if (i <= lastUntested)
        {
            const std::int32_t lastFour = lastUntested - 3;
            StoreFloat3x4(CubicBezierAt(controls, parameter(ConsecutiveIndices(lastFour))),
                          ElementAddress<Float3>(points, lastFour));
            i = lastUntested + 1;
        }
    }
    for (; i <= last; ++i)
        WriteElement(points, i, CubicBezierAt(curve, parameter(static_cast<float>(i))));
}

// The two trimmed kernels once their middle control is known; middleControl() is formed
// only when the path passed the straight-distance tests.
template <typename MiddleControl>
TruthResult SampleTrimmedCurve(std::int32_t count, Float3 start, Float3 end, const ArrayView* points,
                               float minLength, float startTrim, float endTrim, MiddleControl middleControl)
{
    const float dist = Length3(end - start);
    const float trims = Add(startTrim, endTrim);
    // Written as a > b so that a NaN on either side passes.
    if (trims > dist) return ToTruthResult(false);
    if (minLength > dist - trims) return ToTruthResult(false);

    const CubicControls curve = QuadraticToCubic(start, middleControl(), end);

    float tS = 0.0f;
    float tE = 1.0f;
    if (startTrim > 0.0f || endTrim > 0.0f)
    {
        // max(count / 2, 4), count / 2 truncating toward zero: every count up to 9, zero and
        // negative ones included, is measured with 4 chords.
        std::int32_t chords = count / 2;
        if (chords < FewestTrimChords) chords = FewestTrimChords;
        const float length = CubicChordSum(curve, chords);
        if (trims > length) return ToTruthResult(false);
        if (minLength > length - trims) return ToTruthResult(false);
        // A NaN trim fails its own > 0 test and leaves its end untrimmed.
        if (startTrim > 0.0f) tS = startTrim / length;
        if (endTrim > 0.0f) tE = (length - endTrim) / length;
    }

    if (count <= 0) return ToTruthResult(true);
    if (count == 1)
    {
        WriteElement(points, 0, CubicBezierAt(curve, tS));
        return ToTruthResult(true);
    }
    // A division, and t = tS + step i per point rather than a running sum, so that the
    // rounding of one point does not carry into the next.
    const float step = (tE - tS) / static_cast<float>(count - 1);
    WriteCurvePoints(points, 0, count - 1, curve, OffsetScaledIndex{tS, step});
    return ToTruthResult(true);
}

void SampleDirectedCurveInto(const ArrayView* points, std::int32_t count, float bend, const Float3* start,
                             const Float3* direction, const Float3* end)
{
    WriteElement(points, 0, *start); // whatever count is, also 0 and negative
    if (count < 2) return;
    const Float3 control = DirectedControl(*start, *direction, *end, bend);
    const CubicControls curve = QuadraticToCubic(*start, control, *end);
    // A rounded reciprocal times i: the last t can miss 1 (count 42 gives 1 - 2^-24), so the
    // last point meets end only to rounding.
    const float step = 1.0f / static_cast<float>(count - 1);
    WriteCurvePoints(points, 1, count - 1, curve, ScaledIndex{step});
}

} // namespace

TruthResult SampleDirectedCurveTrimmed(std::int32_t count, float bend, const Float3* start,
                                       const Float3* direction, const Float3* end, const ArrayView* points,
                                       float minLength, float startTrim, float endTrim)
{
    const Float3 from = *start, to = *end, heading = *direction;
    return SampleTrimmedCurve(count, from, to, points, minLength, startTrim, endTrim,
                              [&]
                              {
                                  // bend > 0, not !(bend <= 0): a NaN bend takes the straight line.
                                  if (bend > 0.0f) return DirectedControl(from, heading, to, bend);
                                  return Add(from, (to - from) * 0.5f); // straight: the midpoint
                              });
}

TruthResult SampleQuadraticCurveTrimmed(std::int32_t count, const Float3* start, const Float3* control,
                                        const Float3* end, const ArrayView* points, float minLength,
                                        float startTrim, float endTrim)
{
    const Float3 middle = *control;
    return SampleTrimmedCurve(count, *start, *end, points, minLength, startTrim, endTrim,
                              [&] { return middle; });
}

void SampleDirectedCurve(std::int32_t count, float bend, const Float3* start, const Float3* direction,
                         const Float3* end, const ArrayView* points)
{
    SampleDirectedCurveInto(points, count, bend, start, direction, end);
}

void SampleDirectedCurveWholeArray(std::int32_t count, float bend, const Float3* start,
                                   const Float3* direction, const Float3* end, const ArrayView* points)
{
    const ArrayView whole = WholeRangeView(points);
    SampleDirectedCurveInto(&whole, count, bend, start, direction, end);
}

TruthResult SampleTrimmedSegment(const Float3* start, const Float3* end, float startTrim, float endTrim,
                                 const ArrayView* points)
{
    const Float3 from = *start, to = *end;
    const Float3 d = to - from;
    const float q = LengthSquared3(d);
    if (ShortestSegmentSquared > q) return ToTruthResult(false); // too short (a NaN passes)

    // The reciprocal is a division of the rounded square root, then three products.
    const Float3 unit = Mul(d, 1.0f / Sqrt(q));
    const Float3 trimmedStart = Add(from, Mul(startTrim, unit));
    const Float3 trimmedEnd = to - Mul(endTrim, unit);

    const Float3 toEnd = to - trimmedStart;
    const Float3 along = trimmedEnd - trimmedStart;
    const Float3 a = Mul(toEnd, 1.0f / Length3(toEnd));
    const Float3 b = Mul(along, 1.0f / Length3(along));
    // Reversed: overlapping trims. A zero-length direction makes the dot NaN and passes.
    if (0.0f > Dot3(a, b)) return ToTruthResult(false);

    WriteElement(points, 0, trimmedStart);
    WriteElement(points, 1, Add(along * 0.5f, trimmedStart)); // (Q - P) 0.5 + P
    WriteElement(points, 2, trimmedEnd);
    return ToTruthResult(true);
}

} // namespace kinema
