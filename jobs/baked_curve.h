// Baked animation curves: a curve sampled at equal steps over [0, 1] and stored in an
// engine array of floats, evaluated with linear interpolation and wrap modes.
#pragma once

#include "core/arithmetic.h"
#include "core/engine_array.h"

#include <cstddef>
#include <cstdint>

namespace kinema
{

// How positions outside [0, 1] are mapped back; any other value holds the end sample.
enum CurveWrapMode : std::int32_t
{
    Loop = 2,
    PingPong = 4,
};

// An animation curve sampled at equal steps over [0, 1], laid out by the caller inside each job
// record, 56 bytes. With n = samples.length, sample k belongs to position k / (n - 1).
struct BakedCurve
{
    ArrayView samples;         // of float
    std::int32_t preWrapMode;  // positions below 0
    std::int32_t postWrapMode; // positions above 1
};

static_assert(sizeof(BakedCurve) == 56);
static_assert(offsetof(BakedCurve, preWrapMode) == 48 && offsetof(BakedCurve, postWrapMode) == 52);

/// EvaluateBakedCurve: the curve's value at x.
///   One sample: that sample, whatever x is (NaN and infinities included).
///   x < 0: PingPong map, Loop map 1 - frac(|x|), or the first sample.
///   x > 1: PingPong map, Loop map frac(x), or the last sample.
///   Then InterpolateBakedCurve at the mapped x.
/// Every sample read is an element read (bounds test, read test, load): an empty curve, a
/// NaN position, an infinite one under Loop, or a narrowed range without the needed sample
/// leaves through the out-of-range report.
float EvaluateBakedCurve(const BakedCurve* curve, float x);

/// InterpolateBakedCurve: EvaluateBakedCurve for an x that no wrap map changes: [0, 1], -0
/// or NaN (for which it is the whole evaluation, and which the jobs' progress / 255 always is).
///   One sample: that sample.
///   s = x (n - 1); i = trunc(s) (NaN gives -2147483648); j = min(i + 1, n - 1);
///   result = a + (s - i)(b - a) with a, b samples i and j, read in that order.
/// Laid out for either kind of access (TestedAccess<float>, UntestedAccess<float>): the jobs
/// take the untested kind when they have decided its reads beforehand. Always inlined: an
/// out-of-line copy of a header function is a COMDAT section, and the DLL's link (lld-link,
/// not in MinGW mode) drops the unwind tables of those, which an abort must unwind through.
template <typename Access>
[[gnu::always_inline]] inline float InterpolateBakedCurve(const BakedCurve* curve, float x)
{
    const ArrayView* samples = &curve->samples;
    const std::int32_t n = samples->length;
    if (n == 1) return Access::Read(samples, 0);

    const std::int32_t m = LastIndex(n);
    const float s = x * static_cast<float>(m);
    // Untested reads are only safe for indices in 0..m, so their callers pass x in [0, 1]
    // (the jobs' progress / 255, never NaN): s lies in [0, m] and the conversion needs no
    // range test.
    const std::int32_t i = Access::Tested ? FloatToInt32(s) : static_cast<std::int32_t>(s);
    // Compared in 64 bits: i + 1 must not overflow for i = INT32_MAX.
    const std::int32_t j = std::int64_t{i} + 1 < m ? i + 1 : m;
    const float a = Access::Read(samples, i);
    const float b = Access::Read(samples, j);
    const float offset = s - static_cast<float>(i);
    return Add(a, Mul(offset, b - a));
}

} // namespace kinema
