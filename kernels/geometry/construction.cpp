#include "core/arithmetic.h"
#include "kernels/geometry/geometry.h"

#include <bit>

namespace kinema
{

namespace
{

// Float epsilon, 2^-23, compared with a squared length.
constexpr float PlaneNormalFloorSquared = 1.1920929e-7f; // 0x34000000
static_assert(std::bit_cast<std::uint32_t>(PlaneNormalFloorSquared) == 0x34000000u);

} // namespace

Float3 ProjectOnPlane3(Float3 v, Float3 normal)
{
    const float q = LengthSquared3(normal);
    if (PlaneNormalFloorSquared > q) return v; // tiny normal: nothing to remove; NaN goes on
    const float s = Dot3(v, normal);
    // Product, then division by q, then difference: n_i * (s / q) rounds differently.
    return {v.x - Mul(normal.x, s) / q, v.y - Mul(normal.y, s) / q, v.z - Mul(normal.z, s) / q};
}

void StepToward3(const Float3* a, const Float3* b, float dist, Float3* out)
{
    const Float3 from = *a;
    const Float3 d = *b - from;
    const float length = Length3(d);
    // A reciprocal times each component, not three divisions: the two round differently.
    const float inv = 1.0f / length; // coincident points: +inf, then 0 * inf = NaN
    const Float3 u = d * inv;
    *out = from + dist * u;
}

void ClosestPointOnLine3(const Float3* origin, const Float3* direction, const Float3* point, Float3* out)
{
    const Float3 o = *origin, u = *direction;
    const float s = Dot3(*point - o, u);
    *out = o + u * s;
}

void ProjectOnPlane3Into(const Float3* v, const Float3* normal, Float3* out)
{
    *out = ProjectOnPlane3(*v, *normal);
}

void MultiplyComponents3(const Float3* a, const Float3* b, Float3* out)
{
    const Float3 va = *a, vb = *b;
    *out = {Mul(va.x, vb.x), Mul(va.y, vb.y), Mul(va.z, vb.z)};
}

void SubtractScaled3(const Float3* a, const Float3* b, float k, Float3* out)
{
    *out = *a - k * *b;
}

void PerpendicularToward3(const Float3* a, const Float3* b, Float3* out)
{
    const Float3 va = *a;
    const Float3 c = Cross3(va, *b);
    *out = Cross3(c, va);
}

void AnyPerpendicular3(const Float3* v, Float3* out)
{
    const Float3 w = *v;
    const float ax = Abs(w.x), ay = Abs(w.y), az = Abs(w.z);
    // The tests are written "greater than" so that a NaN fails them and falls through.
    Float3 axis{0.0f, 0.0f, 1.0f};
    if (ay > ax && az > ax)
        axis = {1.0f, 0.0f, 0.0f};
    else if (az > ay)
        axis = {0.0f, 1.0f, 0.0f};
    // A full cross product with the chosen axis, never the simplified components: the
    // products with the axis's zeros decide the sign of the zero component and turn an
    // infinite component into NaN where it meets a zero.
    *out = Cross3(w, axis);
}

} // namespace kinema
