// Transform and orientation blending: poses moved toward targets by rates, timed transitions
// and staged weights, a launch velocity steered under gravity, a viewer turned toward a point
// on a ray, a point held to the axes of a frame and a length driven by motion along an axis.
//
// Quaternions are (x, y, z, w), w the scalar part. Four-component dot products sum as
// (x-term + y-term) + (z-term + w-term), three-component ones as (x-term + y-term) + z-term.
// Square roots are exact, 1 / x is a division, and no step is fused. Nothing here is
// validated: NaN and infinities flow through the formulas as written.
#pragma once

#include "core/values.h"

#include <cstddef>
#include <cstdint>

namespace kinema
{

// ---- Records ------------------------------------------------------------------------------

/// Pose: a caller's transform record, position then rotation, packed into 28 bytes. The
/// rotation is expected to be of unit length and is never checked.
struct Pose
{
    Float3 position;
    Quat rotation;
};

static_assert(sizeof(Pose) == 28 && alignof(Pose) == 4);
static_assert(offsetof(Pose, position) == 0 && offsetof(Pose, rotation) == 12);

// ---- Shared formulas ----------------------------------------------------------------------

/// Lerp: a + t (b - a): the difference, then the product with t, then the sum with a, each
/// rounded on its own; per component for Float3 and Quat. t is never clamped, so outside
/// [0, 1] it extrapolates; t = 1 gives b only up to the rounding of a + (b - a).
float Lerp(float a, float b, float t);
Float3 Lerp(Float3 a, Float3 b, float t);
Quat Lerp(Quat a, Quat b, float t);

/// QuatNlerp: normalised linear interpolation.
///   sign bit of q1 . q2 set -> q2 negated (all four components)
///   r = Lerp(q1, q2, t);  result = r (1 / sqrt(r . r))
/// The sign bit is read as the machine left it, so -0 and a NaN that carries it flip q2.
/// Unguarded: a zero r gives four NaN.
Quat QuatNlerp(Quat q1, Quat q2, float t);

/// QuatSlerp: spherical interpolation along the shorter arc, not renormalised.
///   d = q1 . q2;  -d > d -> q2 negated;  c = max(-d, d)   (|d|, a NaN d stays NaN)
///   c < 0.9995 (0x3F7FDF3B):  theta = acos(c);  k = 1 / sqrt(1 - c c)
///                             result = q1 (k sin((1 - t) theta)) + q2 (k sin(t theta))
///   otherwise (also NaN):     QuatNlerp(q1, q2, t) with the q2 chosen above
/// t = 0 returns q1 scaled by k sin(theta), which is 1 only up to rounding.
Quat QuatSlerp(Quat q1, Quat q2, float t);

/// SafeLookRotation: the rotation turning +z along forward and +y as near up as it can.
///   fl = F . F;  ul = D . D;  f = F (1 / sqrt(fl));  u = D (1 / sqrt(ul));  t = u x f;  tl = t . t
///   mn = NanIgnoringMin(NanIgnoringMin(fl, ul), tl), mx likewise with max
///   accepted when mn > 1e-35, mx < 1e35 and fl, ul, tl are all finite; else (0, 0, 0, 1)
///   t = t (1 / sqrt(tl));  v = f x t;  QuatFromBasis(t, v, f)
/// A zero forward or up, up parallel to forward, or any NaN gives the identity.
Quat SafeLookRotation(Float3 forward, Float3 up);

// ---- Blending -----------------------------------------------------------------------------
// Each step writes its component into the current record before the next step reads its
// inputs, so records that overlap see one another's new values in that order.

/// BlendTransformToward: position, rotation and scale, in that order, each either snapped to
/// the target or moved toward it twice.
///   blend flag set (bit 0):  c = Lerp(c, target, deltaTime rate); c = Lerp(c, target, weight)
///                            (QuatSlerp for the rotation)
///   flag clear:              c = target
/// Neither factor is clamped. A weight of 1 reaches the target up to rounding; a rate and a
/// weight of 0 leave the component as it was.
void BlendTransformToward(Pose* current, Float3* currentScale, const Pose* target, const Float3* targetScale,
                          float deltaTime, Truth blendPosition, float positionRate, float positionWeight,
                          Truth blendRotation, float rotationRate, float rotationWeight, Truth blendScale,
                          float scaleRate, float scaleWeight);

/// AdvanceTransformTransition: one step of a timed transition.
///   u = elapsed / duration        (no clamp: u > 1 overshoots, duration 0 gives inf or NaN)
///   position = Lerp(position, target, u);  rotation = QuatSlerp(rotation, target, u)
///   scale = Lerp(scale, targetScale, u);   elapsed = deltaTime + elapsed
/// The progress comes from elapsed before this call's increment.
void AdvanceTransformTransition(Pose* current, Float3* currentScale, const Pose* target,
                                const Float3* targetScale, float deltaTime, float duration, float* elapsed);

// ---- Staged approach ------------------------------------------------------------------------

/// StagedApproachPose: position and rotation pulled toward the target by the staged weight of
/// their deviation over a range. outPosition is written before the rotation is read.
///   positionRange > 0 fails (0, negative, NaN) -> outPosition = toPosition
///   otherwise d = to - from;  outPosition = from + d StagedWeight(|d| / positionRange, level)
///   angleRange > 0 fails -> outRotation = toRotation
///   otherwise outRotation = QuatSlerp(from, to, StagedWeight(QuatAngleDegrees(from, to) / angleRange,
///   level))
/// Rotations within about 0.16 degrees count as equal: weight 0, from renormalised.
void StagedApproachPose(const Float3* fromPosition, const Quat* fromRotation, const Float3* toPosition,
                        const Quat* toRotation, float level, float positionRange, float angleRange,
                        Float3* outPosition, Quat* outRotation);

/// StagedApproachNearerRotation: of two candidates, the one nearer to reference relative to
/// its own range is moved toward reference.
///   firstRange > 0 fails -> out = reference (secondRange is not tested)
///   f = QuatAngleDegrees(first, reference) / firstRange;  e = QuatAngleDegrees(reference, second) /
///   secondRange L = levelScale level f > e:      out = QuatSlerp(second, reference, StagedWeight(e, L))
///   otherwise:  out = QuatSlerp(first, reference, StagedWeight(f, L))   (ties and NaN: first)
void StagedApproachNearerRotation(const Quat* first, const Quat* reference, const Quat* second, float level,
                                  float firstRange, float secondRange, float levelScale, Quat* out);

// ---- Ballistic steering ---------------------------------------------------------------------

/// SteerBallisticVelocity: bends velocity toward a launch that reaches target from origin
/// under gravity g along -y, when velocity already points within maxAngle of the target.
///   nV = V / |V|, nd = d / |d| (d = target - origin), unguarded
///   angle: r = sqrt(|nV|^2 |nd|^2) in double; r < 1e-15 -> 0, else
///          acos(clamp(nd . nV / float(r))) in double, rounded, times 57.29578
///   early:  angle > maxAngle -> V;  epsilon > g -> nd |V|;  minSpeed > |V| -> V;
///           epsilon > h = |(dx, dz)| -> V           (tested in this order; NaN fails each)
///   launches: s0 = sqrt((g/2 h h) / (h - dy)), pair (s0, s0); alternative
///           dy < 0: (sqrt(((g/2 h) h) / -dy), 0);  else ax = 2 s0, T = h / ax,
///           ay = (ax (dy + (g/2 T) T)) / h
///   choice: the 45-degree pair when (Vy > 0 or NaN ? dAlt : dAlt 0.25) > d45
///   cap:    S = NanIgnoringMin(M, speedLimitFactor |V|); pair = (pair (1 / M)) S
///   desired = (hdir.x cx, cy, hdir.z cx);  res = engine slerp(nV, desired / |desired|, t)
///   out = res (|V| + t (|desired| - |V|))
/// The engine's slerp is called once, on the last path only, with its result record zeroed.
/// dy >= h makes s0 NaN or infinite and every component NaN.
void SteerBallisticVelocity(const Float3* origin, const Float3* target, const Float3* velocity, float gravity,
                            float maxAngle, float minSpeed, float speedLimitFactor, float t, float epsilon,
                            Float3* out);

// ---- Facing -------------------------------------------------------------------------------

/// FaceRayPointWithScale: a viewer turned toward the ray point at the reference distance, and
/// a logarithmic size factor of that distance.
///   dist = |referencePoint - rayOrigin|;  P = rayOrigin + rayDirection dist   (direction as given)
///   outRotation = SafeLookRotation(P - viewer, up)
///   k = ln(max(distanceFactor dist, 1)) + 1      (a NaN product gives ln 1; SLEEF logf)
///   outFactor = k;  outScale = baseScale max(min(k, 3), 1)
/// Written in the order outRotation, outFactor, outScale, after every input has been read.
void FaceRayPointWithScale(const Float3* rayOrigin, const Float3* viewer, const Float3* rayDirection,
                           const Float3* up, const Float3* referencePoint, float distanceFactor,
                           float baseScale, Quat* outRotation, float* outFactor, float* outScale);

// ---- Frame axes ---------------------------------------------------------------------------

/// ConstrainToFrameAxes: frame.position plus the selected components of point's offset d.
///   R, U, F = QuatRotate(frame.rotation, x, y, z axes);  project(d, A) = ((d . A) / (A . A)) A
///   mode 0 (local):     K = ((keepX ? project(d, R) : 0) + (keepY ? project(d, U) : 0))
///                           + (keepZ ? project(d, F) : 0)
///   mode 1 (yaw-local): keepX and keepZ: K = d - dy (0, 1, 0)   (keepY is not consulted)
///                       otherwise: S = K of mode 0;  K = (keepY ? (0, dy, 0) : 0) + (S - S.y (0, 1, 0))
///   mode 2 (world):     as mode 0 with the world axes
///   other modes:        K = 0
///   out = frame.position + K
/// Products with the constant axis components are all formed, so an infinite component
/// makes NaN of every term it meets through a 0. The frame rotation need not be unit, but a
/// non-unit one is not a scaled rotation.
void ConstrainToFrameAxes(const Float3* point, const Pose* frame, std::int32_t mode, Truth keepX, Truth keepY,
                          Truth keepZ, Float3* out);

// ---- Driven length ------------------------------------------------------------------------

/// AxisDrivenLengthStep: one time step of a length pushed and pulled by motion along an axis.
///   P = axis (motion . axis) / (axis . axis) when |axis . motion/|motion|| > 0.866
///       (0x3F5DB22D), else 0;   sp = |P| sign(direction . P/|P|)   (0 for P = 0)
///   g = clamp01((|offset| / r) (sp's sign > 0 ? outwardGain : inwardGain)), r = referenceLength
///   Q = quadratic Bezier of H = r lowFactor, I ~ T, T = r highFactor at g
///   J = fullEffectMagnitude > 0 ? clamp01(|sp| / fullEffectMagnitude) : 1
///   C = deltaTime ((Q + 1) (sp J))
///   carry K (useCarry): against C and apart by more than 0.001 -> J >= 1: C / 2, J > 0.25: 0;
///           otherwise J >= 1 -> NanIgnoringMax(|K|, |C| 0.5) sign(C); then |K| < 0.001 -> 0,
///           else K (1 - deltaTime carryDecay).  Without useCarry K = 0. Written to carry.
///   L = |offset| + C, plus K first when addCarry;  out = direction L
///   referenceLength = L when L > lengthLimit, else Lerp(r', (lengthLimit + L) 0.5, deltaTime Q)
///   with r' read again after carry and out were written.
/// sign() is -1, 0 or +1, 0 for +-0 and NaN; clamp01 takes min with 1 first, so NaN gives 1.
void AxisDrivenLengthStep(const Float3* motion, const Float3* direction, float lengthLimit,
                          const Float3* axis, const Float3* offset, float lowFactor, float highFactor,
                          float outwardGain, float inwardGain, float fullEffectMagnitude, Truth useCarry,
                          Truth addCarry, float carryDecay, float* carry, float* referenceLength,
                          float deltaTime, Float3* out);

} // namespace kinema
