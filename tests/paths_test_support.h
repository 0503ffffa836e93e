// What the path tests share: Float3 helpers, a tolerance comparison and the restricted-range
// report.
#pragma once

#include "module/engine_names.h"
#include "tests/test_support.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace pathtest
{

using kinema::ArrayView;
using kinema::Float3;
using kinema::Truth;
using kinema::TruthResult;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

inline Float3 Bits3(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return {test::FromBits(x), test::FromBits(y), test::FromBits(z)};
}

// Within tolerance per component, for results the kernels give only to rounding.
inline ::testing::AssertionResult Near3(const Float3& expected, const Float3& actual, float tolerance)
{
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.z - actual.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << text::Float3Text(expected) << " within "
                                         << tolerance << ", got " << text::Float3Text(actual);
}

// What an array element holds before a kernel writes it: any write shows.
constexpr Float3 Untouched{-7.5f, 99.0f, -0.25f};

inline std::string Restricted(std::int32_t index, std::int32_t minIndex, std::int32_t maxIndex)
{
    return "Index " + std::to_string(index) + " is out of restricted parallel-for range [" +
           std::to_string(minIndex) + "..." + std::to_string(maxIndex) +
           "] in ReadWriteBuffer.\n"
           "ReadWriteBuffers are restricted to only read & write the element at the job index. You can use "
           "double "
           "buffering strategies to avoid race conditions due to reading & writing in parallel to the same "
           "elements from a job.";
}

constexpr const char IndexOutOfRangeType[] = KINEMA_INDEX_OUT_OF_RANGE_NAME;

} // namespace pathtest
