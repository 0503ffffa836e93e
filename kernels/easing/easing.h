// Easing: shaped progress curves that move a value from a start toward an end, and the
// staged shaping weight that the transform kernels share. Every kernel here reads all its
// inputs before it writes, so an out record may be the same record as from or to.
#pragma once

#include "core/values.h"

namespace kinema
{

// ---- Shared formula -----------------------------------------------------------------------

/// StagedWeight: a weight in x shaped by level in three stages of 1/90 each.
///   x >= 1 -> 1;  x <= 0 -> 0;  otherwise, with m = x - x x and L = level / 0.011111111,
///   (m m) clamp(L - 2) + (x clamp(L) + m clamp(L - 1)),   clamp(y) = max(min(y, 1), 0)
/// Up to level 1/90 it scales x; to 2/90 it adds the bump m; to 3/90 it adds m^2.
/// A NaN x passes both range tests and gives NaN; a NaN level clamps every stage to 1.
float StagedWeight(float x, float level);

// ---- Bounce curves --------------------------------------------------------------------------
// Progress e: p = t scale; p < 0 -> e = 0, otherwise e = min(1, p) (a NaN p stays NaN).
// Result: from + (to - from) B(e): the difference, then the product, then the sum.

/// EaseOutBounceLerp3 / EaseOutBounceLerp: four arcs, B(0) = 0 and B(1) = 1.
///   e < 4/11:   e (e 7.5625)
///   e < 8/11:   d = e - 6/11;   d (d 7.5625) + 0.75
///   e < 10/11:  d = e - 9/11;   d (d 7.5625) + 0.9375     (this test in double precision)
///   otherwise:  d = e - 21/22;  d (d 7.5625) + 0.984375
/// A NaN t or scale fails every test and gives NaN in every component.
void EaseOutBounceLerp3(const Float3* from, const Float3* to, float t, Float3* out, float scale);
float EaseOutBounceLerp(float from, float to, float t, float scale);

/// EaseOutTwoBounceLerp3 / EaseOutTwoBounceLerp: the first two arcs of the four-arc curve,
/// then the third arc all the way to e = 1, where it reaches 1.1875 (it overshoots past
/// 10/11). A NaN progress takes the third arc and gives NaN.
void EaseOutTwoBounceLerp3(const Float3* from, const Float3* to, float t, Float3* out, float scale);
float EaseOutTwoBounceLerp(float from, float to, float t, float scale);

// ---- Quadratic bias and staged easing -------------------------------------------------------

/// QuadraticBiasLerp3: a quadratic Bezier weight with control values 0, k, 1 by de Casteljau.
///   k = bias + 0.5;  u = 1 - t;  q0 = u 0 + t k;  q1 = u k + t;  s = u q0 + t q1
///   out = from + s (to - from)
/// t is not clamped (outside [0, 1] it extrapolates along the parabola); u 0 is formed, so an
/// infinite t gives NaN. bias 0 is linear (to rounding), 0.5 gives t (2 - t), -0.5 gives t^2.
void QuadraticBiasLerp3(const Float3* from, const Float3* to, float t, Float3* out, float bias);

/// StagedEase: StagedWeight(x, level).
float StagedEase(float x, float level);

/// StagedApproach3: moves from toward to by the staged weight of their distance over range.
///   range > 0 fails (zero, negative, NaN) -> out = to, nothing else computed
///   d = to - from;  x = |d| / range;  out = from + d StagedWeight(x, level)
/// Coincident points give from; points at least range apart give from + (to - from).
void StagedApproach3(const Float3* from, const Float3* to, float level, float range, Float3* out);

} // namespace kinema
