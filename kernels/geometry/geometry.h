// Vector geometry: measurements and yes/no tests on Float3 points and vectors, and the
// constructions built from them. Inputs arrive by pointer and are only read.
//
// Every kernel here is a pure function of its arguments and cannot fail. Dot products and
// squared lengths sum as (x-term + y-term) + z-term; square roots are exact, and a division
// stays a division (never a multiply by a reciprocal) unless a reciprocal is written.
#pragma once

#include "core/values.h"

namespace kinema
{

// ---- Shared formulas ----------------------------------------------------------------------

/// ProjectOnPlane3: v with its component along normal removed; normal need not be unit.
///   q = normal . normal
///   1.1920929e-7 > q       -> v unchanged (float epsilon, compared with the squared length)
///   otherwise out_i = v_i - (normal_i * (v . normal)) / q   (product, then division, then difference)
/// A NaN q fails the guard and gives NaN components.
Float3 ProjectOnPlane3(Float3 v, Float3 normal);

// ---- Measurements and tests ---------------------------------------------------------------

/// DistanceSquared3: squared distance of two points.
///   d = a - b;  (dx dx + dy dy) + dz dz
/// Equal points give +0; a NaN component gives NaN; a = b = (+inf, 0, 0) gives NaN (inf - inf).
float DistanceSquared3(const Float3* a, const Float3* b);

/// ApproximatelyEqual3: eps > |a.x - b.x|, eps > |a.y - b.y| and eps > |a.z - b.z|, in that order.
/// Strict: eps = 0 is always false, as is a difference of exactly eps. A NaN difference or a
/// NaN eps is false.
TruthResult ApproximatelyEqual3(const Float3* a, const Float3* b, float eps);

/// DistanceToLine3: distance of point from the line through origin along direction.
///   d = point - origin;  s = d . u;  p = d - u s;  distance = |p|
/// direction (u) must be of unit length; it is not normalised, and for other lengths the
/// result is |d - u (d . u)|, not a distance.
void DistanceToLine3(const Float3* origin, const Float3* point, const Float3* direction, float* distance);

/// ProjectedLengthAndAlignment3: length of (a - b) projected onto axis, and the cosine-like
/// alignment of axis with the direction of a - b.
///   d = a - b;  k = (d . axis) / (axis . axis);  projectedLength = |axis k|
///   n = d (1 / sqrt(d . d)) if d . d > 1.1754944e-38 (smallest normal), else (0, 0, 0)
///   alignment = axis . n
/// A zero axis gives projectedLength NaN (0/0) and alignment 0; a = b gives 0 and 0.
void ProjectedLengthAndAlignment3(const Float3* a, const Float3* b, const Float3* axis,
                                  float* projectedLength, float* alignment);

/// AngleBetweenDegrees3: unsigned angle between a and b in degrees.
///   den = sqrt(|a|^2 |b|^2)        one root of the product of the squared lengths
///   1e-15 > den                    -> 0
///   c = max(min((a . b) / den, 1), -1);  angle = acos(c) * 57.29578   (SLEEF acosf)
/// A NaN passes the guard and the min turns it into 1, so NaN inputs give 0 degrees; an
/// infinite den gives 90 degrees for a finite dot product and 0 for an infinite one.
void AngleBetweenDegrees3(const Float3* a, const Float3* b, float* angle);

/// DirectionAndDistance3: from a to b.
///   d = b - a;  q = d . d;  sqrDistance = q, then distance = sqrt(q), then direction = d / sqrt(q)
/// Written in that order; each direction component is divided by the distance. Coincident
/// points give 0, 0 and a NaN direction.
void DirectionAndDistance3(const Float3* a, const Float3* b, Float3* direction, float* sqrDistance,
                           float* distance);

/// ExceedsInterpolatedRadius3: is b farther from a than a radius interpolated by value / limit?
///   q = |b - a|^2;  r = max(min(value / limit, 1), 0);  R = radiusFrom + (radiusTo - radiusFrom) r
///   q > R R
/// A NaN ratio (0 / 0) clamps to 1, so value = limit = 0 uses radiusTo.
TruthResult ExceedsInterpolatedRadius3(const Float3* a, const Float3* b, float radiusFrom, float radiusTo,
                                       float value, float limit);

/// LengthSquaredExceeds3: v . v > threshold (the threshold is not squared).
TruthResult LengthSquaredExceeds3(const Float3* v, float threshold);

/// IsWithinDistance3: radius radius > |a - b|^2, strict; a negative radius acts as its magnitude.
TruthResult IsWithinDistance3(const Float3* a, const Float3* b, float radius);

// ---- Constructions ---------------------------------------------------------------------
// Each of these reads all its inputs before it writes out, so out may be an input record;
// the one exception is ChangedAxisRatio3WritingAsItGoes.

/// StepToward3: the point dist from a toward b, unclamped (overshoots past b, backs away for
/// a negative dist).
///   d = b - a;  inv = 1 / |d|;  out = a + dist (d inv)
/// Coincident a and b make inv infinite and every component NaN.
void StepToward3(const Float3* a, const Float3* b, float dist, Float3* out);

/// ClosestPointOnLine3: origin + direction ((point - origin) . direction).
/// direction must be of unit length; it is not normalised.
void ClosestPointOnLine3(const Float3* origin, const Float3* direction, const Float3* point, Float3* out);

/// The ProjectOnPlane3 kernel: out = ProjectOnPlane3(*v, *normal).
void ProjectOnPlane3Into(const Float3* v, const Float3* normal, Float3* out);

/// MultiplyComponents3: out = (a.x b.x, a.y b.y, a.z b.z).
void MultiplyComponents3(const Float3* a, const Float3* b, Float3* out);

/// SubtractScaled3: out = a - k b, each product rounded before the difference.
void SubtractScaled3(const Float3* a, const Float3* b, float k, Float3* out);

/// PerpendicularToward3: the part of b perpendicular to a, scaled by |a|^2.
///   c = a x b;  out = c x a     (each component one rounded product minus another)
/// Parallel inputs or a zero a give the zero vector.
void PerpendicularToward3(const Float3* a, const Float3* b, Float3* out);

/// AnyPerpendicular3: v crossed with the coordinate axis along which v is smallest.
///   |v.y| > |v.x| and |v.z| > |v.x|  -> e = (1, 0, 0)
///   else |v.z| > |v.y|               -> e = (0, 1, 0)
///   else                             -> e = (0, 0, 1)
///   out = v x e, every component formed from its products with e's components
/// So for finite v the component that is zero on paper is a signed zero (-0 when its two
/// products are -0 and +0), and an infinite component makes NaN of every product with 0 it
/// meets. Ties never choose x; a NaN in the tests falls through to z unless the second holds.
/// Not normalised.
void AnyPerpendicular3(const Float3* v, Float3* out);

/// FitScale3: value divided by the largest ratio of extent to limit enlarged by margin.
///   r_i = extent_i / (margin + limit_i);  m = NanIgnoringMax(NanIgnoringMax(r.x, r.y), r.z)
///   out = value / m, each component divided
/// A NaN ratio is dropped while another is a number; a zero m gives infinities or NaN.
void FitScale3(const Float3* extent, const Float3* limit, const Float3* value, float margin, Float3* out);

/// ChangedAxisRatio3: out_i = a_i / b_i where |a_i - b_i| > eps, else +0 (also when the
/// difference or eps is NaN). Axes that agree give 0, not 1. Computes all three components
/// from the inputs, then writes out.
void ChangedAxisRatio3(const Float3* a, const Float3* b, Float3* out, float eps);

/// ChangedAxisRatio3, second export: the same ratios, in another order of reads and writes.
/// out is first set to (0, 0, 0); then for x, y, z in turn the axis is read and, if it
/// qualifies, its ratio written at once. An out that is a or b is thus read cleared: with
/// out = a every ratio is 0 / b_i, with out = b every changed axis gives a_i / 0.
void ChangedAxisRatio3WritingAsItGoes(const Float3* a, const Float3* b, Float3* out, float eps);

/// RescaledHalfExtent3: base plus half the larger of the largest component of size and the
/// largest component of size scaled per axis by the ratios of b to a.
///   M = max3(size);  f_i = b_i / a_i if |b_i - a_i| > 1e-6 else 0;  S = max3(size_i f_i)
///   base + NanIgnoringMax(M, S) 0.5        (every max ignores a NaN second operand)
/// Unchanged axes contribute 0 to S, so a = b gives base + M 0.5.
float RescaledHalfExtent3(const Float3* a, const Float3* b, const Float3* size, float base);

} // namespace kinema
