// Engine arrays as the engine hands them to a kernel in the common case: the whole array
// may be used, and the safety handle matches its version word (the host library's ViewOf), so
// every access test passes without calling the engine's checks.
#pragma once

#include "support/kernel_registry.h"

#include <cstdint>
#include <vector>

namespace bench
{

template <typename Element> struct WholeArray
{
    explicit WholeArray(std::vector<Element> values)
        : elements(std::move(values)), view(kinema::exports::ViewOf(elements))
    {
    }
    WholeArray(const WholeArray&) = delete;
    WholeArray& operator=(const WholeArray&) = delete;

    std::vector<Element> elements;
    kinema::ArrayView view;
};

} // namespace bench
