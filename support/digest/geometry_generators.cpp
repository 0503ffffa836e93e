/*
 * Digest generators for vector geometry kernels. Each one draws a fixed sequence of Float3, float
 * and integer values from the corpus, passes them to the kernel by pointer or by value, and adds
 * every return value and written output to the digest in a fixed order. Several generators steer a
 * share of the draws toward edge cases: near-equal vectors, normals whose length sits at a
 * threshold, ties between component magnitudes, unchanged axes, and outputs that alias inputs.
 * Both branches of each such choice make the same number of draws.
 */
#include "support/digest/digest.h"

#include <bit>
#include <cstdint>

using kinema::Float3;
using kinema::Truth;
using kinema::TruthResult;

KINEMA_DIGEST_GENERATOR(DistanceSquared3)
{
    const Float3 a = corpus.Float3();
    const Float3 b = corpus.Float3();
    digest.Add(kernel(&a, &b));
}

KINEMA_DIGEST_GENERATOR(ApproximatelyEqual3)
{
    const Float3 a = corpus.Float3();
    // Half the time b is a nudged copy of a, so that the tolerance decides.
    Float3 b = corpus.Float3();
    // b is drawn before the coin toss, so both branches use the same number of draws. The nudge
    // reuses b's own components as offsets; for example, b.x = 2 moves x by 0.002.
    if (corpus.Int(0, 1) == 0) b = {a.x + b.x * 1e-3f, a.y, a.z - b.z * 1e-4f};
    // eps is drawn after the choice, so it is the same corpus value on either branch.
    const float eps = corpus.Float();
    digest.Add(kernel(&a, &b, eps));
}

KINEMA_DIGEST_GENERATOR(DistanceToLine3)
{
    const Float3 origin = corpus.Float3();
    const Float3 point = corpus.Float3();
    const Float3 direction = corpus.Float3();
    // Output slots start at zero, so a path that skips a write still produces the same digest.
    float distance = 0.0f;
    kernel(&origin, &point, &direction, &distance);
    digest.Add(distance);
}

KINEMA_DIGEST_GENERATOR(ProjectedLengthAndAlignment3)
{
    const Float3 a = corpus.Float3();
    const Float3 b = corpus.Float3();
    const Float3 axis = corpus.Float3();
    // Both results are added in parameter order: projectedLength, then alignment.
    float projectedLength = 0.0f, alignment = 0.0f;
    kernel(&a, &b, &axis, &projectedLength, &alignment);
    digest.Add(projectedLength);
    digest.Add(alignment);
}

KINEMA_DIGEST_GENERATOR(AngleBetweenDegrees3)
{
    const Float3 a = corpus.Float3();
    const Float3 b = corpus.Float3();
    float angle = 0.0f;
    kernel(&a, &b, &angle);
    digest.Add(angle);
}

KINEMA_DIGEST_GENERATOR(DirectionAndDistance3)
{
    const Float3 a = corpus.Float3();
    const Float3 b = corpus.Float3();
    Float3 direction{};
    float sqrDistance = 0.0f, distance = 0.0f;
    // The three results are added in the order they appear in the parameter list.
    kernel(&a, &b, &direction, &sqrDistance, &distance);
    digest.Add(direction);
    digest.Add(sqrDistance);
    digest.Add(distance);
}

KINEMA_DIGEST_GENERATOR(ExceedsInterpolatedRadius3)
{
    const Float3 a = corpus.Float3();
    const Float3 b = corpus.Float3();
    const float radiusFrom = corpus.Float();
    const float radiusTo = corpus.Float();
    const float value = corpus.Float();
    const float limit = corpus.Float();
    digest.Add(kernel(&a, &b, radiusFrom, radiusTo, value, limit));
}

KINEMA_DIGEST_GENERATOR(LengthSquaredExceeds3)
{
    const Float3 v = corpus.Float3();
    const float threshold = corpus.Float();
    digest.Add(kernel(&v, threshold));
}

KINEMA_DIGEST_GENERATOR(IsWithinDistance3)
{
    const Float3 a = corpus.Float3();
    const Float3 b = corpus.Float3();
    const float radius = corpus.Float();
    digest.Add(kernel(&a, &b, radius));
}

