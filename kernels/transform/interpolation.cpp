#include "core/arithmetic.h"
#include "core/sleef_math.h"
#include "kernels/transform/transform.h"

#include <bit>
#include <cstdint>

// Every sum and product of two values that may both be NaN goes through Add and Mul, so the
// operand written first hands on its NaN on both platforms.
namespace kinema
{

namespace
{

// Below this |q1 . q2| the arc is wide enough for the sine weights; at and above it (and for
// NaN) the blend is linear and renormalised. The float nearest 0.9995.
constexpr float SlerpLinearCosine = 0.9995f; // 0x3F7FDF3B
static_assert(std::bit_cast<std::uint32_t>(SlerpLinearCosine) == 0x3F7FDF3Bu);

inline Quat Negated(Quat q)
{
    return {-q.x, -q.y, -q.z, -q.w};
}

} // namespace

float Lerp(float a, float b, float t)
{
    return Add(a, Mul(t, b - a));
}

Float3 Lerp(Float3 a, Float3 b, float t)
{
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}

Quat Lerp(Quat a, Quat b, float t)
{
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t), Lerp(a.w, b.w, t)};
}

Quat QuatNlerp(Quat q1, Quat q2, float t)
{
    // The sign bit, not a comparison: -0 flips, and so does a NaN that carries the bit.
    if (SignBitSet(Dot4(q1, q2))) q2 = Negated(q2);
    const Quat r = Lerp(q1, q2, t);
    return Mul(r, 1.0f / Sqrt(Dot4(r, r))); // no guard: a zero r gives NaN
}

Quat QuatSlerp(Quat q1, Quat q2, float t)
{
    const float d = Dot4(q1, q2);
    if (-d > d) q2 = Negated(q2); // false for NaN and for either zero
    const float c = Max(-d, d);   // |d|; a NaN d is the second operand and stays
    if (c < SlerpLinearCosine)
    {
        const float theta = AcosF(c);
        const float k = 1.0f / Sqrt(1.0f - c * c);
        const float w1 = Mul(k, SinF(Mul(1.0f - t, theta)));
        const float w2 = Mul(k, SinF(Mul(t, theta)));
        return {Add(Mul(q1.x, w1), Mul(q2.x, w2)), Add(Mul(q1.y, w1), Mul(q2.y, w2)),
                Add(Mul(q1.z, w1), Mul(q2.z, w2)), Add(Mul(q1.w, w1), Mul(q2.w, w2))};
    }
    // Near-parallel or NaN: the sign test inside can fire again only for a NaN d.
    return QuatNlerp(q1, q2, t);
}

} // namespace kinema
