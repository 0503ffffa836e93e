/*
 * Digest generators for transform kernels that blend, advance and approach poses, steer ballistic
 * velocities, face rays and constrain points to frames. Poses are drawn as a 28-byte
 * position-plus-rotation record. Target rotations often come from DrawNearRotation, and weights
 * and times from DrawFraction, so both interpolation branches are reached. Some generators alias
 * an output with an input that is still read. The ballistic generator also adds every slerp call
 * that the recording engine logged during the run.
 */
#include "core/arithmetic.h"
#include "support/digest/digest.h"
#include "support/recording_engine.h"

#include <cstdint>
#include <cstring>

using kinema::Add;
using kinema::Float3;
using kinema::Mul;
using kinema::Quat;
using kinema::Truth;

// Inputs derived from drawn values use Add and Mul as the module does: both tools must hand
// the kernels the same bits, NaNs included.

namespace
{

// The caller's transform record as the kernels lay it out: position, then rotation, packed.
using PoseRecord = kinema::Pose;
// The kernels read the pose as three position floats followed immediately by four rotation floats,
// with no padding between them.
static_assert(sizeof(PoseRecord) == 28);

// Now and then a rotation within the 0.9995 linear-blend band of another, so that both
// interpolation branches and the shorter-arc flip are reached.
Quat DrawNearRotation(digest::Corpus& corpus, const Quat& q)
{
    // Value 0 nudges x without renormalizing. Value 1 negates all four components, which gives the
    // same rotation with the opposite sign. Values 2 to 5 draw a new rotation, so four of the six
    // values are unrelated.
    switch (corpus.Int(0, 5))
    {
    case 0:
        return {Add(q.x, corpus.Float() * 1e-3f), q.y, q.z, q.w};
    case 1:
        return {-q.x, -q.y, -q.z, -q.w};
    default:
        return corpus.Rotation();
    }
}

PoseRecord DrawPose(digest::Corpus& corpus)
{
    const Float3 position = corpus.Float3();
    // Position is drawn before rotation.
    return {position, corpus.Rotation()};
}

// A weight or rate: usually within [0, 1], sometimes anything the corpus holds.
float DrawFraction(digest::Corpus& corpus)
{
    if (corpus.Int(0, 3) == 0) return corpus.Float();
    // The result lies in [0, 1] in steps of 1/1024, with both ends included; for example, 512
    // gives 0.5.
    return static_cast<float>(corpus.Int(0, 1024)) / 1024.0f;
}

void AddPose(digest::Digest& digest, const PoseRecord& pose)
{
    digest.Add(pose.position);
    digest.Add(pose.rotation);
}

} // namespace

KINEMA_DIGEST_GENERATOR(BlendTransformToward)
{
    PoseRecord current = DrawPose(corpus);
    Float3 currentScale = corpus.Float3();
    PoseRecord target = DrawPose(corpus);
    // The drawn target rotation is replaced, but it still consumed its draws.
    target.rotation = DrawNearRotation(corpus, current.rotation);
    const Float3 targetScale = corpus.Float3();
    const float deltaTime = DrawFraction(corpus);
    const Truth blendPosition = corpus.TruthByte();
    const float positionRate = DrawFraction(corpus);
    const float positionWeight = DrawFraction(corpus);
    const Truth blendRotation = corpus.TruthByte();
    const float rotationRate = DrawFraction(corpus);
    const float rotationWeight = DrawFraction(corpus);
    const Truth blendScale = corpus.TruthByte();
    const float scaleRate = DrawFraction(corpus);
    const float scaleWeight = DrawFraction(corpus);
    // Once in eight, current.position is passed as the target scale, so the call both reads and
    // writes it.
    if (corpus.Int(0, 7) == 0)
    {
        // The target scale laid over the current position: the scale step sees the new position.
        kernel(&current, &currentScale, &target, &current.position, deltaTime, blendPosition, positionRate,
               positionWeight, blendRotation, rotationRate, rotationWeight, blendScale, scaleRate,
               scaleWeight);
    }
    else
    {
        kernel(&current, &currentScale, &target, &targetScale, deltaTime, blendPosition, positionRate,
               positionWeight, blendRotation, rotationRate, rotationWeight, blendScale, scaleRate,
               scaleWeight);
    }
    // current and currentScale are the kernel's in-out state, so their values after the call are
    // what gets digested.
    AddPose(digest, current);
    digest.Add(currentScale);
}

