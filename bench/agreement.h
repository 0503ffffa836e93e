// Bit-for-bit comparison of what an export and its plain reference computed, described in
// words when they differ (an empty text when they agree).
#pragma once

#include "core/values.h"
#include "support/float_text.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace bench
{

// Results and written records are floats and 32-bit integers without padding, so equal
// bytes are equal bits, NaN payloads and signs included.
template <typename T> std::string DifferenceIn(const std::string& what, const T& exported, const T& plain)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
    if (std::memcmp(&exported, &plain, sizeof(T)) == 0) return {};
    std::uint32_t e[sizeof(T) / 4], p[sizeof(T) / 4];
    std::memcpy(e, &exported, sizeof(T));
    std::memcpy(p, &plain, sizeof(T));
    std::string text = what + " differs: export";
    for (const std::uint32_t word : e)
        text += " " + text::FloatText(std::bit_cast<float>(word));
    text += ", plain";
    for (const std::uint32_t word : p)
        text += " " + text::FloatText(std::bit_cast<float>(word));
    return text;
}

// The first element at which two written arrays differ.
inline std::string DifferenceInPoints(const std::vector<kinema::Float3>& exported,
                                      const std::vector<kinema::Float3>& plain)
{
    if (exported.size() != plain.size()) return "the arrays differ in length";
    for (std::size_t i = 0; i < exported.size(); ++i)
    {
        const std::string difference = DifferenceIn("element " + std::to_string(i), exported[i], plain[i]);
        if (!difference.empty()) return difference;
    }
    return {};
}

} // namespace bench
