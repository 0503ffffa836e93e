// Value-animation jobs: animate a float, Float2, Float3 or Float4 along a baked curve and
// write the result into element 0 of an engine array. The engine's job system calls each
// with the record's address and four further arguments that these jobs do not read.
//
//   p = progress / 255;  t = EvaluateBakedCurve(curve, p)  (its sample reads come first)
//   output tests: bounds at 0, write test
//   d = to - from;  v = |d|^2 < SnapThresholdSquared ? to : from + d t
//   (weighted job only) Additive: v = base + v weight;  Blend: e = v - base,
//       v = |e|^2 < SnapThresholdSquared ? v : base + e weight;  other modes: v stays
//   e = v - previousValue;  v = |e|^2 < SnapThresholdSquared ? v : previousValue + smoothing e
//   output[0] = v
//
// Squared lengths sum as e e, x^2 + y^2, (x^2 + y^2) + z^2, (x^2 + y^2) + (z^2 + w^2). A NaN
// squared length is not below the threshold, so NaN inputs interpolate and propagate.
// smoothing and weight are not clamped: values outside [0, 1] extrapolate.
#pragma once

#include "core/arguments_read.h"
#include "core/engine_array.h"
#include "core/values.h"
#include "jobs/baked_curve.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kinema
{

// The single-precision square of 0.0005, one unit in the last place above the
// single-precision 2.5e-7. A squared distance below it counts as no distance.
constexpr float SnapThresholdSquared = 2.5000003e-7f;
static_assert(std::bit_cast<std::uint32_t>(SnapThresholdSquared) == 0x348637BEu);

// Blend modes of the weighted Float4 job; any other value leaves the value as it is.
enum ValueBlendMode : std::uint8_t
{
    Additive = 1,
    Blend = 2,
};

// The job record for value type T (float, Float2, Float3 or Float4), laid out by the engine
// and game code: the value animated from `from` to `to` by the curve at progress / 255, smoothed
// toward previousValue, written into element 0 of output. The bytes the compiler pads (after
// progress, and before output where T leaves a gap) are the record's fillers.
template <typename T> struct AnimateJobRecord
{
    T baseValue; // read only by the weighted job
    T from;
    T to;
    std::uint8_t progress; // in 255ths
    BakedCurve curve;
    T previousValue;
    float smoothing;
    ArrayView output; // of T; element 0 is written
};

// The Float4 job record followed by a blend against baseValue, 192 bytes.
struct AnimateFloat4WeightedJobRecord
{
    AnimateJobRecord<Float4> job;
    std::uint8_t blendMode; // a ValueBlendMode
    float weight;
};

template <typename T, std::size_t From, std::size_t Progress, std::size_t Curve, std::size_t Previous,
          std::size_t Smoothing, std::size_t Output, std::size_t Size>
constexpr bool HasLayout()
{
    using R = AnimateJobRecord<T>;
    return offsetof(R, baseValue) == 0 && offsetof(R, from) == From && offsetof(R, to) == 2 * From &&
           offsetof(R, progress) == Progress && offsetof(R, curve) == Curve &&
           offsetof(R, previousValue) == Previous && offsetof(R, smoothing) == Smoothing &&
           offsetof(R, output) == Output && sizeof(R) == Size;
}

static_assert(HasLayout<float, 4, 12, 16, 72, 76, 80, 128>());
static_assert(HasLayout<Float2, 8, 24, 32, 88, 96, 104, 152>());
static_assert(HasLayout<Float3, 12, 36, 40, 96, 108, 112, 160>());
static_assert(HasLayout<Float4, 16, 48, 56, 112, 128, 136, 184>());
static_assert(offsetof(AnimateFloat4WeightedJobRecord, blendMode) == 184);
static_assert(offsetof(AnimateFloat4WeightedJobRecord, weight) == 188);
static_assert(sizeof(AnimateFloat4WeightedJobRecord) == 192);

void AnimateFloatJob(const AnimateJobRecord<float>* job, void*, void*, void*, std::int32_t);
void AnimateFloat2Job(const AnimateJobRecord<Float2>* job, void*, void*, void*, std::int32_t);
void AnimateFloat3Job(const AnimateJobRecord<Float3>* job, void*, void*, void*, std::int32_t);
void AnimateFloat4Job(const AnimateJobRecord<Float4>* job, void*, void*, void*, std::int32_t);
void AnimateFloat4WeightedJob(const AnimateFloat4WeightedJobRecord* job, void*, void*, void*, std::int32_t);

// A job reads its record alone: the engine's four further arguments are never read, so the
// entry wrapper need not keep them (or, on Windows, copy the fifth from the stack).
template <> inline constexpr std::uint32_t ArgumentsRead<&AnimateFloatJob> = 1;
template <> inline constexpr std::uint32_t ArgumentsRead<&AnimateFloat2Job> = 1;
template <> inline constexpr std::uint32_t ArgumentsRead<&AnimateFloat3Job> = 1;
template <> inline constexpr std::uint32_t ArgumentsRead<&AnimateFloat4Job> = 1;
template <> inline constexpr std::uint32_t ArgumentsRead<&AnimateFloat4WeightedJob> = 1;

} // namespace kinema
