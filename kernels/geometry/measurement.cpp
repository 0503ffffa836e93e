#include "core/arithmetic.h"
#include "kernels/geometry/geometry.h"

namespace burst
{

float DistanceSquared3(const Float3* a, const Float3* b)
{
    const Float3 d = *a - *b;
    return LengthSquared3(d);
}

} // namespace burst
