#include "kernels/paths/paths.h"

#include <algorithm>
#include <cstdint>

namespace kinema
{

namespace
{

// The first half of the length-limited step: how long the step is, and where a blended point
// that overshoots the raw step ends up.
struct MeasuredStep
{
    Float3 point;
    float length;
    bool pulledBack;
};

MeasuredStep MeasureStep(Float3 previous, Float3 point, Float3 raw, bool blended)
{
    const Float3 offset = point - previous;
    const float d = Length3(offset);
    if (blended)
    {
        const float da = Length3(raw - previous);
        // Pulled back along its own direction to the raw step's length. The unit vector is
        // formed first (a product with the rounded reciprocal), then scaled by da.
        if (d > da) return {Add(previous, Mul(Mul(offset, 1.0f / d), da)), da, true};
    }
    return {point, d, false};
}

// The cap holds while maxLength >= s; a NaN on either side counts as reaching it.
bool CapReached(float maxLength, float travelled)
{
    return !(maxLength >= travelled);
}

// The point on the step at which the length equals maxLength:
//   previous + (point - previous) f,  f = 1 - (travelled - maxLength) / step
Float3 CutAtCap(Float3 previous, Float3 point, float step, float travelled, float maxLength)
{
    // zero-length: the cut would be 0 / 0; the point stays where it is (on previous).
    if (step == 0.0f) return point;
    const float f = 1.0f - (travelled - maxLength) / step;
    return Add(previous, Mul(point - previous, f));
}

// The loop, for either kind of access (TestedAccess, UntestedAccess): the same reads,
// arithmetic and writes in the same order. It is laid out only inside the two flattened
// functions below, whose helpers inline with it (called from LimitStepLength as well, the
// step's helpers would otherwise stay out of line and pass their points through memory).
template <typename Access>
std::int32_t AppendPoints(std::int32_t first, std::int32_t count, float maxLength, bool blend,
                          bool limitLength, float weight, const ArrayView* source,
                          const ArrayView* blendSource, const ArrayView* points)
{
    float travelled = 0.0f;
    Float3 written{}; // the point this loop wrote last
    for (std::int32_t i = 0;; ++i)
    {
        const Float3 raw = Access::Read(source, i);
        Float3 point = raw;
        if (blend)
        {
            const Float3 other = Access::Read(blendSource, i);
            point = Add(other, Mul(weight, raw - other));
        }

        const std::int32_t j = first + i;
        if (limitLength && j > 0)
        {
            // The point before: written in this call, or by an earlier one when i is 0. Without
            // tests to make, the one written in this call comes from a register: the same bits,
            // without the load waiting on the store (a 12-byte store read back as three floats,
            // which cost this loop about an eighth of its time on the machine it was tuned on).
            const Float3 previous = !Access::Tested && i > 0 ? written : Access::Read(points, j - 1);
            const MeasuredStep step = MeasureStep(previous, point, raw, blend);
            travelled = Add(travelled, step.length);
            if (CapReached(maxLength, travelled))
            {
                Access::Write(points, j, CutAtCap(previous, step.point, step.length, travelled, maxLength));
                return j + 1;
            }
            point = step.point;
        }

        Access::Write(points, j, point);
        written = point;
        // Stops at length, not at maxIndex: a narrowed view fails the bounds test past it.
        if (i + 1 >= count || first + i + 1 >= points->length) return first + i + 1;
    }
}

// Every access tested, the options looked at in the loop: the simple path, and the only one
// of the reference build.
[[gnu::flatten, gnu::noinline]] std::int32_t
AppendTested(std::int32_t first, std::int32_t count, float maxLength, bool blend, bool limitLength,
             float weight, const ArrayView* source, const ArrayView* blendSource, const ArrayView* points)
{
    return AppendPoints<TestedAccess<Float3>>(first, count, maxLength, blend, limitLength, weight, source,
                                              blendSource, points);
}

// No access tested, for a call whose tests were all decided before the loop. The loop is laid
// out once for each combination of the options, so that each does only its own work (without
// them, a copy). It runs on copies of the records the tests were decided on, which it keeps in
// registers: a store into an array might otherwise have changed them. blendSource is looked
// at only when blending.
[[gnu::flatten, gnu::noinline]] std::int32_t
AppendUntested(std::int32_t first, std::int32_t count, float maxLength, bool blend, bool limitLength,
               float weight, const ArrayView* source, const ArrayView* blendSource, const ArrayView* points)
{
    const ArrayView sourceView = *source, pointsView = *points;
    const ArrayView blendView = blend ? *blendSource : ArrayView{};
    const auto append = [&](bool blendOption, bool limitOption)
    {
        return AppendPoints<UntestedAccess<Float3>>(first, count, maxLength, blendOption, limitOption, weight,
                                                    &sourceView, &blendView, &pointsView);
    };
    if (blend) return limitLength ? append(true, true) : append(true, false);
    return limitLength ? append(false, true) : append(false, false);
}

// Whether every access the loop can make would pass its tests without calling the engine, so
// that none needs making. Without a cap the loop runs n = min(count, length - first) times:
// it reads source (and blendSource) at 0..n-1, with the limit points at j - 1 for each
// j = first + i above 0, and writes points at first..first+n-1. A cap that stops it earlier
// makes a part of these accesses. The version words are read once, here, for the whole call.
bool AppendNeedsNoTests(std::int32_t first, std::int32_t count, bool blend, bool limitLength,
                        const ArrayView* source, const ArrayView* blendSource, const ArrayView* points)
{
    // first < length, so n >= 1 and first + n - 1 <= length - 1 cannot overflow.
    const auto n =
        static_cast<std::int32_t>(std::min<std::int64_t>(count, std::int64_t{points->length} - first));
    const std::int32_t lastPoint = first + (n - 1);
    return ReadsNeedNoTests(source, 0, n - 1) && (!blend || ReadsNeedNoTests(blendSource, 0, n - 1)) &&
           (!limitLength || lastPoint < 1 ||
            ReadsNeedNoTests(points, std::max(first, 1) - 1, lastPoint - 1)) &&
           WritesNeedNoTests(points, first, lastPoint);
}

} // namespace

std::int32_t AppendPolyline(std::int32_t first, std::int32_t count, float maxLength, Truth blend,
                            Truth limitLength, float weight, const ArrayView* source,
                            const ArrayView* blendSource, const ArrayView* points)
{
    if (!(count > 0 && first < points->length)) return first; // nothing read, nothing written

    const bool blended = IsTrue(blend), limited = IsTrue(limitLength);
    if (AppendNeedsNoTests(first, count, blended, limited, source, blendSource, points))
        return AppendUntested(first, count, maxLength, blended, limited, weight, source, blendSource, points);
    return AppendTested(first, count, maxLength, blended, limited, weight, source, blendSource, points);
}

TruthResult LimitStepLength(float maxLength, Truth blended, const Float3* raw, const Float3* previous,
                            Float3* point, float* travelled)
{
    const Float3 start = *previous;
    const MeasuredStep step = MeasureStep(start, *point, *raw, IsTrue(blended));
    if (step.pulledBack) *point = step.point; // at once, before travelled is touched

    const float s = Add(step.length, *travelled);
    *travelled = s;
    if (!CapReached(maxLength, s)) return ToTruthResult(false);

    *point = CutAtCap(start, step.point, step.length, s, maxLength);
    return ToTruthResult(true);
}

} // namespace kinema
