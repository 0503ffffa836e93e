#include "core/arithmetic.h"
#include "kernels/transform/record_access.h"
#include "kernels/transform/transform.h"

namespace kinema
{

using transform_detail::ReadRecord;
using transform_detail::WriteRecord;

// Every read goes back to the caller's memory after the write before it: a target or a scale
// laid over the current pose sees the values that the earlier steps stored.
//
// Flattened: QuatSlerp, which several kernels share, is inlined here whatever the compiler's
// size limits say. Called out of line it returns the quaternion in two register halves, which
// gcc joins for the 16-byte store through a stack slot (two stores, one wider load: a store
// forwarding stall on every call).

[[gnu::flatten]] void BlendTransformToward(Pose* current, Float3* currentScale, const Pose* target,
                                           const Float3* targetScale, float deltaTime, Truth blendPosition,
                                           float positionRate, float positionWeight, Truth blendRotation,
                                           float rotationRate, float rotationWeight, Truth blendScale,
                                           float scaleRate, float scaleWeight)
{
    Float3* const position = &current->position;
    const Float3* const targetPosition = &target->position;
    if (IsTrue(blendPosition))
    {
        const float rateStep = Mul(deltaTime, positionRate);
        WriteRecord(position, Lerp(ReadRecord(position), ReadRecord(targetPosition), rateStep));
        WriteRecord(position, Lerp(ReadRecord(position), ReadRecord(targetPosition), positionWeight));
    }
    else
        WriteRecord(position, ReadRecord(targetPosition));

    Quat* const rotation = &current->rotation;
    const Quat* const targetRotation = &target->rotation;
    if (IsTrue(blendRotation))
    {
        const float rateStep = Mul(deltaTime, rotationRate);
        WriteRecord(rotation, QuatSlerp(ReadRecord(rotation), ReadRecord(targetRotation), rateStep));
        WriteRecord(rotation, QuatSlerp(ReadRecord(rotation), ReadRecord(targetRotation), rotationWeight));
    }
    else
        WriteRecord(rotation, ReadRecord(targetRotation));

    if (IsTrue(blendScale))
    {
        const float rateStep = Mul(deltaTime, scaleRate);
        WriteRecord(currentScale, Lerp(ReadRecord(currentScale), ReadRecord(targetScale), rateStep));
        WriteRecord(currentScale, Lerp(ReadRecord(currentScale), ReadRecord(targetScale), scaleWeight));
    }
    else
        WriteRecord(currentScale, ReadRecord(targetScale));
}

[[gnu::flatten]] void AdvanceTransformTransition(Pose* current, Float3* currentScale, const Pose* target,
                                                 const Float3* targetScale, float deltaTime, float duration,
                                                 float* elapsed)
{
    const float u = ReadRecord(elapsed) / duration; // unclamped; duration 0 gives inf or NaN
    WriteRecord(&current->position, Lerp(ReadRecord(&current->position), ReadRecord(&target->position), u));
    WriteRecord(&current->rotation,
                QuatSlerp(ReadRecord(&current->rotation), ReadRecord(&target->rotation), u));
    WriteRecord(currentScale, Lerp(ReadRecord(currentScale), ReadRecord(targetScale), u));
    // Read again: an elapsed laid over the written records advances from what they now hold.
    WriteRecord(elapsed, Add(deltaTime, ReadRecord(elapsed)));
}

} // namespace kinema
