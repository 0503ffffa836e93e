// Shared by the transform kernel tests: the caller's pose record as the engine lays it out
// and quaternion comparisons.
#pragma once

#include "tests/test_support.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace transform_test
{

using kinema::Float3;
using kinema::Quat;

// The engine's transform record: position at byte 0, rotation at byte 12, 28 bytes packed. The
// kernels take it as kinema::Pose; the tests hold that type to the engine's layout.
using PoseRecord = kinema::Pose;
static_assert(sizeof(PoseRecord) == 28 && offsetof(PoseRecord, rotation) == 12);

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr float HalfRoot2 = 0.70710677f; // sin 45 degrees, cos 45 degrees
constexpr Quat Identity{0, 0, 0, 1};
constexpr Quat QuarterTurnY{0, HalfRoot2, 0, HalfRoot2};

// A turn of the given degrees about a unit axis (test-side, in double).
inline Quat Turn(double degrees, double ax, double ay, double az)
{
    const double half = degrees * 3.14159265358979323846 / 360.0;
    const double s = std::sin(half);
    return {static_cast<float>(ax * s), static_cast<float>(ay * s), static_cast<float>(az * s),
            static_cast<float>(std::cos(half))};
}

inline std::string QuatText(const Quat& q)
{
    return "(" + text::FloatText(q.x) + ", " + text::FloatText(q.y) + ", " + text::FloatText(q.z) + ", " +
           text::FloatText(q.w) + ")";
}

// Same bits in every component, or NaN where NaN is expected.
inline ::testing::AssertionResult SameQuat(const Quat& expected, const Quat& actual)
{
    if (test::SameFloat(expected.x, actual.x) && test::SameFloat(expected.y, actual.y) &&
        test::SameFloat(expected.z, actual.z) && test::SameFloat(expected.w, actual.w))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << QuatText(expected) << ", got " << QuatText(actual);
}

inline ::testing::AssertionResult NearQuat(const Quat& expected, const Quat& actual, float tolerance)
{
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.z - actual.z) <= tolerance && std::fabs(expected.w - actual.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not within " << tolerance << ": expected " << QuatText(expected)
                                         << ", got " << QuatText(actual);
}

inline ::testing::AssertionResult NearFloat3(const Float3& expected, const Float3& actual, float tolerance)
{
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.z - actual.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "not within " << tolerance << ": expected " << text::Float3Text(expected) << ", got "
           << text::Float3Text(actual);
}

} // namespace transform_test
