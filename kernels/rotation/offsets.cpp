#include "core/arithmetic.h"
#include "kernels/rotation/rotation.h"

#include <cstring>

namespace kinema
{

void OffsetAndRelativeRotation(const Float3* position, const Quat* rotation, const Float3* offset,
                               const Quat* from, const Quat* to, Float3* outPosition, Quat* outRotation)
{
    const Quat relative = QuatMul(QuatInverse(*from), *to);

    const Float3 placed = *position + QuatRotate(*rotation, *offset);
    // The position is stored before the rotation is read again, so an outPosition laid over
    // rotation changes the rotation used below. Float3 and Quat are different types, which
    // would let the compiler move the load above the store; copying bytes forbids that.
    std::memcpy(static_cast<void*>(outPosition), &placed, sizeof placed);
    Quat rotationNow;
    std::memcpy(&rotationNow, static_cast<const void*>(rotation), sizeof rotationNow);

    *outRotation = QuatMul(rotationNow, QuatInverse(relative));
}

void ReanchoredPosition3(const Float3* position, const Quat* rotation, const Quat* otherRotation,
                         const Float3* scale, Truth rotateScaledOffset, const Float3* offset,
                         const Float3* otherAnchor, const Float3* anchor, Float3* out)
{
    const Quat q = *rotation, otherQ = *otherRotation;
    const Float3 s = *scale, o = *offset, otherA = *otherAnchor;

    Float3 m{Mul(o.x, s.x), Mul(o.y, s.y), Mul(o.z, s.z)};
    if (IsTrue(rotateScaledOffset)) m = QuatRotate(q, m); // bit 0 only: 2 is false, 3 true
    const Float3 moved = *position + m;
    const Float3 anchored = QuatRotate(q, *anchor);
    const Float3 otherAnchored =
        QuatRotate(otherQ, {Mul(s.x, otherA.x), Mul(s.y, otherA.y), Mul(s.z, otherA.z)});
    *out = moved + (anchored - otherAnchored);
}

} // namespace kinema
