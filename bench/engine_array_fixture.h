// Engine arrays as the engine hands them to a kernel in the common case: the whole array
// may be used, and the safety handle matches its version word, so every access test passes
// without calling the engine's checks.
#pragma once

#include "core/engine_array.h"

#include <cstdint>
#include <vector>

namespace bench
{

template <typename Element> struct WholeArray
{
    explicit WholeArray(std::vector<Element> values) : elements(std::move(values))
    {
        view.buffer = elements.data();
        view.length = static_cast<std::int32_t>(elements.size());
        view.minIndex = 0;
        view.maxIndex = view.length - 1;
        view.safety = {&versionWord, 8u, 1u};
    }
    WholeArray(const WholeArray&) = delete;
    WholeArray& operator=(const WholeArray&) = delete;

    std::vector<Element> elements;
    std::uint32_t versionWord = 8;
    kinema::ArrayView view{};
};

} // namespace bench
