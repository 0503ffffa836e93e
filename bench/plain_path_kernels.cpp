// Plain references of the array kernels: one point per step of an ordinary loop, stored
// straight into the elements. Compiled twice: as written, with the loop vectoriser off, and
// with KINEMA_PLAIN_VECTORISED_LOOPS into plain::vectorised, the loops left to the vectoriser.

#include "bench/plain_kernels.h"
#include "bench/plain_math.h"

#include <cmath>

#if KINEMA_PLAIN_VECTORISED_LOOPS
namespace plain::vectorised
#else
namespace plain
#endif
{

namespace
{

// Weight that places each inner point of the degree-elevated cubic two thirds of the way from its
// endpoint toward the quadratic control.
constexpr float TwoThirds = 0.6666667f;

// Four control points of a cubic Bézier, where p0 and p3 are the endpoints the curve passes
// through.
struct Cubic
{
    Float3 p0, p1, p2, p3;
};

Cubic QuadraticToCubic(Float3 start, Float3 control, Float3 end)
{
    // Degree elevation: the cubic built this way traces the same curve as the quadratic (start,
    // control, end), so one cubic evaluator serves both kinds of path.
    return {start, start + (control - start) * TwoThirds, end + (control - end) * TwoThirds, end};
}

Float3 CubicAt(const Cubic& c, float t)
{
    // The Bernstein weights (1-t)^3, 3t(1-t)^2, 3t^2(1-t) and t^3 are built from powers of u and
    // t, and are summed in a fixed order, p0 and p1 first; at t = 0.5 they are 0.125, 0.375, 0.375
    // and 0.125.
    const float u = 1.0f - t;
    const float uu = u * u;
    const float uuu = u * uu;
    const float tt = t * t;
    const float ttt = t * tt;
    const float w0 = uuu;
    const float w1 = t * (uu * 3.0f);
    const float w2 = tt * (u * 3.0f);
    const float w3 = ttt;
    return ((w0 * c.p0 + w1 * c.p1) + w2 * c.p2) + w3 * c.p3;
}

// Approximates arc length by count chords between samples at t = i/count, where previous starts at
// p0 so t = 0 is never evaluated; a zero or negative count gives 0.
float ChordSum(const Cubic& c, std::int32_t count)
{
    if (count <= 0) return 0.0f;
    const float n = static_cast<float>(count);
    Float3 previous = c.p0;
    float sum = 0.0f;
    for (std::int32_t i = 1; i <= count; ++i)
    {
        const Float3 p = CubicAt(c, static_cast<float>(i) / n);
        sum = sum + Length3(previous - p);
        previous = p;
    }
    return sum;
}

Float3 DirectedControl(Float3 start, Float3 direction, Float3 end, float bend)
{
    // The control lies bend times the start-to-end distance along direction from start; direction
    // is used as given, so its length scales the offset too.
    return start + bend * (Length3(end - start) * direction);
}

bool SampleTrimmed(std::int32_t count, Float3 start, Float3 control, Float3 end, Float3* points,
                   float minLength, float startTrim, float endTrim)
{
    const float dist = Length3(end - start);
    const float trims = startTrim + endTrim;
    // Any failure against the straight distance would also fail against the chord sum, which is
    // never below it, so these two tests spare the length pass.
    if (trims > dist) return false;
    if (minLength > dist - trims) return false;
    const Cubic c = QuadraticToCubic(start, control, end);

    float tS = 0.0f, tE = 1.0f;
    if (startTrim > 0.0f || endTrim > 0.0f)
    {
        // Chord count is half the point count, with anything under 5 set to 4: count 2 gives 4
        // chords, count 20 gives 10.
        std::int32_t chords = count / 2;
        if (chords < 5) chords = 4;
        const float length = ChordSum(c, chords);
        if (trims > length) return false;
        if (minLength > length - trims) return false;
        // Trims become parameters as fractions of the chord length, as if length grew evenly with
        // t: length 10, startTrim 1 and endTrim 2 give tS 0.1 and tE 0.8.
        if (startTrim > 0.0f) tS = startTrim / length;
        if (endTrim > 0.0f) tE = (length - endTrim) / length;
    }
    // The fit tests above run even for count <= 0, so the result still reports whether the trimmed
    // curve is long enough while nothing is written.
    if (count <= 0) return true;
    if (count == 1)
    {
        points[0] = CubicAt(c, tS);
        return true;
    }
    // Points are evenly spaced in t from tS to tE inclusive: count 3 with tS 0.1 and tE 0.8 gives
    // a step of 0.35 and t = 0.1, 0.45, 0.8.
    const float step = (tE - tS) / static_cast<float>(count - 1);
    for (std::int32_t i = 0; i < count; ++i)
        points[i] = CubicAt(c, tS + step * static_cast<float>(i));
    return true;
}

} // namespace

float CubicBezierLength(const Float3* p0, const Float3* p1, const Float3* p2, const Float3* p3,
                        std::int32_t count)
{
    // Here count is the chord count of the approximation, not a number of output points.
    return ChordSum({*p0, *p1, *p2, *p3}, count);
}

void SampleDirectedCurve(std::int32_t count, float bend, const Float3* start, const Float3* direction,
                         const Float3* end, Float3* points)
{
    // points[0] is written before count is checked, so points needs one element even for count 0;
    // the loop starts at 1 and its last t is exactly 1.
    points[0] = *start;
    if (count < 2) return;
    const Cubic c = QuadraticToCubic(*start, DirectedControl(*start, *direction, *end, bend), *end);
    const float step = 1.0f / static_cast<float>(count - 1);
    for (std::int32_t i = 1; i < count; ++i)
        points[i] = CubicAt(c, step * static_cast<float>(i));
}

bool SampleDirectedCurveTrimmed(std::int32_t count, float bend, const Float3* start, const Float3* direction,
                                const Float3* end, Float3* points, float minLength, float startTrim,
                                float endTrim)
{
    // Without a positive bend the path is straight: the control is the midpoint.
    const Float3 control =
        bend > 0.0f ? DirectedControl(*start, *direction, *end, bend) : *start + (*end - *start) * 0.5f;
    return SampleTrimmed(count, *start, control, *end, points, minLength, startTrim, endTrim);
}

bool SampleQuadraticCurveTrimmed(std::int32_t count, const Float3* start, const Float3* control,
                                 const Float3* end, Float3* points, float minLength, float startTrim,
                                 float endTrim)
{
    return SampleTrimmed(count, *start, *control, *end, points, minLength, startTrim, endTrim);
}

std::int32_t AppendPolyline(std::int32_t first, std::int32_t count, float maxLength, bool blend,
                            bool limitLength, float weight, const Float3* source, const Float3* blendSource,
                            Float3* points, std::int32_t pointsLength)
{
    // Returns first unchanged when there is nothing to copy or no room; otherwise the result is
    // the index after the last written point.
    if (!(count > 0 && first < pointsLength)) return first;
    float travelled = 0.0f;
    for (std::int32_t i = 0;; ++i)
    {
        const Float3 a = source[i];
        Float3 p = a;
        if (blend)
        {
            const Float3 b = blendSource[i];
            // Blends the source point toward blendSource: weight 1 keeps source, weight 0 takes
            // blendSource.
            p = b + weight * (a - b);
        }
        const std::int32_t j = first + i;
        // The length limit needs a predecessor, so the very first array slot is never limited;
        // previous may lie before first, from an earlier call, while travelled counts only this
        // call's steps.
        if (limitLength && j > 0)
        {
            const Float3 previous = points[j - 1];
            const float d = Length3(p - previous);
            float step = d;
            if (blend)
            {
                const float da = Length3(a - previous);
                // Blending never lengthens a step: with previous at the origin, a at (1,0,0) and
                // blended p at (0,2,0), d is 2 and da is 1, so p is pulled back to (0,1,0).
                if (d > da)
                {
                    p = previous + ((p - previous) * (1.0f / d)) * da;
                    step = da;
                }
            }
            travelled = travelled + step;
            // The negated test also ends on NaN. Past the budget, the point is cut back to the
            // fraction of the step that fits: maxLength 5, travelled 6 and step 2 give f = 0.5,
            // halfway along the step.
            if (!(maxLength >= travelled))
            {
                // A zero-length step leaves the point where it is: the cut would divide 0 by 0.
                if (step != 0.0f)
                {
                    const float f = 1.0f - (travelled - maxLength) / step;
                    p = previous + (p - previous) * f;
                }
                points[j] = p;
                return j + 1;
            }
        }
        points[j] = p;
        // Stops once count source points are used or points is full, whichever comes first.
        if (i + 1 >= count || first + i + 1 >= pointsLength) return first + i + 1;
    }
}

} // namespace
