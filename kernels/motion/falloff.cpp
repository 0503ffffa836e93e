#include "core/arithmetic.h"
#include "kernels/motion/motion.h"

// Sums and products of two inputs that may hold different NaNs go through Add and
// Mul, so that both artifacts return the NaN of the operand written first.
namespace kinema
{

namespace
{

constexpr float SmallestMargin = 0.125f;

// upper (1 - Clamp01(x)), then the upper bound, then the lower bound last: lower wins over
// upper where they cross, and a NaN falling value gives the larger of the two.
float FalloffWeight(float x, float lower, float upper)
{
    const float falling = Mul(upper, 1.0f - Clamp01(x));
    return NanIgnoringMax(lower, NanIgnoringMin(upper, falling));
}

float Margin(float marginCap, float length)
{
    return Max(NanIgnoringMin(marginCap, length), SmallestMargin);
}

// marginOut, then stepOut, then out; direction is read last, so any of the three may alias it.
void WriteShortened(float length, float step, float margin, const Float3* direction, Float3* out,
                    float* stepOut, float* marginOut)
{
    *marginOut = margin;
    *stepOut = step;
    const float remaining = length - step;
    *out = Mul(remaining, *direction);
}

} // namespace

void SquaredDistanceFalloff(const Float3* pointA, const Float3* pointB, float rangeSquared, float scale,
                            float lower, float upper, float* out)
{
    const Float3 d = *pointB - *pointA;
    const float squaredDistance = Dot3(d, d);
    *out = Mul(scale, FalloffWeight(squaredDistance / rangeSquared, lower, upper));
}

void Falloff(float scale, float value, float range, float lower, float upper, float* out)
{
    *out = Mul(scale, FalloffWeight(value / range, lower, upper));
}

void ShortenAlongDirection(float progress, float length, float marginCap, const Float3* direction,
                           Float3* out, float* stepOut, float* marginOut)
{
    const float margin = Margin(marginCap, length);
    const float step = Mul(progress, Add(length, margin));
    WriteShortened(length, step, margin, direction, out, stepOut, marginOut);
}

void ShortenAlongDirectionBounded(float progress, float length, float travel, float marginCap,
                                  const Float3* direction, Float3* out, float* stepOut, float* marginOut)
{
    float margin = Margin(marginCap, length);
    if (Add(length, margin) > marginCap)
        margin = Max(NanIgnoringMin(margin, marginCap - length), SmallestMargin);
    const float step = Mul(progress, Add(travel, margin));
    WriteShortened(length, step, margin, direction, out, stepOut, marginOut);
}

} // namespace kinema
