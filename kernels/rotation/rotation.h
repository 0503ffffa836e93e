// Rotations as Quat (x, y, z, w; w the scalar part): look rotations, the angle between two
// rotations, offsets placed by rotation, and the quaternion operations other families share.
//
// Four-component dot products and squared norms sum as (x-term + y-term) + (z-term + w-term),
// three-component ones as (x-term + y-term) + z-term. Normalising multiplies by
// 1 / sqrt(squared length) and is never guarded: a zero or degenerate input gives NaN.
#pragma once

#include "core/values.h"

namespace kinema
{

// ---- Shared formulas ----------------------------------------------------------------------

/// QuatFromBasis: the normalised rotation whose rotated x, y, z axes are the columns r, u, f.
/// The matrix-to-quaternion form is chosen by two sign bits, not by the largest diagonal:
///   n = sign bit of r.x (set also for -0 and for a NaN that carries it)
///   t = n ? u.y - f.z : u.y + f.z;  d = 1 + |r.x|
///   n clear, t sign clear: (u.z - f.y, f.x - r.z, r.y - u.x, d + t)
///   n clear, t sign set:   (d - t, r.y + u.x, f.x + r.z, u.z - f.y)
///   n set,   t sign clear: (r.y + u.x, d + t, u.z + f.y, f.x - r.z)
///   n set,   t sign set:   (f.x + r.z, u.z + f.y, d - t, r.y - u.x)
///   then q (1 / sqrt(q . q))
/// NaN sign bits are read as the machine left them (never canonicalised). Columns that are
/// not orthonormal go through the same formulas uncorrected.
Quat QuatFromBasis(Float3 r, Float3 u, Float3 f);

/// QuatRotate: v rotated by q.
///   t = c + c with c = q.xyz x v;  (v + q.w t) + q.xyz x t
/// A non-unit q is not a scaled rotation; nothing is normalised.
Float3 QuatRotate(Quat q, Float3 v);

/// QuatMul: the Hamilton product p q (q applied first, then p), not normalised.
///   x = (p.w q.x + (p.x q.w + p.y q.z)) - p.z q.y
///   y = (p.w q.y + (p.y q.w + p.z q.x)) - p.x q.z
///   z = (p.w q.z + (p.z q.w + p.x q.y)) - p.y q.x
///   w = (p.w q.w - (p.x q.x + p.y q.y)) - p.z q.z
Quat QuatMul(Quat p, Quat q);

/// QuatInverse: each component times 1 / (q . q), then x, y and z negated.
/// A zero q gives infinities and NaN.
Quat QuatInverse(Quat q);

/// QuatAngleDegrees: the angle between two rotations in degrees.
///   c = min(|a . b|, 1)            a NaN dot product gives 1
///   c > 0.999999                   -> 0  (below about 0.163 degrees)
///   otherwise (theta + theta) * 57.29578 with theta = acos(c)   (SLEEF acosf)
/// a and -a are the same rotation. Non-unit inputs are not normalised, only clamped.
float QuatAngleDegrees(Quat a, Quat b);

// ---- Kernels ------------------------------------------------------------------------------

/// LookRotationOrthoUp: z axis along forward, y axis in the plane of forward and up, on up's side.
///   up' = forward x (up x forward);  right = normalise(up' x forward);  upAxis = forward x right
///   out = QuatFromBasis(right, upAxis, forward)
/// forward enters the basis as given (exact for a unit forward); up need be neither unit nor
/// perpendicular. A zero forward, a zero up or up parallel to forward gives four NaN.
void LookRotationOrthoUp(const Float3* forward, const Float3* up, Quat* out);

/// LookRotationOnPlane: y axis toward up, z axis along forward flattened onto up's plane.
///   f = ProjectOnPlane3(forward, up);  right = normalise(up x f);  upAxis = f x right
///   out = QuatFromBasis(right, upAxis, f)
/// f is not normalised, so its length enters the conversion. A forward parallel to up, or a
/// zero up (f = forward, up x f = 0), gives NaN.
void LookRotationOnPlane(const Float3* forward, const Float3* up, Quat* out);

/// The QuatAngleDegrees kernel: angle = QuatAngleDegrees(*a, *b).
void QuatAngleDegreesInto(const Quat* a, const Quat* b, float* angle);

/// OffsetAndRelativeRotation: a position offset by a rotated offset, and a rotation with the
/// change from `from` to `to` taken back out.
///   r = QuatMul(QuatInverse(from), to)
///   outPosition = position + QuatRotate(rotation, offset)            written first
///   outRotation = QuatMul(rotation, QuatInverse(r))                  rotation read again
/// For unit inputs outRotation is rotation to^-1 from. An outPosition that overlaps rotation
/// changes the rotation that the second result uses.
void OffsetAndRelativeRotation(const Float3* position, const Quat* rotation, const Float3* offset,
                               const Quat* from, const Quat* to, Float3* outPosition, Quat* outRotation);

/// ReanchoredPosition3: a position moved by a scaled offset, then re-anchored from one
/// rotated anchor to another.
///   m = offset * scale (per component), rotated by rotation if rotateScaledOffset (bit 0)
///   out = (position + m) + (QuatRotate(rotation, anchor) - QuatRotate(otherRotation, scale * otherAnchor))
/// All inputs are read before out is written.
void ReanchoredPosition3(const Float3* position, const Quat* rotation, const Quat* otherRotation,
                         const Float3* scale, Truth rotateScaledOffset, const Float3* offset,
                         const Float3* otherAnchor, const Float3* anchor, Float3* out);

} // namespace kinema
