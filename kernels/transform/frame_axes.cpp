#include "core/arithmetic.h"
#include "kernels/rotation/rotation.h"
#include "kernels/transform/record_access.h"
#include "kernels/transform/transform.h"

namespace kinema
{

using transform_detail::ReadRecord;
using transform_detail::WriteRecord;

namespace
{

constexpr Float3 Zero{0.0f, 0.0f, 0.0f};
constexpr Float3 WorldX{1.0f, 0.0f, 0.0f};
constexpr Float3 WorldY{0.0f, 1.0f, 0.0f};
constexpr Float3 WorldZ{0.0f, 0.0f, 1.0f};

// ((d . A) / (A . A)) A: a division, not a product with a reciprocal. With a world axis every
// component is still a product, so an infinite coordinate of d turns the others NaN.
Float3 Project(Float3 d, Float3 axis)
{
    return (Dot3(d, axis) / Dot3(axis, axis)) * axis;
}

// The kept offset along three axes, summed ((x + y) + z) with the zero vector standing in for
// an axis that is not kept, so every sum is formed.
Float3 KeptAlong(Float3 d, Float3 x, Float3 y, Float3 z, Truth keepX, Truth keepY, Truth keepZ)
{
    const Float3 px = IsTrue(keepX) ? Project(d, x) : Zero;
    const Float3 py = IsTrue(keepY) ? Project(d, y) : Zero;
    const Float3 pz = IsTrue(keepZ) ? Project(d, z) : Zero;
    return (px + py) + pz;
}

// v - v.y (0, 1, 0), as three products and three differences: for finite v that is
// (v.x, 0, v.z), with an infinite v.y it is NaN throughout.
Float3 WithoutVertical(Float3 v)
{
    return v - v.y * WorldY;
}

} // namespace

[[gnu::flatten]] void ConstrainToFrameAxes(const Float3* point, const Pose* frame, std::int32_t mode,
                                           Truth keepX, Truth keepY, Truth keepZ, Float3* out)
{
    const Pose f = ReadRecord(frame);
    const Float3 d = ReadRecord(point) - f.position;

    Float3 kept = Zero; // any mode but 0, 1 and 2 keeps nothing
    if (mode == 0 || mode == 1)
    {
        const Float3 r = QuatRotate(f.rotation, WorldX);
        const Float3 u = QuatRotate(f.rotation, WorldY);
        const Float3 fwd = QuatRotate(f.rotation, WorldZ);
        if (mode == 0)
            kept = KeptAlong(d, r, u, fwd, keepX, keepY, keepZ);
        else if (IsTrue(keepX) && IsTrue(keepZ))
            kept = WithoutVertical(d); // keepY is not consulted: the vertical is dropped
        else
        {
            // The local projections flattened, and the world vertical of d put back on request;
            // the horizontal part of the local-y projection stays.
            const Float3 flat = WithoutVertical(KeptAlong(d, r, u, fwd, keepX, keepY, keepZ));
            const Float3 vertical = IsTrue(keepY) ? Float3{0.0f, d.y, 0.0f} : Zero;
            kept = vertical + flat;
        }
    }
    else if (mode == 2)
        kept = KeptAlong(d, WorldX, WorldY, WorldZ, keepX, keepY, keepZ);

    WriteRecord(out, f.position + kept);
}

} // namespace kinema
