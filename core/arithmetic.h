// Arithmetic rules every kernel shares. Results are defined to the bit, so each helper
// is one IEEE operation (or a comparison-select) with its operand order fixed:
// no helper reassociates, fuses or approximates.
//
// Sums and products of two values that may both be NaN go through Add and Mul (the Float3
// operators, Dot3, Dot4 and Cross3 already do): they keep the written first operand first,
// which decides the NaN that comes out. Subtraction and division need no helper.
//
// Square roots are the processor's instruction (SSE sqrtss, AArch64 fsqrt) rather than <cmath>:
// std::sqrt may set errno through a libm call, and the Windows module links no C runtime at all.
#pragma once

#include "core/values.h"

#include <bit>
#include <cstdint>

namespace kinema
{

// ---- Single floats -------------------------------------------------------------------

inline bool IsNaN(float x)
{
    return x != x;
}
inline bool IsNaN(double x)
{
    return x != x;
}

inline bool SignBitSet(float x)
{
    return (std::bit_cast<std::uint32_t>(x) >> 31) != 0;
}

// |x| clears the sign bit: |-0| = +0 and a NaN keeps its payload.
inline float Abs(float x)
{
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu);
}

inline float CopySign(float magnitude, float sign)
{
    const std::uint32_t m = std::bit_cast<std::uint32_t>(magnitude) & 0x7FFFFFFFu;
    const std::uint32_t s = std::bit_cast<std::uint32_t>(sign) & 0x80000000u;
    return std::bit_cast<float>(m | s);
}

// Sum and product with the operand order pinned. When both operands are NaN, x86 hands on the
// first one (quieted), so the written order decides which NaN, and which sign, survives. The
// compiler treats + and * as commutative and swaps operands as register allocation suits it,
// differently under the Windows and System V conventions and between gcc and clang, so plain
// a + b or a * b can make two builds disagree on NaN bits. The asm fixes a as the first
// operand and is the one instruction a plain + or * compiles to.
#if defined(__aarch64__)

// AArch64 hands on the first operand's NaN too (with the default-NaN mode off, as Linux leaves
// it), so the same pinning gives x86's choice, except where the second operand alone is a
// signalling NaN: AArch64 prefers it over a quiet first one.
inline float Add(float a, float b)
{
    float sum;
    asm("fadd %s0, %s1, %s2" : "=w"(sum) : "w"(a), "w"(b));
    return sum;
}

inline float Mul(float a, float b)
{
    float product;
    asm("fmul %s0, %s1, %s2" : "=w"(product) : "w"(a), "w"(b));
    return product;
}

// One fsqrt: std::sqrt would be the same instruction plus a libm call for negative inputs.
inline float Sqrt(float x)
{
    asm("fsqrt %s0, %s0" : "+w"(x));
    return x;
}

inline double Sqrt(double x)
{
    asm("fsqrt %d0, %d0" : "+w"(x));
    return x;
}

#else

// gcc may take b straight from memory ("xm"), folding its load as it would for a plain sum.
// clang 14 takes the memory form of "xm" even for a value already in a register, storing it to
// the stack first, so it gets the register form.
#if defined(__clang__)
#define KINEMA_SECOND_OPERAND "x"
#else
#define KINEMA_SECOND_OPERAND "xm"
#endif

inline float Add(float a, float b)
{
    asm("addss %1, %0" : "+x"(a) : KINEMA_SECOND_OPERAND(b));
    return a;
}

inline float Mul(float a, float b)
{
    asm("mulss %1, %0" : "+x"(a) : KINEMA_SECOND_OPERAND(b));
    return a;
}

#undef KINEMA_SECOND_OPERAND

// One sqrtss (sqrtsd) on the value's own register. Written with the intrinsics, gcc builds
// the zeroed vector _mm_set_ss asks for by a round trip through a general register (movd out,
// movd back), which put some ten cycles on every root of a chain of them; the upper lanes
// are never read, so the instruction may leave them as they are.
inline float Sqrt(float x)
{
    asm("sqrtss %0, %0" : "+x"(x));
    return x;
}

inline double Sqrt(double x)
{
    asm("sqrtsd %0, %0" : "+x"(x));
    return x;
}

#endif

// min and max select by a comparison, so NaN behaviour is defined: when either operand is
// NaN, or the two compare equal (+0 and -0), the result is the second operand b.
inline float Min(float a, float b)
{
    return (a < b) ? a : b;
}
inline float Max(float a, float b)
{
    return (a > b) ? a : b;
}

// clamp(x, lo, hi) = max(min(x, hi), lo): a NaN x gives hi.
inline float Clamp(float x, float lo, float hi)
{
    return Max(Min(x, hi), lo);
}

// clamp(x, 0, 1): a NaN x gives 1.
inline float Clamp01(float x)
{
    return Clamp(x, 0.0f, 1.0f);
}

