#include "core/arithmetic.h"
#include "kernels/geometry/geometry.h"

#include <bit>

namespace kinema
{

namespace
{

constexpr float RescaleTolerance = 1e-6f; // 0x358637BD
static_assert(std::bit_cast<std::uint32_t>(RescaleTolerance) == 0x358637BDu);

// numerator / denominator where the two differ by more than eps, else +0. The test is
// written "greater than" so that a NaN difference or a NaN eps gives 0.
inline float RatioIfChanged(float numerator, float denominator, float eps)
{
    return Abs(numerator - denominator) > eps ? numerator / denominator : 0.0f;
}

// The largest of three, a NaN dropped whenever the other operand is a number.
inline float NanIgnoringMax3(float x, float y, float z)
{
    return NanIgnoringMax(NanIgnoringMax(x, y), z);
}

} // namespace

void FitScale3(const Float3* extent, const Float3* limit, const Float3* value, float margin, Float3* out)
{
    const Float3 e = *extent, l = *limit, v = *value;
    const Float3 r{e.x / Add(margin, l.x), e.y / Add(margin, l.y), e.z / Add(margin, l.z)};
    const float m = NanIgnoringMax3(r.x, r.y, r.z);
    *out = {v.x / m, v.y / m, v.z / m}; // divided, not multiplied by 1 / m
}

void ChangedAxisRatio3(const Float3* a, const Float3* b, Float3* out, float eps)
{
    const Float3 va = *a, vb = *b;
    *out = {RatioIfChanged(va.x, vb.x, eps), RatioIfChanged(va.y, vb.y, eps),
            RatioIfChanged(va.z, vb.z, eps)};
}

void ChangedAxisRatio3WritingAsItGoes(const Float3* a, const Float3* b, Float3* out, float eps)
{
    // Clear first, then read and write one axis at a time: an out that is a or b is read
    // after it has been cleared or partly written. Float3 pointers may alias one another,
    // so the compiler keeps each load after the stores before it.
    *out = {0.0f, 0.0f, 0.0f};
    const float ax = a->x, bx = b->x;
    if (Abs(ax - bx) > eps) out->x = ax / bx;
    const float ay = a->y, by = b->y;
    if (Abs(ay - by) > eps) out->y = ay / by;
    const float az = a->z, bz = b->z;
    if (Abs(az - bz) > eps) out->z = az / bz;
}

float RescaledHalfExtent3(const Float3* a, const Float3* b, const Float3* size, float base)
{
    const Float3 from = *a, to = *b, s = *size;
    const float largestSize = NanIgnoringMax3(s.x, s.y, s.z);
    // The changed-axis ratio with the operands swapped (to over from) and a fixed tolerance.
    const Float3 f{RatioIfChanged(to.x, from.x, RescaleTolerance),
                   RatioIfChanged(to.y, from.y, RescaleTolerance),
                   RatioIfChanged(to.z, from.z, RescaleTolerance)};
    const float largestRescaled = NanIgnoringMax3(Mul(s.x, f.x), Mul(s.y, f.y), Mul(s.z, f.z));
    const float larger = NanIgnoringMax(largestSize, largestRescaled);
    return Add(base, larger * 0.5f);
}

} // namespace kinema