KINEMA_DIGEST_GENERATOR(StepToward3)
{
    const Float3 a = corpus.Float3();
    const Float3 b = corpus.Float3();
    const float dist = corpus.Float();
    Float3 out{};
    kernel(&a, &b, dist, &out);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(ClosestPointOnLine3)
{
    const Float3 origin = corpus.Float3();
    const Float3 direction = corpus.Float3();
    const Float3 point = corpus.Float3();
    Float3 out{};
    kernel(&origin, &direction, &point, &out);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(ProjectOnPlane3)
{
    const Float3 v = corpus.Float3();
    // This value is always drawn, even when the replacement below overwrites it. The replacement
    // lies on the y axis, and its bit pattern varies by -4 to +4, which gives nine distinct
    // values.
    Float3 normal = corpus.Float3();
    // Now and then a normal whose squared length lies within a few ulps of the 2^-23 threshold
    // (0x39B504F3 is the float nearest 2^-11.5).
    if (corpus.Int(0, 7) == 0)
        normal = {0.0f, std::bit_cast<float>(static_cast<std::uint32_t>(0x39B504F3 + corpus.Int(-4, 4))),
                  0.0f};
    Float3 out{};
    kernel(&v, &normal, &out);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(MultiplyComponents3)
{
    digest::DigestTwoVectorsIn<Float3>(kernel, corpus, digest);
}

KINEMA_DIGEST_GENERATOR(SubtractScaled3)
{
    const Float3 a = corpus.Float3();
    const Float3 b = corpus.Float3();
    const float k = corpus.Float();
    Float3 out{};
    kernel(&a, &b, k, &out);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(PerpendicularToward3)
{
    digest::DigestTwoVectorsIn<Float3>(kernel, corpus, digest);
}

KINEMA_DIGEST_GENERATOR(AnyPerpendicular3)
{
    // In case 0, y gets the same magnitude as x with the opposite sign. In case 1, z becomes equal
    // to y. Cases 2 and 3 leave the drawn vector as it is, so half of the draw values keep it.
    Float3 v = corpus.Float3();
    // Ties between magnitudes decide the axis: copy one component's magnitude onto another.
    switch (corpus.Int(0, 3))
    {
    case 0:
        v.y = -v.x;
        break;
    case 1:
        v.z = v.y;
        break;
    default:
        break;
    }
    Float3 out{};
    kernel(&v, &out);
    digest.Add(out);
}

KINEMA_DIGEST_GENERATOR(FitScale3)
{
    // extent, limit and value are drawn in parameter order, and margin is drawn last.
    const Float3 extent = corpus.Float3();
    const Float3 limit = corpus.Float3();
    const Float3 value = corpus.Float3();
    const float margin = corpus.Float();
    Float3 out{};
    kernel(&extent, &limit, &value, margin, &out);
    digest.Add(out);
}

// Both exports draw the same inputs; a quarter of the calls pass out as a or as b, where the
// second export reads what it has already written.
KINEMA_DIGEST_GENERATOR(ChangedAxisRatio3)
{
    // a and b are not const because two of the branches below pass one of them as the output.
    Float3 a = corpus.Float3();
    Float3 b = corpus.Float3();
    if (corpus.Int(0, 1) == 0) b.y = a.y; // an unchanged axis
    const float eps = corpus.Float();
    Float3 out{};
    // The values 0 and 1 each alias out with an input and each cover one of the eight values. Only
    // the location that was written is digested, so in those cases out stays zero and is not
    // added.
    switch (corpus.Int(0, 7))
    {
    case 0:
        kernel(&a, &b, &a, eps);
        digest.Add(a);
        break;
    case 1:
        kernel(&a, &b, &b, eps);
        digest.Add(b);
        break;
    default:
        kernel(&a, &b, &out, eps);
        digest.Add(out);
        break;
    }
}

KINEMA_DIGEST_GENERATOR(RescaledHalfExtent3)
{
    const Float3 a = corpus.Float3();
    Float3 b = corpus.Float3();
    // Half the time b.x equals a.x; size and base are drawn only after that choice.
    if (corpus.Int(0, 1) == 0) b.x = a.x; // an unchanged axis
    const Float3 size = corpus.Float3();
    const float base = corpus.Float();
    digest.Add(kernel(&a, &b, &size, base));
}