KINEMA_DIGEST_GENERATOR(AdvanceTransformTransition)
{
    PoseRecord current = DrawPose(corpus);
    Float3 currentScale = corpus.Float3();
    PoseRecord target = DrawPose(corpus);
    target.rotation = DrawNearRotation(corpus, current.rotation);
    const Float3 targetScale = corpus.Float3();
    const float deltaTime = DrawFraction(corpus);
    // DrawFraction can itself return a raw corpus float, so the scaling by 4 can apply to any
    // value, not only to [0, 1].
    const float duration = corpus.Int(0, 3) == 0 ? corpus.Float() : DrawFraction(corpus) * 4.0f;
    float elapsed = corpus.Int(0, 3) == 0 ? corpus.Float() : DrawFraction(corpus) * 4.0f;
    kernel(&current, &currentScale, &target, &targetScale, deltaTime, duration, &elapsed);
    AddPose(digest, current);
    digest.Add(currentScale);
    // elapsed is in-out, so the updated value is digested after the pose and the scale.
    digest.Add(elapsed);
}

KINEMA_DIGEST_GENERATOR(StagedApproachPose)
{
    const Float3 fromPosition = corpus.Float3();
    Quat fromRotation = corpus.Rotation();
    const Float3 toPosition = corpus.Float3();
    const Quat toRotation = DrawNearRotation(corpus, fromRotation);
    // The result is mostly in [0, 0.05], so values fall on both sides of 3/90, which is about
    // 0.033.
    const float level = DrawFraction(corpus) * 0.05f; // the three stages end at 3/90
    const float positionRange = corpus.Float();
    const float angleRange = corpus.Int(0, 3) == 0 ? corpus.Float() : DrawFraction(corpus) * 360.0f;
    Float3 outPosition{};
    Quat outRotation{};
    // fromRotation is not const so that this branch can write the position into it.
    if (corpus.Int(0, 7) == 0)
    {
        // outPosition laid over fromRotation's x, y, z: the rotation step reads what it wrote.
        kernel(&fromPosition, &fromRotation, &toPosition, &toRotation, level, positionRange, angleRange,
               reinterpret_cast<Float3*>(&fromRotation), &outRotation);
        digest.Add(fromRotation);
    }
    else
    {
        kernel(&fromPosition, &fromRotation, &toPosition, &toRotation, level, positionRange, angleRange,
               &outPosition, &outRotation);
        digest.Add(outPosition);
    }
    digest.Add(outRotation);
}

