#include "core/fast_paths.h"
#include "core/lanes.h"
#include "kernels/paths/cubic_lanes.h"
#include "kernels/paths/paths.h"

namespace kinema
{

Float3 CubicBezierAt(const CubicControls& c, float t)
{
    const float u = 1.0f - t;
    const float uu = Mul(u, u);
    const float uuu = Mul(u, uu);
    const float tt = Mul(t, t);
    const float ttt = Mul(t, tt);
    // The 3 joins uu and u first: t (uu 3) and tt (u 3), not (t uu) 3 or (tt u) 3.
    const float w0 = uuu;
    const float w1 = Mul(t, uu * 3.0f);
    const float w2 = Mul(tt, u * 3.0f);
    const float w3 = ttt;
    // ((w0 P0 + w1 P1) + w2 P2) + w3 P3, left to right; a pairwise sum rounds differently when
    // one term dwarfs the others.
    return Add(Add(Add(Mul(w0, c.p0), Mul(w1, c.p1)), Mul(w2, c.p2)), Mul(w3, c.p3));
}

Float3 ElevatedControl(Float3 endpoint, Float3 control)
{
    // The difference, then the product, then the sum; endpoint (1 - k) + control k is the
    // same on paper and rounds differently.
    return Add(endpoint, (control - endpoint) * TwoThirds);
}

CubicControls QuadraticToCubic(Float3 start, Float3 control, Float3 end)
{
    return {start, ElevatedControl(start, control), ElevatedControl(end, control), end};
}

float CubicChordSum(const CubicControls& c, std::int32_t count)
{
    if (count <= 0) return 0.0f;
    const float n = static_cast<float>(count);
    Float3 previous = c.p0;
    float sum = 0.0f;
    // 64 bits, so that the count INT32_MAX ends the loop instead of overflowing.
    std::int64_t i = 1;
    // Only a count that fills a block sets up the lanes: broadcasting the controls costs a short
    // curve more than its chords.
    if (FastPaths && count >= 4)
    {
        // Four points side by side, each chord measured in its lane from the point before it
        // (the first from the last point of the block before); the chords then join the sum
        // one by one in index order, as below.
        const CubicControlLanes controls = Broadcast(c);
        const Lanes countLanes = Broadcast(n);
        for (; count - i >= 3; i += 4)
        {
            const Float3Lanes points =
                CubicBezierAt(controls, Div(ConsecutiveIndices(static_cast<std::int32_t>(i)), countLanes));
            const Float3Lanes before = {ShiftedIn(previous.x, points.x), ShiftedIn(previous.y, points.y),
                                        ShiftedIn(previous.z, points.z)};
            const Lanes chords = Sqrt(LengthSquared3(Sub(before, points)));
            sum = Add(sum, Lane<0>(chords));
            sum = Add(sum, Lane<1>(chords));
            sum = Add(sum, Lane<2>(chords));
            sum = Add(sum, Lane<3>(chords));
            previous = Lane<3>(points);
        }
    }
    for (; i <= count; ++i)
    {
        // A division per chord, not a product with 1 / n: the last t is n / n = 1 exactly, so
        // the last chord ends at P3.
        const float t = static_cast<float>(i) / n;
        const Float3 point = CubicBezierAt(c, t);
        sum = Add(sum, Length3(previous - point));
        previous = point;
    }
    return sum;
}

void CubicBezierPoint(const Float3* p0, const Float3* p1, const Float3* p2, const Float3* p3, float t,
                      Float3* out)
{
    const CubicControls controls{*p0, *p1, *p2, *p3};
    *out = CubicBezierAt(controls, t);
}

void QuadraticBezierPoint(const Float3* p0, const Float3* p1, const Float3* p2, float t, Float3* out)
{
    const Float3 a = *p0, b = *p1, c = *p2;
    const float u = 1.0f - t;
    const float w0 = Mul(u, u);
    const float w1 = Mul(t, u + u);
    const float w2 = Mul(t, t);
    *out = Add(Add(Mul(w0, a), Mul(w1, b)), Mul(w2, c)); // (w0 p0 + w1 p1) + w2 p2
}

void QuadraticToCubicControls(const Float3* start, const Float3* control, const Float3* end, Float3* out0,
                              Float3* out1, Float3* out2, Float3* out3)
{
    // Each output reads the inputs afresh, after the outputs before it were stored.
    *out0 = *start;
    *out1 = ElevatedControl(*start, *control);
    *out2 = ElevatedControl(*end, *control);
    *out3 = *end;
}

float QuadraticBiasLerp(float from, float to, float t, float bias)
{
    const float m = Add(Add(from, to) * 0.5f, Mul(to - from, bias)); // (from + to) 0.5 + (to - from) bias
    const float u = 1.0f - t;
    const float a = Add(Mul(from, u), Mul(t, m)); // from u + t m
    const float b = Add(Mul(to, t), Mul(u, m));   // to t + u m
    return Add(Mul(u, a), Mul(t, b));             // u a + t b
}

float CubicBezierLength(const Float3* p0, const Float3* p1, const Float3* p2, const Float3* p3,
                        std::int32_t count)
{
    const CubicControls controls{*p0, *p1, *p2, *p3};
    return CubicChordSum(controls, count);
}

} // namespace kinema
