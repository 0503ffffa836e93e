// Vector geometry: measurements and yes/no tests on Float3 points and vectors, and the
// constructions built from them. Inputs arrive by pointer and are only read.
#pragma once

#include "core/values.h"

namespace burst
{

/// DistanceSquared3: squared distance of two points.
///   d = a - b;  (dx dx + dy dy) + dz dz
/// Equal points give +0; a NaN component gives NaN; a = b = (+inf, 0, 0) gives NaN (inf - inf).
float DistanceSquared3(const Float3* a, const Float3* b);

} // namespace burst
