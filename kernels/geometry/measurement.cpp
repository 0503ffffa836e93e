#include "core/arithmetic.h"
#include "core/sleef_math.h"
#include "kernels/geometry/geometry.h"

#include <bit>

namespace kinema
{

namespace
{

constexpr float SmallestNormal = 1.1754944e-38f; // 0x00800000
static_assert(std::bit_cast<std::uint32_t>(SmallestNormal) == 0x00800000u);

constexpr float AngleDenominatorFloor = 1e-15f; // 0x26901D7D
static_assert(std::bit_cast<std::uint32_t>(AngleDenominatorFloor) == 0x26901D7Du);

} // namespace

float DistanceSquared3(const Float3* a, const Float3* b)
{
    const Float3 d = *a - *b;
    return LengthSquared3(d);
}

TruthResult ApproximatelyEqual3(const Float3* a, const Float3* b, float eps)
{
    // Written as eps > |difference| so that a NaN on either side is "not equal".
    const Float3 va = *a, vb = *b;
    return ToTruthResult(eps > Abs(va.x - vb.x) && eps > Abs(va.y - vb.y) && eps > Abs(va.z - vb.z));
}

void DistanceToLine3(const Float3* origin, const Float3* point, const Float3* direction, float* distance)
{
    const Float3 u = *direction;
    const Float3 d = *point - *origin;
    const float s = Dot3(d, u);
    const Float3 p = d - u * s;
    *distance = Length3(p);
}

void ProjectedLengthAndAlignment3(const Float3* a, const Float3* b, const Float3* axis,
                                  float* projectedLength, float* alignment)
{
    const Float3 w = *axis;
    const Float3 d = *a - *b;
    const float k = Dot3(d, w) / Dot3(w, w); // zero axis: 0/0
    const float length = Length3(w * k);

    // Safe normalisation of d: below the smallest normal the reciprocal root would overflow.
    const float q = LengthSquared3(d);
    Float3 n{0.0f, 0.0f, 0.0f};
    if (q > SmallestNormal) n = d * (1.0f / Sqrt(q));

    *projectedLength = length;
    *alignment = Dot3(w, n);
}

void AngleBetweenDegrees3(const Float3* a, const Float3* b, float* angle)
{
    const Float3 va = *a, vb = *b;
    // One root of the product, not a product of two roots: the two round differently.
    const float den = Sqrt(Mul(LengthSquared3(va), LengthSquared3(vb)));
    if (AngleDenominatorFloor > den) // NaN passes on to the clamp
    {
        *angle = 0.0f;
        return;
    }
    // NaN -> 1; the upper bound also catches parallel vectors whose quotient rounds above 1.
    const float c = Clamp(Dot3(va, vb) / den, -1.0f, 1.0f);
    *angle = AcosF(c) * DegreesPerRadian;
}

void DirectionAndDistance3(const Float3* a, const Float3* b, Float3* direction, float* sqrDistance,
                           float* distance)
{
    const Float3 d = *b - *a;
    const float q = LengthSquared3(d);
    const float length = Sqrt(q);
    // The outputs are written in this order, so where they overlap the later one stands.
    *sqrDistance = q;
    *distance = length;
    // Divided by the distance, not multiplied by its reciprocal: the two round differently.
    *direction = {d.x / length, d.y / length, d.z / length};
}

TruthResult ExceedsInterpolatedRadius3(const Float3* a, const Float3* b, float radiusFrom, float radiusTo,
                                       float value, float limit)
{
    const float q = LengthSquared3(*b - *a);
    const float r = Clamp01(value / limit); // NaN (0/0) -> 1
    const float radius = Add(radiusFrom, Mul(radiusTo - radiusFrom, r));
    return ToTruthResult(q > radius * radius);
}

TruthResult LengthSquaredExceeds3(const Float3* v, float threshold)
{
    return ToTruthResult(LengthSquared3(*v) > threshold);
}

TruthResult IsWithinDistance3(const Float3* a, const Float3* b, float radius)
{
    return ToTruthResult(radius * radius > LengthSquared3(*a - *b));
}

} // namespace kinema
