#include "jobs/baked_curve.h"

#include "core/arithmetic.h"

namespace kinema
{

namespace
{

float Sample(const BakedCurve* curve, std::int32_t index)
{
    return ReadElement<float>(&curve->samples, index);
}

// v - trunc(v): exact in single precision; NaN for an infinite v.
float Frac(float v)
{
    return v - Trunc(v);
}

// A triangle wave of period 2, 0 at even and 1 at odd integers. A NaN distance (from an
// infinite x) clamps to 2 and so maps to 0.
float PingPongMap(float x)
{
    float t = Floor(x * 0.5f);
    t = t + t;
    const float d = Clamp(x - t, 0.0f, 2.0f); // max(min(d, 2), 0)
    return 1.0f - Abs(d + -1.0f);
}

} // namespace

float EvaluateBakedCurve(const BakedCurve* curve, float x)
{
    const std::int32_t n = curve->samples.length;
    if (n == 1) return Sample(curve, 0);

    // Written as x < 0 and x > 1: a NaN passes both and goes on to the interpolation.
    if (x < 0.0f)
    {
        if (curve->preWrapMode == PingPong)
            x = PingPongMap(x);
        else if (curve->preWrapMode == Loop)
            x = 1.0f - Frac(Abs(x));
        else
            return Sample(curve, 0);
    }
    else if (x > 1.0f)
    {
        if (curve->postWrapMode == PingPong)
            x = PingPongMap(x);
        else if (curve->postWrapMode == Loop)
            x = Frac(x);
        else
            return Sample(curve, LastIndex(n));
    }

    return InterpolateBakedCurve<TestedAccess<float>>(curve, x);
}

} // namespace kinema
