// Motion and kinematics: positions under acceleration, fall times, vectors stepped or scaled
// within limit vectors, a distance carried from one axis to another direction, falloff
// weights and lengths shortened by a margin.
//
// Lengths are sqrt((x x + y y) + z z); a unit vector is d (1 / |d|), the reciprocal by a
// division. max(x, 0) turns a NaN x into 0 (the second operand wins on NaN).
//
// Write orders are part of each kernel's contract, because an out pointer may share memory
// with an input that is read later; each kernel states its order below.
#pragma once

#include "core/values.h"

namespace kinema
{

// ---- Motion and limits ------------------------------------------------------------------------

/// PositionUnderAcceleration: out = (position + t velocity) + (t (t 0.5)) acceleration.
/// Reads every input before it writes out, so out may be any of the inputs.
void PositionUnderAcceleration(const Float3* position, const Float3* velocity, const Float3* acceleration,
                               float t, Float3* out);

/// FallTime: the later root of acceleration/2 T^2 - v T - drop = 0, v = speed factor.
///   0 > drop                 -> T = 0
///   |drop| < 2^-20           -> T = (v + v) / acceleration
///   otherwise                -> T = (v + sqrt(v v + (acceleration + acceleration) drop)) / acceleration
///   out = max(offset + T, 0)
/// A NaN anywhere in offset + T gives 0. An acceleration of +0 gives +inf for v > 0 and 0 for
/// v <= 0 (0 / 0 is NaN); one of -0 divides to -inf for v > 0, which also gives 0.
void FallTime(float speed, float acceleration, float factor, float drop, float offset, float* out);

/// StepWithinLimits: current advanced by s direction, s = (factorA factorB) factorC.
///   writes current to out first, then reads direction, lower and upper (and current again)
///   v = s direction + current
///   not clampToLimits:  out = (max(vx, 0), max(vy, 0), max(vz, 0)), whatever the sign of s
///   clampToLimits:      s > 0 -> v within upper;  s < 0 -> v within lower;  s 0 or NaN -> current
/// "Within a limit" replaces the whole vector by the limit when any component passes it on
/// magnitude (|v| > |upper|, or |lower| > |v|); a NaN never passes.
void StepWithinLimits(const Float3* current, const Float3* direction, Truth clampToLimits,
                      const Float3* lower, const Float3* upper, float factorA, float factorB, float factorC,
                      Float3* out);

/// ScaleByLengthRatio: base scaled by the response to r = |current| / |reference|.
///   writes fallback to out first, then reads the other records
///   r > 1:  m = sensitivity (r - 1) - deadZone;      0 > m -> fallback;  v = (m + 1) base
///   r < 1:  m = sensitivity (1 / r - 1) - deadZone;  0 > m -> fallback;  v = (1 / (m + 1)) base
///   r = 1 or NaN -> fallback
///   clampToLimits: growth is kept within upper, shrinkage within lower (as StepWithinLimits).
/// A zero-length reference gives r = +inf (growth without bound; upper when clamping), or NaN
/// when current has zero length too (fallback).
void ScaleByLengthRatio(const Float3* base, const Float3* fallback, const Float3* reference,
                        const Float3* current, Truth clampToLimits, float sensitivity, float deadZone,
                        const Float3* lower, const Float3* upper, Float3* out);

/// TransferAxisDistance: the distance of point's foot on the axis line from origin, laid off
/// from origin toward toward.
///   dot = ((point - origin) axis, component-wise) summed (x + y) + z
///   distance = |(origin + axis dot) - origin|;  out = origin + unit(toward - origin) distance
/// Writes distance before it reads toward. toward = origin gives a NaN out.
void TransferAxisDistance(const Float3* origin, const Float3* axis, const Float3* point, const Float3* toward,
                          float* distance, Float3* out);

// ---- Falloff and margins ----------------------------------------------------------------------
// The falloff weight of a ratio x: bound(upper (1 - saturate(x))), where
//   saturate(x) = max(min(x, 1), 0)  (NaN -> 1)  and
//   bound(w) = NanIgnoringMax(lower, NanIgnoringMin(upper, w)): upper first, lower last, so
//   lower above upper gives lower everywhere, and a NaN w gives the larger of the two.

/// SquaredDistanceFalloff: out = scale weight(|pointB - pointA|^2 / rangeSquared), no root taken.
/// rangeSquared 0 gives x = +inf (weight from 0), NaN for coincident points (also from 0).
void SquaredDistanceFalloff(const Float3* pointA, const Float3* pointB, float rangeSquared, float scale,
                            float lower, float upper, float* out);

/// Falloff: out = scale weight(value / range).
void Falloff(float scale, float value, float range, float lower, float upper, float* out);

/// ShortenAlongDirection: length shortened by a step that includes a margin.
///   k = max(NanIgnoringMin(marginCap, length), 0.125)       -> marginOut
///   step = progress (length + k)                             -> stepOut
///   out = (length - step) direction                          (direction read last)
/// A NaN length gives the margin max(marginCap, 0.125) and NaN step and out.
void ShortenAlongDirection(float progress, float length, float marginCap, const Float3* direction,
                           Float3* out, float* stepOut, float* marginOut);

/// ShortenAlongDirectionBounded: as ShortenAlongDirection, with the step taken over travel and
/// the margin also held to what marginCap leaves after length:
///   k = max(NanIgnoringMin(marginCap, length), 0.125)
///   length + k > marginCap -> k = max(NanIgnoringMin(k, marginCap - length), 0.125)
///   marginOut = k;  stepOut = progress (travel + k);  out = (length - step) direction
void ShortenAlongDirectionBounded(float progress, float length, float travel, float marginCap,
                                  const Float3* direction, Float3* out, float* stepOut, float* marginOut);

} // namespace kinema
