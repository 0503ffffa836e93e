#include "core/arithmetic.h"
#include "core/quat_store.h"
#include "kernels/geometry/geometry.h"
#include "kernels/rotation/rotation.h"

namespace kinema
{

namespace
{

// Unguarded: a zero vector gives 0 * inf = NaN in every component.
inline Float3 Normalised(Float3 v)
{
    return v * (1.0f / Length3(v));
}

} // namespace

void LookRotationOrthoUp(const Float3* forward, const Float3* up, Quat* out)
{
    const Float3 f = *forward;
    const Float3 upFlat = Cross3(f, Cross3(*up, f)); // up re-orthogonalised, scaled by |f|^2
    const Float3 right = Normalised(Cross3(upFlat, f));
    const Float3 upAxis = Cross3(f, right);
    StoreQuat(out, QuatFromBasis(right, upAxis, f)); // f as given, not normalised
}

void LookRotationOnPlane(const Float3* forward, const Float3* up, Quat* out)
{
    const Float3 u = *up;
    const Float3 f = ProjectOnPlane3(*forward, u); // not normalised: its length enters the basis
    const Float3 right = Normalised(Cross3(u, f));
    const Float3 upAxis = Cross3(f, right);
    StoreQuat(out, QuatFromBasis(right, upAxis, f));
}

} // namespace kinema
