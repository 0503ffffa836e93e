// Vector helpers for the plain references, written the ordinary way: plain +, -, *, / and
// std::sqrt, nothing that pins operand order or guards an access. Each helper performs the
// operations in the order the kernels define (dot products as (x-term + y-term) + z-term and
// (x-term + y-term) + (z-term + w-term)), so for the benchmarks' ordinary inputs every result
// has the same bits as the module's.
#pragma once

#include "core/values.h"

#include <cmath>

namespace plain
{

using kinema::Float3;
using kinema::Quat;

// The SLEEF functions the kernels use, called directly. SLEEF's code follows the System V
// convention on both platforms (the Windows build embeds the Linux library's code).
extern "C"
{
    __attribute__((sysv_abi)) float Sleef_sinf_u35(float);
    __attribute__((sysv_abi)) float Sleef_acosf_u35(float);
    __attribute__((sysv_abi)) double Sleef_acos_u35(double);
}

inline Float3 operator+(Float3 a, Float3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Float3 operator-(Float3 a, Float3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Float3 operator*(Float3 v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}
inline Float3 operator*(float s, Float3 v)
{
    return {s * v.x, s * v.y, s * v.z};
}

inline float Dot3(Float3 a, Float3 b)
{
    return (a.x * b.x + a.y * b.y) + a.z * b.z;
}
inline float Length3(Float3 v)
{
    return std::sqrt(Dot3(v, v));
}
inline Float3 Cross3(Float3 a, Float3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Quat operator+(Quat a, Quat b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Quat operator-(Quat a, Quat b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Quat operator*(Quat q, float s)
{
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}
inline Quat operator*(float s, Quat q)
{
    return {s * q.x, s * q.y, s * q.z, s * q.w};
}
inline Quat operator-(Quat q)
{
    return {-q.x, -q.y, -q.z, -q.w};
}

inline float Dot4(Quat a, Quat b)
{
    return (a.x * b.x + a.y * b.y) + (a.z * b.z + a.w * b.w);
}

} // namespace plain
