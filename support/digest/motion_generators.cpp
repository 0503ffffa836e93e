/*
 * Digest generators for motion kernels: motion under acceleration, fall time, limited steps,
 * length-ratio scaling, axis distance transfer, falloff and direction shortening. Each one draws
 * its inputs from the corpus in the order of the kernel's parameters, zeroes every output slot,
 * calls the kernel once, and adds the written outputs to the digest. Flag parameters come from
 * single truth bytes. Unlike some other generators, none of these steer values toward edge cases
 * or alias outputs with inputs.
 */
#include "support/digest/digest.h"

using kinema::Float3;
using kinema::Truth;

KINEMA_DIGEST_GENERATOR(PositionUnderAcceleration)
{
    const Float3 position = corpus.Float3();
    const Float3 velocity = corpus.Float3();
    const Float3 acceleration = corpus.Float3();
    const float t = corpus.Float();
    Float3 out{};
    kernel(&position, &velocity, &acceleration, t, &out);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(FallTime)
{
    // All five scalars are raw corpus floats, so zero, negative and non-finite values can reach
    // the kernel.
    const float speed = corpus.Float();
    const float acceleration = corpus.Float();
    const float factor = corpus.Float();
    const float drop = corpus.Float();
    const float offset = corpus.Float();
    float out = 0.0f;
    kernel(speed, acceleration, factor, drop, offset, &out);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(StepWithinLimits)
{
    const Float3 current = corpus.Float3();
    const Float3 direction = corpus.Float3();
    // The flag is drawn between direction and lower, following its place in the parameter list.
    const Truth clampToLimits = corpus.TruthByte();
    const Float3 lower = corpus.Float3();
    const Float3 upper = corpus.Float3();
    const float factorA = corpus.Float();
    const float factorB = corpus.Float();
    const float factorC = corpus.Float();
    Float3 out{};
    kernel(&current, &direction, clampToLimits, &lower, &upper, factorA, factorB, factorC, &out);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(ScaleByLengthRatio)
{
    const Float3 base = corpus.Float3();
    const Float3 fallback = corpus.Float3();
    const Float3 reference = corpus.Float3();
    const Float3 current = corpus.Float3();
    // The flag sits between current and sensitivity here, again in parameter order.
    const Truth clampToLimits = corpus.TruthByte();
    const float sensitivity = corpus.Float();
    const float deadZone = corpus.Float();
    const Float3 lower = corpus.Float3();
    const Float3 upper = corpus.Float3();
    Float3 out{};
    kernel(&base, &fallback, &reference, &current, clampToLimits, sensitivity, deadZone, &lower, &upper,
           &out);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(TransferAxisDistance)
{
    const Float3 origin = corpus.Float3();
    const Float3 axis = corpus.Float3();
    const Float3 point = corpus.Float3();
    const Float3 toward = corpus.Float3();
    float distance = 0.0f;
    Float3 out{};
    kernel(&origin, &axis, &point, &toward, &distance, &out);
    // distance is added before out, in the same order as their output parameters.
    digest.Add(distance);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(SquaredDistanceFalloff)
{
    const Float3 pointA = corpus.Float3();
    const Float3 pointB = corpus.Float3();
    // rangeSquared is drawn directly as a float, not squared from a drawn range.
    const float rangeSquared = corpus.Float();
    const float scale = corpus.Float();
    const float lower = corpus.Float();
    const float upper = corpus.Float();
    float out = 0.0f;
    kernel(&pointA, &pointB, rangeSquared, scale, lower, upper, &out);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(Falloff)
{
    const float scale = corpus.Float();
    const float value = corpus.Float();
    const float range = corpus.Float();
    const float lower = corpus.Float();
    const float upper = corpus.Float();
    // The single output starts at zero before the call.
    float out = 0.0f;
    kernel(scale, value, range, lower, upper, &out);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(ShortenAlongDirection)
{
    const float progress = corpus.Float();
    const float length = corpus.Float();
    const float marginCap = corpus.Float();
    const Float3 direction = corpus.Float3();
    Float3 out{};
    float step = 0.0f, margin = 0.0f;
    kernel(progress, length, marginCap, &direction, &out, &step, &margin);
    // The digest order is margin, step, out, which is the reverse of the kernel's output
    // parameters.
    digest.Add(margin);
    digest.Add(step);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(ShortenAlongDirectionBounded)
{
    const float progress = corpus.Float();
    const float length = corpus.Float();
    const float travel = corpus.Float();
    const float marginCap = corpus.Float();
    const Float3 direction = corpus.Float3();
    Float3 out{};
    float step = 0.0f, margin = 0.0f;
    // This is ShortenAlongDirection with travel drawn between length and marginCap. The outputs
    // are added in the same order.
    kernel(progress, length, travel, marginCap, &direction, &out, &step, &margin);
    digest.Add(margin);
    digest.Add(step);
    digest.Add(out);
}
