// Floats as text for tools and test messages: the shortest round-tripping decimal and the
// exact bit pattern, so that output can be both read and diffed.
#pragma once

#include "core/values.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace text
{

inline std::string FloatText(float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    char text[48];
    if (value != value) // the C libraries disagree on how to spell a NaN
        std::snprintf(text, sizeof text, "%snan [%08X]", bits >> 31 ? "-" : "", bits);
    else
        std::snprintf(text, sizeof text, "%.9g [%08X]", static_cast<double>(value), bits);
    return text;
}

inline std::string Float3Text(const kinema::Float3& v)
{
    return "(" + FloatText(v.x) + ", " + FloatText(v.y) + ", " + FloatText(v.z) + ")";
}

} // namespace text
