#include "core/arithmetic.h"
#include "core/sleef_math.h"
#include "kernels/rotation/rotation.h"

#include <bit>

namespace kinema
{

namespace
{

// The single-precision value nearest 0.999999: 1 - 17 * 2^-24.
constexpr float SameRotationCosine = 0.999999f; // 0x3F7FFFEF
static_assert(std::bit_cast<std::uint32_t>(SameRotationCosine) == 0x3F7FFFEFu);

} // namespace

Quat QuatFromBasis(Float3 r, Float3 u, Float3 f)
{
    // Sign bits rather than comparisons: -0 counts as negative, and a NaN goes by its own
    // sign bit (x86 gives the default NaN of an invalid operation the sign bit set).
    const bool n = SignBitSet(r.x);
    const float t = n ? u.y - f.z : Add(u.y, f.z);
    const float d = 1.0f + Abs(r.x);
    Quat q;
    if (!n)
    {
        if (!SignBitSet(t))
            q = {u.z - f.y, f.x - r.z, r.y - u.x, Add(d, t)};
        else
            q = {d - t, Add(r.y, u.x), Add(f.x, r.z), u.z - f.y};
    }
    else
    {
        if (!SignBitSet(t))
            q = {Add(r.y, u.x), Add(d, t), Add(u.z, f.y), f.x - r.z};
        else
            q = {Add(f.x, r.z), Add(u.z, f.y), d - t, r.y - u.x};
    }
    return Mul(q, 1.0f / Sqrt(Dot4(q, q)));
}

Float3 QuatRotate(Quat q, Float3 v)
{
    const Float3 axis{q.x, q.y, q.z};
    const Float3 c = Cross3(axis, v);
    const Float3 t = c + c; // twice the cross product (the doubling is exact)
    return (v + q.w * t) + Cross3(axis, t);
}

Quat QuatMul(Quat p, Quat q)
{
    // x = (p.w q.x + (p.x q.w + p.y q.z)) - p.z q.y, and so on: Add and Mul keep each
    // operand where it is written.
    return {
        Add(Mul(p.w, q.x), Add(Mul(p.x, q.w), Mul(p.y, q.z))) - Mul(p.z, q.y),
        Add(Mul(p.w, q.y), Add(Mul(p.y, q.w), Mul(p.z, q.x))) - Mul(p.x, q.z),
        Add(Mul(p.w, q.z), Add(Mul(p.z, q.w), Mul(p.x, q.y))) - Mul(p.y, q.x),
        (Mul(p.w, q.w) - Add(Mul(p.x, q.x), Mul(p.y, q.y))) - Mul(p.z, q.z),
    };
}

Quat QuatInverse(Quat q)
{
    // Scaled by the reciprocal of the squared norm, then the vector part negated.
    const Quat s = Mul(q, 1.0f / Dot4(q, q));
    return {-s.x, -s.y, -s.z, s.w};
}

float QuatAngleDegrees(Quat a, Quat b)
{
    const float c = Min(Abs(Dot4(a, b)), 1.0f); // NaN -> 1, so NaN inputs read as "same"
    if (c > SameRotationCosine) return 0.0f;
    const float theta = AcosF(c);
    return (theta + theta) * DegreesPerRadian;
}

void QuatAngleDegreesInto(const Quat* a, const Quat* b, float* angle)
{
    *angle = QuatAngleDegrees(*a, *b);
}

} // namespace kinema