// A NaN second operand is ignored; a NaN first operand gives b.
inline float NanIgnoringMin(float a, float b)
{
    return (IsNaN(b) || a < b) ? a : b;
}
inline float NanIgnoringMax(float a, float b)
{
    return (IsNaN(b) || a > b) ? a : b;
}

// Exact IEEE truncation toward zero. Magnitudes of 2^23 and above (and NaN, infinities)
// are already integral; below that the int conversion is exact. The sign is copied back
// so that -0.5 truncates to -0.
inline float Trunc(float x)
{
    if (!(Abs(x) < 8388608.0f)) return x;
    return CopySign(static_cast<float>(static_cast<std::int32_t>(x)), x);
}

// Exact IEEE floor, built on Trunc: floor(-0) = -0, floor(-0.5) = -1.
inline float Floor(float x)
{
    const float t = Trunc(x);
    return (t > x) ? t - 1.0f : t;
}

// Float to signed 32-bit: truncation toward zero; NaN and values outside the 32-bit range
// give -2147483648. That is what x86's cvttss2si yields; AArch64's fcvtzs saturates instead
// (NaN to 0, large values to INT32_MAX), so the range test is written out for every platform,
// which also keeps the conversion clear of C++'s undefined behaviour.
inline std::int32_t FloatToInt32(float x)
{
    if (!(x >= -2147483648.0f && x < 2147483648.0f)) return INT32_MIN;
    return static_cast<std::int32_t>(x);
}

// ---- Float3 and four-component records --------------------------------------------------

// Component-wise, each with the pinned operand order of the scalar forms.
inline Float3 Add(Float3 a, Float3 b)
{
    return {Add(a.x, b.x), Add(a.y, b.y), Add(a.z, b.z)};
}
inline Float3 Mul(Float3 v, float s)
{
    return {Mul(v.x, s), Mul(v.y, s), Mul(v.z, s)};
}
inline Float3 Mul(float s, Float3 v)
{
    return {Mul(s, v.x), Mul(s, v.y), Mul(s, v.z)};
}
inline Quat Mul(Quat q, float s)
{
    return {Mul(q.x, s), Mul(q.y, s), Mul(q.z, s), Mul(q.w, s)};
}

// The jobs' other value types, float to Float4, with the same forms.
inline float Sub(float a, float b)
{
    return a - b;
}
inline Float2 Add(Float2 a, Float2 b)
{
    return {Add(a.x, b.x), Add(a.y, b.y)};
}
inline Float2 Sub(Float2 a, Float2 b)
{
    return {a.x - b.x, a.y - b.y};
}
inline Float2 Mul(Float2 v, float s)
{
    return {Mul(v.x, s), Mul(v.y, s)};
}
inline Float2 Mul(float s, Float2 v)
{
    return {Mul(s, v.x), Mul(s, v.y)};
}
inline Float3 Sub(Float3 a, Float3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Float4 Add(Float4 a, Float4 b)
{
    return {Add(a.x, b.x), Add(a.y, b.y), Add(a.z, b.z), Add(a.w, b.w)};
}
inline Float4 Sub(Float4 a, Float4 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Float4 Mul(Float4 v, float s)
{
    return {Mul(v.x, s), Mul(v.y, s), Mul(v.z, s), Mul(v.w, s)};
}
inline Float4 Mul(float s, Float4 v)
{
    return {Mul(s, v.x), Mul(s, v.y), Mul(s, v.z), Mul(s, v.w)};
}

inline Float3 operator+(Float3 a, Float3 b)
{
    return Add(a, b);
}
inline Float3 operator-(Float3 a, Float3 b)
{
    return Sub(a, b);
}
inline Float3 operator*(Float3 v, float s)
{
    return Mul(v, s);
}
inline Float3 operator*(float s, Float3 v)
{
    return Mul(s, v);
}

// (a.x b.x + a.y b.y) + a.z b.z
inline float Dot3(Float3 a, Float3 b)
{
    return Add(Add(Mul(a.x, b.x), Mul(a.y, b.y)), Mul(a.z, b.z));
}

// (a.x b.x + a.y b.y) + (a.z b.z + a.w b.w)
inline float Dot4(Quat a, Quat b)
{
    return Add(Add(Mul(a.x, b.x), Mul(a.y, b.y)), Add(Mul(a.z, b.z), Mul(a.w, b.w)));
}
inline float Dot4(Float4 a, Float4 b)
{
    return Add(Add(Mul(a.x, b.x), Mul(a.y, b.y)), Add(Mul(a.z, b.z), Mul(a.w, b.w)));
}

inline float LengthSquared3(Float3 v)
{
    return Dot3(v, v);
}

// |v| = sqrt((vx vx + vy vy) + vz vz).
inline float Length3(Float3 v)
{
    return Sqrt(Dot3(v, v));
}

// Each component one rounded product minus another.
inline Float3 Cross3(Float3 a, Float3 b)
{
    return {Mul(a.y, b.z) - Mul(a.z, b.y), Mul(a.z, b.x) - Mul(a.x, b.z), Mul(a.x, b.y) - Mul(a.y, b.x)};
}

} // namespace kinema
