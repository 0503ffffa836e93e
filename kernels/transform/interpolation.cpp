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

#if defined(__aarch64__)
// The NaN x86 hands on from a sum or product that is NaN: its first NaN operand, quieted, or for
// an invalid operation (inf * 0, inf - inf) its default NaN, -NaN. AArch64 gives +NaN for the
// latter and prefers a signalling second operand to a quiet first one. Only the nlerp's sign test
// reads a NaN's bits to decide something that is not NaN (the signs of the zeros it may return),
// so there a dot product that is NaN is taken again with x86's NaNs. The normal path never runs it.
float X86NaN(float a, float b)
{
    const float first = IsNaN(a) ? a : IsNaN(b) ? b : std::bit_cast<float>(0xFFC00000u);
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(first) | 0x00400000u);
}

float X86Add(float a, float b)
{
    const float sum = Add(a, b);
    return IsNaN(sum) ? X86NaN(a, b) : sum;
}

float X86Mul(float a, float b)
{
    const float product = Mul(a, b);
    return IsNaN(product) ? X86NaN(a, b) : product;
}

[[gnu::noinline]] float X86Dot4(Quat a, Quat b)
{
    return X86Add(X86Add(X86Mul(a.x, b.x), X86Mul(a.y, b.y)), X86Add(X86Mul(a.z, b.z), X86Mul(a.w, b.w)));
}
#endif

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

namespace
{

// QuatNlerp, always inlined into QuatSlerp's near-parallel path: clang's flatten inlines one
// level only, so the kernels that flatten QuatSlerp in would still call it.
[[gnu::always_inline]] inline Quat NormalisedLerp(Quat q1, Quat q2, float t)
{
    // The sign bit, not a comparison: -0 flips, and so does a NaN that carries the bit.
    float d = Dot4(q1, q2);
#if defined(__aarch64__)
    if (IsNaN(d)) [[unlikely]]
        d = X86Dot4(q1, q2);
#endif
    if (SignBitSet(d)) q2 = Negated(q2);
    const Quat r = Lerp(q1, q2, t);
    return Mul(r, 1.0f / Sqrt(Dot4(r, r))); // no guard: a zero r gives NaN
}

} // namespace

Quat QuatNlerp(Quat q1, Quat q2, float t)
{
    return NormalisedLerp(q1, q2, t);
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
    return NormalisedLerp(q1, q2, t);
}

} // namespace kinema
