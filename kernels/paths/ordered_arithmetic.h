// Additions and products whose operands stay in the order written, also for NaNs.
//
// When both operands of an SSE add or multiply are NaN, the result is the first operand's NaN
// (quieted): its sign and payload, not the second's. The compiler treats float + and * as
// commutative and swaps the operands whenever that saves a register move, which depends on
// the calling convention; so the same expression gave one NaN in the Linux module and another
// in the Windows one. Each helper here is a single addss or mulss with the left operand of
// the written expression as the instruction's first operand. Subtraction and division are
// never swapped and need no helper; neither does a product with a constant, which is never
// NaN.
#pragma once

#include "core/arithmetic.h"
#include "core/values.h"

namespace burst::ordered
{

inline float Add(float a, float b)
{
    asm("addss %1, %0" : "+x"(a) : "x"(b));
    return a;
}

inline float Mul(float a, float b)
{
    asm("mulss %1, %0" : "+x"(a) : "x"(b));
    return a;
}

inline Float3 Add(Float3 a, Float3 b)
{
    return {Add(a.x, b.x), Add(a.y, b.y), Add(a.z, b.z)};
}

// s v: the scalar is the first operand of each product.
inline Float3 Mul(float s, Float3 v)
{
    return {Mul(s, v.x), Mul(s, v.y), Mul(s, v.z)};
}

// v s: each component is the first operand.
inline Float3 Mul(Float3 v, float s)
{
    return {Mul(v.x, s), Mul(v.y, s), Mul(v.z, s)};
}

// (d.x d.x + d.y d.y) + d.z d.z
inline float LengthSquared3(Float3 d)
{
    return Add(Add(Mul(d.x, d.x), Mul(d.y, d.y)), Mul(d.z, d.z));
}

// (a.x b.x + a.y b.y) + a.z b.z
inline float Dot3(Float3 a, Float3 b)
{
    return Add(Add(Mul(a.x, b.x), Mul(a.y, b.y)), Mul(a.z, b.z));
}

} // namespace burst::ordered
