/*
 * Digest generators for rotation kernels: look rotations, the angle between quaternions, relative
 * offsets and re-anchored positions. Quaternions come from corpus.Rotation(). Two generators bias
 * their inputs: one makes rotations nearly equal, and the other sometimes lets the position output
 * overwrite part of a rotation input that the kernel still reads.
 */
#include "support/digest/digest.h"

using kinema::Float3;
using kinema::Quat;
using kinema::Truth;

KINEMA_DIGEST_GENERATOR(LookRotationOrthoUp)
{
    digest::DigestTwoVectorsIn<Quat>(kernel, corpus, digest);
}

KINEMA_DIGEST_GENERATOR(LookRotationOnPlane)
{
    digest::DigestTwoVectorsIn<Quat>(kernel, corpus, digest);
}

KINEMA_DIGEST_GENERATOR(QuatAngleDegrees)
{
    const Quat a = corpus.Rotation();
    // b is always drawn, and the nudge reuses b.x, so both branches make the same number of draws.
    Quat b = corpus.Rotation();
    // Now and then two nearly equal rotations, around the 0.999999 cut-off.
    if (corpus.Int(0, 7) == 0) b = {a.x + b.x * 1e-3f, a.y, a.z, a.w};
    float angle = 0.0f;
    kernel(&a, &b, &angle);
    digest.Add(angle);
}

KINEMA_DIGEST_GENERATOR(OffsetAndRelativeRotation)
{
    const Float3 position = corpus.Float3();
    Quat rotation = corpus.Rotation();
    const Float3 offset = corpus.Float3();
    const Quat from = corpus.Rotation();
    const Quat to = corpus.Rotation();
    Float3 outPosition{};
    Quat outRotation{};
    // Once in eight draws, rotation is not const because it receives the position output. In that
    // case, rotation is digested in place of the untouched outPosition.
    if (corpus.Int(0, 7) == 0)
    {
        // outPosition laid over rotation's x, y, z: the second result uses the overwritten rotation.
        kernel(&position, &rotation, &offset, &from, &to, reinterpret_cast<Float3*>(&rotation), &outRotation);
        digest.Add(rotation);
    }
    else
    {
        kernel(&position, &rotation, &offset, &from, &to, &outPosition, &outRotation);
        digest.Add(outPosition);
    }
    digest.Add(outRotation);
}

KINEMA_DIGEST_GENERATOR(ReanchoredPosition3)
{
    const Float3 position = corpus.Float3();
    const Quat rotation = corpus.Rotation();
    const Quat otherRotation = corpus.Rotation();
    const Float3 scale = corpus.Float3();
    const Truth rotateScaledOffset = corpus.TruthByte();
    const Float3 offset = corpus.Float3();
    const Float3 otherAnchor = corpus.Float3();
    const Float3 anchor = corpus.Float3();
    Float3 out{};
    kernel(&position, &rotation, &otherRotation, &scale, rotateScaledOffset, &offset, &otherAnchor, &anchor,
           &out);
    digest.Add(out);
}
