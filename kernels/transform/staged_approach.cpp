#include "core/arithmetic.h"
#include "kernels/easing/easing.h"
#include "kernels/rotation/rotation.h"
#include "kernels/transform/record_access.h"
#include "kernels/transform/transform.h"

namespace kinema
{

using transform_detail::ReadRecord;
using transform_detail::WriteRecord;

// Flattened, as the blending kernels are: QuatSlerp inline, its result stored at once.
[[gnu::flatten]] void StagedApproachPose(const Float3* fromPosition, const Quat* fromRotation,
                                         const Float3* toPosition, const Quat* toRotation, float level,
                                         float positionRange, float angleRange, Float3* outPosition,
                                         Quat* outRotation)
{
    if (!(positionRange > 0.0f)) // zero, negative or NaN: snap
        WriteRecord(outPosition, ReadRecord(toPosition));
    else
    {
        const Float3 from = ReadRecord(fromPosition);
        const Float3 d = ReadRecord(toPosition) - from;
        const float x = Length3(d) / positionRange;
        WriteRecord(outPosition, Add(from, Mul(d, StagedWeight(x, level))));
    }

    // The rotations are read only now: an outPosition laid over them has changed them.
    if (!(angleRange > 0.0f))
    {
        WriteRecord(outRotation, ReadRecord(toRotation));
        return;
    }
    const Quat from = ReadRecord(fromRotation);
    const Quat to = ReadRecord(toRotation);
    const float x = QuatAngleDegrees(from, to) / angleRange;
    WriteRecord(outRotation, QuatSlerp(from, to, StagedWeight(x, level)));
}

[[gnu::flatten]] void StagedApproachNearerRotation(const Quat* first, const Quat* reference,
                                                   const Quat* second, float level, float firstRange,
                                                   float secondRange, float levelScale, Quat* out)
{
    if (!(firstRange > 0.0f)) // secondRange is not tested
    {
        WriteRecord(out, ReadRecord(reference));
        return;
    }
    const Quat a = ReadRecord(first), r = ReadRecord(reference), b = ReadRecord(second);
    const float f = QuatAngleDegrees(a, r) / firstRange;
    const float e = QuatAngleDegrees(r, b) / secondRange; // reference first, as the angle is written
    const float scaledLevel = Mul(levelScale, level);
    // Written f > e: a NaN on either side takes the else branch and moves the first candidate.
    if (f > e)
        WriteRecord(out, QuatSlerp(b, r, StagedWeight(e, scaledLevel)));
    else
        WriteRecord(out, QuatSlerp(a, r, StagedWeight(f, scaledLevel)));
}

} // namespace kinema
