// Four floats side by side, for evaluating four independent points of a formula at once with
// SSE2 on x86-64 and NEON on AArch64 (each the baseline of its architecture: nothing the CPU
// must be probed for).
//
// Each lane runs exactly the scalar operations in the scalar order: add, subtract, multiply,
// divide and square root are correctly rounded in every lane as they are in a single float,
// and the integer-to-float conversion rounds as the scalar one does, so lane k of a formula
// written with these operations equals the scalar formula on the inputs of lane k, bit for bit.
// Only the four IEEE operations and the square root exist here: no reciprocal or
// reciprocal-square-root approximation, and no fused operation.
//
// Sums and products keep the written first operand first, as the scalar Add and Mul do: when
// two NaNs meet, x86 (and AArch64) hands on the first operand's, and compilers treat a packed +
// or * as commutative like a scalar one. Both operands stay in registers: a packed memory
// operand must be 16-byte aligned, which an element of an engine array is not. On AArch64 the
// sum and the product are a separate fadd and fmul per lane, never a fused fmla.
#pragma once

#include "core/values.h"

#include <cstdint>
#if defined(__aarch64__)
#include <arm_neon.h>
#else
#include <emmintrin.h>
#endif

namespace kinema
{

#if defined(__aarch64__)

// Four floats, one per lane. Deliberately without + and * operators, so that every sum and
// product goes through the pinned Add and Mul.
struct Lanes
{
    float32x4_t v;
};

inline Lanes Broadcast(float x)
{
    return {vdupq_n_f32(x)};
}

// (first, first + 1, first + 2, first + 3), each converted to float by rounding to nearest.
inline Lanes ConsecutiveIndices(std::int32_t first)
{
    const std::int32_t offsets[4] = {0, 1, 2, 3};
    return {vcvtq_f32_s32(vaddq_s32(vdupq_n_s32(first), vld1q_s32(offsets)))};
}

inline Lanes Add(Lanes a, Lanes b)
{
    float32x4_t sum;
    asm("fadd %0.4s, %1.4s, %2.4s" : "=w"(sum) : "w"(a.v), "w"(b.v));
    return {sum};
}

inline Lanes Mul(Lanes a, Lanes b)
{
    float32x4_t product;
    asm("fmul %0.4s, %1.4s, %2.4s" : "=w"(product) : "w"(a.v), "w"(b.v));
    return {product};
}

// Subtraction and division are not commutative: the compiler keeps a first. -ffp-contract=off
// keeps a product and a difference from fusing into fmls.
inline Lanes Sub(Lanes a, Lanes b)
{
    return {vsubq_f32(a.v, b.v)};
}

inline Lanes Div(Lanes a, Lanes b)
{
    return {vdivq_f32(a.v, b.v)};
}

inline Lanes Sqrt(Lanes x)
{
    return {vsqrtq_f32(x.v)};
}

// Lane k of a, as a float.
template <int K> float Lane(Lanes a)
{
    static_assert(K >= 0 && K < 4);
    return vgetq_lane_f32(a.v, K);
}

// (carried, a0, a1, a2): each lane gets the lane before it, lane 0 the value carried in.
inline Lanes ShiftedIn(float carried, Lanes a)
{
    return {vextq_f32(vdupq_n_f32(carried), a.v, 3)};
}

#else

// Four floats, one per lane. Deliberately without + and * operators, so that every sum and
// product goes through the pinned Add and Mul.
struct Lanes
{
    __m128 v;
};

inline Lanes Broadcast(float x)
{
    return {_mm_set1_ps(x)};
}

// (first, first + 1, first + 2, first + 3), each converted to float by rounding to nearest.
inline Lanes ConsecutiveIndices(std::int32_t first)
{
    return {_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(first), _mm_set_epi32(3, 2, 1, 0)))};
}

inline Lanes Add(Lanes a, Lanes b)
{
    asm("addps %1, %0" : "+x"(a.v) : "x"(b.v));
    return a;
}

inline Lanes Mul(Lanes a, Lanes b)
{
    asm("mulps %1, %0" : "+x"(a.v) : "x"(b.v));
    return a;
}

// Subtraction and division are not commutative: the compiler keeps a first.
inline Lanes Sub(Lanes a, Lanes b)
{
    return {_mm_sub_ps(a.v, b.v)};
}

