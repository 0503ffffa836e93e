// Value records shared with the engine by pointer, inside job records and in arrays.
// Their sizes and field order are part of the engine interface: packed little-endian
// single-precision floats that need no alignment beyond 4 bytes.
#pragma once

#include <cstdint>

namespace kinema
{

struct Float2
{
    float x, y;
};

struct Float3
{
    float x, y, z;
};

struct Float4
{
    float x, y, z, w;
};

// A rotation quaternion: vector part (x, y, z), scalar part w.
struct Quat
{
    float x, y, z, w;
};

static_assert(sizeof(Float2) == 8 && alignof(Float2) == 4);
static_assert(sizeof(Float3) == 12 && alignof(Float3) == 4);
static_assert(sizeof(Float4) == 16 && alignof(Float4) == 4);
static_assert(sizeof(Quat) == 16 && alignof(Quat) == 4);

// A truth argument arrives as one byte of which only bit 0 counts. It is deliberately not
// a C++ bool: the compiler may assume a bool holds exactly 0 or 1, and the engine is free
// to pass 2 (false) or 3 (true).
using Truth = std::uint8_t;

inline bool IsTrue(Truth value)
{
    return (value & 1u) != 0;
}

// A truth result is the full 32-bit integer 1 or 0, so the engine may read either the low
// byte or the whole register.
using TruthResult = std::uint32_t;

inline TruthResult ToTruthResult(bool value)
{
    return value ? 1u : 0u;
}

} // namespace kinema
