#include "kernels/paths/paths.h"

namespace burst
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

} // namespace

std::int32_t AppendPolyline(std::int32_t first, std::int32_t count, float maxLength, Truth blend,
                            Truth limitLength, float weight, const ArrayView* source,
                            const ArrayView* blendSource, const ArrayView* points)
{
    if (!(count > 0 && first < points->length)) return first; // nothing read, nothing written

    float travelled = 0.0f;
    for (std::int32_t i = 0;; ++i)
    {
        const Float3 raw = ReadElement<Float3>(source, i);
        Float3 point = raw;
        if (IsTrue(blend))
        {
            const Float3 other = ReadElement<Float3>(blendSource, i);
            point = Add(other, Mul(weight, raw - other));
        }

        const std::int32_t j = first + i;
        if (IsTrue(limitLength) && j > 0)
        {
            // The point before: written in this call, or by an earlier one when i is 0.
            const Float3 previous = ReadElement<Float3>(points, j - 1);
            const MeasuredStep step = MeasureStep(previous, point, raw, IsTrue(blend));
            travelled = Add(travelled, step.length);
            if (CapReached(maxLength, travelled))
            {
                WriteElement(points, j, CutAtCap(previous, step.point, step.length, travelled, maxLength));
                return j + 1;
            }
            point = step.point;
        }

        WriteElement(points, j, point);
        // Stops at length, not at maxIndex: a narrowed view fails the bounds test past it.
        if (i + 1 >= count || first + i + 1 >= points->length) return first + i + 1;
    }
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

} // namespace burst