inline Lanes Div(Lanes a, Lanes b)
{
    return {_mm_div_ps(a.v, b.v)};
}

inline Lanes Sqrt(Lanes x)
{
    return {_mm_sqrt_ps(x.v)};
}

// Lane k of a, as a float.
template <int K> float Lane(Lanes a)
{
    static_assert(K >= 0 && K < 4);
    return _mm_cvtss_f32(_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(K, K, K, K)));
}

// (carried, a0, a1, a2): each lane gets the lane before it, lane 0 the value carried in.
inline Lanes ShiftedIn(float carried, Lanes a)
{
    const __m128 shifted = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(a.v), 4));
    return {_mm_move_ss(shifted, _mm_set_ss(carried))};
}

#endif

// ---- Four Float3 points, one per lane -------------------------------------------------------

struct Float3Lanes
{
    Lanes x, y, z;
};

inline Float3Lanes Broadcast(Float3 p)
{
    return {Broadcast(p.x), Broadcast(p.y), Broadcast(p.z)};
}

inline Float3Lanes Add(Float3Lanes a, Float3Lanes b)
{
    return {Add(a.x, b.x), Add(a.y, b.y), Add(a.z, b.z)};
}

inline Float3Lanes Mul(Lanes s, Float3Lanes p)
{
    return {Mul(s, p.x), Mul(s, p.y), Mul(s, p.z)};
}

inline Float3Lanes Sub(Float3Lanes a, Float3Lanes b)
{
    return {Sub(a.x, b.x), Sub(a.y, b.y), Sub(a.z, b.z)};
}

// (dx dx + dy dy) + dz dz in every lane.
inline Lanes LengthSquared3(Float3Lanes d)
{
    return Add(Add(Mul(d.x, d.x), Mul(d.y, d.y)), Mul(d.z, d.z));
}

// Stores the four points as packed Float3 records, 48 bytes from `to`, which needs only the
// 4-byte alignment of a float. The shuffles move bits, NaN payloads included, unchanged.
#if defined(__aarch64__)
inline void StoreFloat3x4(Float3Lanes p, void* to)
{
    // st3 interleaves the three registers lane by lane: x0 y0 z0 x1 y1 z1 ...
    vst3q_f32(static_cast<float*>(to), float32x4x3_t{{p.x.v, p.y.v, p.z.v}});
}
#else
inline void StoreFloat3x4(Float3Lanes p, void* to)
{
    // (x0 y0 z0 x1) (y1 z1 x2 y2) (z2 x3 y3 z3)
    const __m128 xyLow = _mm_unpacklo_ps(p.x.v, p.y.v);                        // x0 y0 x1 y1
    const __m128 xyHigh = _mm_unpackhi_ps(p.x.v, p.y.v);                       // x2 y2 x3 y3
    const __m128 z0x1 = _mm_shuffle_ps(p.z.v, p.x.v, _MM_SHUFFLE(1, 1, 0, 0)); // z0 z0 x1 x1
    const __m128 y1z1 = _mm_shuffle_ps(p.y.v, p.z.v, _MM_SHUFFLE(1, 1, 1, 1)); // y1 y1 z1 z1
    const __m128 z2x3 = _mm_shuffle_ps(p.z.v, p.x.v, _MM_SHUFFLE(3, 3, 2, 2)); // z2 z2 x3 x3
    const __m128 y3z3 = _mm_shuffle_ps(p.y.v, p.z.v, _MM_SHUFFLE(3, 3, 3, 3)); // y3 y3 z3 z3
    float* out = static_cast<float*>(to);
    _mm_storeu_ps(out, _mm_shuffle_ps(xyLow, z0x1, _MM_SHUFFLE(2, 0, 1, 0)));      // x0 y0 z0 x1
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(y1z1, xyHigh, _MM_SHUFFLE(1, 0, 2, 0))); // y1 z1 x2 y2
    _mm_storeu_ps(out + 8, _mm_shuffle_ps(z2x3, y3z3, _MM_SHUFFLE(2, 0, 2, 0)));   // z2 x3 y3 z3
}
#endif

// Lane k as a Float3.
template <int K> Float3 Lane(Float3Lanes p)
{
    return {Lane<K>(p.x), Lane<K>(p.y), Lane<K>(p.z)};
}

} // namespace kinema
