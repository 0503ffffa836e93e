// Curves and paths: Bezier points and lengths, paths sampled into engine arrays of Float3
// points, and polylines grown under a length cap.
//
// Every cubic in this family, whether a caller hands over its controls or a path kernel
// builds them from a quadratic, is evaluated by CubicBezierAt, raised from a quadratic by
// QuadraticToCubic and measured by CubicChordSum. Results are compared bit for bit, so these
// three fix the operation order once for all of them. Sums and products of two variables go
// through Add and Mul, which keep the written operand first, so that a NaN meeting a NaN
// gives the same bits in both modules.
//
// Where points are independent (the sampled curves, the chords of the length) they are
// evaluated four at a time by the lane form of CubicBezierAt in cubic_lanes.h, which runs the
// same operations in every lane and so gives the same bits; the chord sum itself still adds
// one chord at a time in index order.
#pragma once

#include "core/arithmetic.h"
#include "core/engine_array.h"
#include "core/values.h"

#include <bit>
#include <cstdint>

namespace kinema
{

// ---- Shared formulas ----------------------------------------------------------------------

// The single float nearest 2/3: the weight of degree elevation.
constexpr float TwoThirds = 0.6666667f;
static_assert(std::bit_cast<std::uint32_t>(TwoThirds) == 0x3F2AAAABu);

// The four controls of a cubic Bezier curve.
struct CubicControls
{
    Float3 p0, p1, p2, p3;
};

/// The point of a cubic at t (no clamp: t outside [0, 1] extrapolates).
///   u = 1 - t;  uu = u u;  uuu = u uu;  tt = t t;  ttt = t tt
///   w0 = uuu;  w1 = t (uu 3);  w2 = tt (u 3);  w3 = ttt
///   B = ((w0 P0 + w1 P1) + w2 P2) + w3 P3, summed left to right
/// t = 0 gives P0 and t = 1 gives P3 exactly for finite controls; an infinite control meets a
/// zero weight at those ends and gives NaN in its component.
Float3 CubicBezierAt(const CubicControls& c, float t);

/// The inner control of a cubic that reproduces one side of a quadratic:
///   endpoint + (control - endpoint) TwoThirds   (difference, then product, then sum)
Float3 ElevatedControl(Float3 endpoint, Float3 control);

/// Degree elevation: the cubic through start, the two elevated controls, end. It traces the
/// quadratic start, control, end to rounding.
CubicControls QuadraticToCubic(Float3 start, Float3 control, Float3 end);

/// Length estimate as the sum of count chords at t = i / n (a division, n = count as float),
/// i = 1..count, the first chord starting at P0 and each one measured as |prev - P|.
/// count <= 0 gives +0. A sum of chords lies at or below the true length (to rounding).
float CubicChordSum(const CubicControls& c, std::int32_t count);

// ---- Bezier kernels -----------------------------------------------------------------------

/// CubicBezierPoint: the cubic p0..p3 at t, by CubicBezierAt.
/// All inputs are read before out is written, so out may be one of the controls.
void CubicBezierPoint(const Float3* p0, const Float3* p1, const Float3* p2, const Float3* p3, float t,
                      Float3* out);

/// QuadraticBezierPoint: the quadratic p0, p1, p2 at t (no clamp).
///   u = 1 - t;  w0 = u u;  w1 = t (u + u);  w2 = t t
///   out = (w0 p0 + w1 p1) + w2 p2
/// t = 0 gives p0 and t = 1 gives p2 exactly. Inputs are read before out is written.
void QuadraticBezierPoint(const Float3* p0, const Float3* p1, const Float3* p2, float t, Float3* out);

/// QuadraticToCubicControls: the cubic controls of the quadratic start, control, end.
///   out0 = start;  out1 = ElevatedControl(start, control);
///   out2 = ElevatedControl(end, control);  out3 = end
/// Written in that order, each output formed from the inputs as they are at that moment: an
/// output that shares memory with an input changes what the later outputs see.
void QuadraticToCubicControls(const Float3* start, const Float3* control, const Float3* end, Float3* out0,
                              Float3* out1, Float3* out2, Float3* out3);

/// QuadraticBiasLerp: a scalar quadratic from `from` to `to` whose middle value is the
/// midpoint moved by bias spans, evaluated by de Casteljau's construction.
///   m = (from + to) 0.5 + (to - from) bias;  u = 1 - t
///   a = from u + t m;  b = to t + u m;  result = u a + t b
/// bias 0: linear (to rounding); 0.5: eases out (control at `to`); -0.5: eases in. No clamp.
float QuadraticBiasLerp(float from, float to, float t, float bias);

/// CubicBezierLength: CubicChordSum of p0..p3 with count chords; count <= 0 gives +0.
/// count = 1 is the straight distance from p0 to p3.
float CubicBezierLength(const Float3* p0, const Float3* p1, const Float3* p2, const Float3* p3,
                        std::int32_t count);

// ---- Path sampling into arrays --------------------------------------------------------------
//
// points is an engine array of Float3. Each element written is a bounds test, a write test,
// then the store; an index outside the view's range leaves through the abort path with the
// elements before it already written. Every refusal (a false result) comes before the first
// write. Refusal tests are ordered comparisons, so a NaN never refuses.
//
// Directed control point: C = start + bend (|end - start| direction); direction is not
// normalised. A path's curve is the cubic QuadraticToCubic(start, C, end).

/// SampleDirectedCurveTrimmed: count points of the directed curve (a straight line when bend
/// is not > 0, NaN included), with startTrim and endTrim cut off its two ends.
///   dist = |end - start|;  trims = startTrim + endTrim
///   refuse when trims > dist or minLength > dist - trims
///   with a positive trim: L = CubicChordSum(controls, max(count / 2, 4)); refuse when
///     trims > L or minLength > L - trims; tS = startTrim / L, tE = (L - endTrim) / L
///   point i = CubicBezierAt(tS + ((tE - tS) / (count - 1)) i); count = 1 writes only tS
/// count <= 0 writes nothing and still returns true once the tests pass.
TruthResult SampleDirectedCurveTrimmed(std::int32_t count, float bend, const Float3* start,
                                       const Float3* direction, const Float3* end, const ArrayView* points,
                                       float minLength, float startTrim, float endTrim);

/// SampleQuadraticCurveTrimmed: as SampleDirectedCurveTrimmed with the middle control given.
TruthResult SampleQuadraticCurveTrimmed(std::int32_t count, const Float3* start, const Float3* control,
                                        const Float3* end, const ArrayView* points, float minLength,
                                        float startTrim, float endTrim);

/// SampleDirectedCurve: element 0 = start exactly, whatever count is; then for count >= 2,
/// element i = CubicBezierAt(step i), step = 1 / (count - 1), i = 1..count - 1, on the
/// directed curve (bend used whatever its sign). The step is a rounded reciprocal, so the
/// last point meets end only to rounding (count 42: t is the largest float below 1).
/// start, direction and end are read after element 0 is stored.
void SampleDirectedCurve(std::int32_t count, float bend, const Float3* start, const Float3* direction,
                         const Float3* end, const ArrayView* points);

/// SampleDirectedCurveWholeArray: SampleDirectedCurve on the whole array, ignoring the
/// caller's narrowed [minIndex, maxIndex] (bounds are 0 and length - 1).
void SampleDirectedCurveWholeArray(std::int32_t count, float bend, const Float3* start,
                                   const Float3* direction, const Float3* end, const ArrayView* points);

/// SampleTrimmedSegment: the straight segment start..end with startTrim and endTrim cut off,
/// as three points P, (Q - P) 0.5 + P, Q.
///   d = end - start; refuse when 0.0001 > d.d (shorter than 0.01)
///   u = d (1 / sqrt(d.d));  P = start + startTrim u;  Q = end - endTrim u
///   refuse when 0 > unit(end - P) . unit(Q - P): overlapping trims reverse Q - P
/// A startTrim beyond the length turns both directions back and passes; a zero-length
/// end - P or Q - P makes the dot NaN, which does not refuse.
TruthResult SampleTrimmedSegment(const Float3* start, const Float3* end, float startTrim, float endTrim,
                                 const ArrayView* points);

// ---- Length-limited polylines ------------------------------------------------------------------
//
// The length-limited step, from the previous point prev to the new point p (raw point a
// before any blending) with the length so far s:
//   d = |p - prev|; if p was blended and d > da = |a - prev|, p is pulled back to
//   prev + ((p - prev) (1 / d)) da and step = da; otherwise step = d
//   s = s + step; the cap holds while maxLength >= s; past it (or with a NaN on either side)
//   p becomes prev + (p - prev) f, f = 1 - (s - maxLength) / step, the point at the cap.
// A zero-length step that crosses the cap leaves p where it is (the cut would divide 0 by 0);
// the cap is still reported reached.

/// AppendPolyline: copies source[i] (or blendSource[i] + weight (source[i] - blendSource[i])
/// when blend is set) to points[first + i] for i = 0, 1, ... until count points are written
/// or points is full; returns the index after the last point written.
/// With limitLength set, each point after index 0 is limited against points[j - 1] by the
/// length-limited step (s starts at 0 per call); the point that reaches the cap is cut there,
/// written, and ends the call.
/// count <= 0 or first >= length returns first and touches nothing. A negative first fails
/// the first write's bounds test. Per element: reads of source, blendSource and points[j - 1],
/// then the write of points[j], each with its bounds and access tests. When every access the
/// call can make would pass them without the engine, they are decided once, before the loop
/// (the version words read once per call), and the loop makes none.
std::int32_t AppendPolyline(std::int32_t first, std::int32_t count, float maxLength, Truth blend,
                            Truth limitLength, float weight, const ArrayView* source,
                            const ArrayView* blendSource, const ArrayView* points);

/// LimitStepLength: one length-limited step whose running length the caller carries.
/// point is rewritten at once when blended pulls it back; travelled becomes step + travelled;
/// past maxLength the point is cut at the cap and the result is true. A travelled already
/// past the cap gives a negative f, which moves the point back behind previous.
TruthResult LimitStepLength(float maxLength, Truth blended, const Float3* raw, const Float3* previous,
                            Float3* point, float* travelled);

} // namespace kinema