KINEMA_DIGEST_GENERATOR(StagedApproachNearerRotation)
{
    const Quat reference = corpus.Rotation();
    // Both rotations are drawn near the same reference, so each one independently may be nudged,
    // negated or unrelated.
    const Quat first = DrawNearRotation(corpus, reference);
    const Quat second = DrawNearRotation(corpus, reference);
    const float level = DrawFraction(corpus);
    const float firstRange = corpus.Int(0, 3) == 0 ? corpus.Float() : DrawFraction(corpus) * 360.0f;
    const float secondRange = corpus.Int(0, 3) == 0 ? corpus.Float() : DrawFraction(corpus) * 360.0f;
    // levelScale falls in the same [0, 0.05] band as the staged pose level.
    const float levelScale = DrawFraction(corpus) * 0.05f;
    Quat out{};
    kernel(&first, &reference, &second, level, firstRange, secondRange, levelScale, &out);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(SteerBallisticVelocity)
{
    const Float3 origin = corpus.Float3();
    Float3 target = corpus.Float3();
    Float3 velocity = corpus.Float3();
    // d is the offset from origin to target. The drawn velocity is reduced to an eighth and added
    // as noise.
    if (corpus.Int(0, 1) == 0)
    {
        // A velocity that already points near the target, so that the launch is worked out.
        const Float3 d{target.x - origin.x, target.y - origin.y, target.z - origin.z};
        velocity = {Add(d.x, velocity.x * 0.125f), Add(d.y, velocity.y * 0.125f),
                    Add(d.z, velocity.z * 0.125f)};
    }
    // Gravity, maxAngle, minSpeed and epsilon are fixed defaults three times in four and raw
    // corpus floats otherwise.
    const float gravity = corpus.Int(0, 3) == 0 ? corpus.Float() : 9.81f;
    const float maxAngle = corpus.Int(0, 3) == 0 ? corpus.Float() : 60.0f;
    const float minSpeed = corpus.Int(0, 3) == 0 ? corpus.Float() : 0.5f;
    const float speedLimitFactor = corpus.Float();
    const float t = DrawFraction(corpus);
    const float epsilon = corpus.Int(0, 3) == 0 ? corpus.Float() : 1e-3f;
    Float3 out{};
    // The log is reset before the call so that only this kernel's slerp calls are recorded. The
    // call itself is not guarded.
    recording::ResetLog();
    kernel(&origin, &target, &velocity, gravity, maxAngle, minSpeed, speedLimitFactor, t, epsilon, &out);
    digest.Add(out);
    // What the engine's slerp was handed, when it was called.
    const auto& calls = recording::Log().slerpCalls;
    // The call count is added first, so runs with different numbers of calls differ even when
    // their remaining fields match. With no calls, only 0 is added.
    digest.Add(static_cast<std::uint32_t>(calls.size()));
    for (const recording::SlerpCall& call : calls)
    {
        digest.Add(call.a);
        digest.Add(call.b);
        digest.Add(call.t);
        digest.Add(call.resultOnEntry);
    }
}

KINEMA_DIGEST_GENERATOR(FaceRayPointWithScale)
{
    const Float3 rayOrigin = corpus.Float3();
    const Float3 viewer = corpus.Float3();
    const Float3 rayDirection = corpus.Float3();
    const Float3 up = corpus.Float3();
    const Float3 referencePoint = corpus.Float3();
    const float distanceFactor = corpus.Float();
    const float baseScale = corpus.Float();
    Quat outRotation{};
    float outFactor = 0.0f, outScale = 0.0f;
    // Once in eight, outScale is never written and stays 0, but it is still added.
    if (corpus.Int(0, 7) == 0)
    {
        // Factor and scale written to one float: the scale, written last, stands.
        kernel(&rayOrigin, &viewer, &rayDirection, &up, &referencePoint, distanceFactor, baseScale,
               &outRotation, &outFactor, &outFactor);
    }
    else
    {
        kernel(&rayOrigin, &viewer, &rayDirection, &up, &referencePoint, distanceFactor, baseScale,
               &outRotation, &outFactor, &outScale);
    }
    digest.Add(outRotation);
    digest.Add(outFactor);
    digest.Add(outScale);
}

KINEMA_DIGEST_GENERATOR(ConstrainToFrameAxes)
{
    const Float3 point = corpus.Float3();
    const PoseRecord frame = DrawPose(corpus);
    // mode is drawn from -1 to 3.
    const std::int32_t mode = corpus.Int(-1, 3);
    const Truth keepX = corpus.TruthByte();
    const Truth keepY = corpus.TruthByte();
    const Truth keepZ = corpus.TruthByte();
    Float3 out{};
    // frame is passed as the packed pose record.
    kernel(&point, &frame, mode, keepX, keepY, keepZ, &out);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(AxisDrivenLengthStep)
{
    const Float3 axis = corpus.Float3();
    Float3 motion = corpus.Float3();
    if (corpus.Int(0, 1) == 0)
    {
        // Motion near the axis line, so that the axial part is kept.
        const float k = corpus.Float();
        // motion becomes k times the axis, plus one sixteenth of the drawn motion on x and z.
        motion = {Add(Mul(axis.x, k), motion.x * 0.0625f), Mul(axis.y, k),
                  Mul(axis.z, k) - motion.z * 0.0625f};
    }
    const Float3 direction = corpus.Float3();
    const float lengthLimit = corpus.Float();
    const Float3 offset = corpus.Float3();
    // Both factors lie mostly in [0, 2].
    const float lowFactor = DrawFraction(corpus) * 2.0f;
    const float highFactor = DrawFraction(corpus) * 2.0f;
    const float outwardGain = corpus.Float();
    const float inwardGain = corpus.Float();
    const float fullEffectMagnitude = corpus.Float();
    const Truth useCarry = corpus.TruthByte();
    const Truth addCarry = corpus.TruthByte();
    const float carryDecay = corpus.Float();
    // carry is a raw float a quarter of the time and otherwise lies in [-0.5, 0.5].
    float carry = corpus.Int(0, 3) == 0 ? corpus.Float() : DrawFraction(corpus) - 0.5f;
    float referenceLength = corpus.Float();
    const float deltaTime = DrawFraction(corpus);
    Float3 out{};
    kernel(&motion, &direction, lengthLimit, &axis, &offset, lowFactor, highFactor, outwardGain, inwardGain,
           fullEffectMagnitude, useCarry, addCarry, carryDecay, &carry, &referenceLength, deltaTime, &out);
    // carry and referenceLength are in-out, so they are added after out with their updated values.
    digest.Add(out);
    digest.Add(carry);
    digest.Add(referenceLength);
}
