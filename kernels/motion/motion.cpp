#include "kernels/motion/motion.h"

#include "core/arithmetic.h"

// Sums and products of two inputs that may hold different NaNs go through Add and
// Mul, so that both artifacts return the NaN of the operand written first.
namespace kinema
{

namespace
{

// Below this drop (2^-20) the root is not taken: the numerator is v + v.
constexpr float NegligibleDrop = 9.536743e-7f;
static_assert(NegligibleDrop == 0x1p-20f);

// The limit-vector rule. True when some component of a exceeds that of b in magnitude; a
// comparison with NaN is false, so a NaN never counts as exceeding.
bool AnyMagnitudeExceeds(Float3 a, Float3 b)
{
    return Abs(a.x) > Abs(b.x) || Abs(a.y) > Abs(b.y) || Abs(a.z) > Abs(b.z);
}

// A vector that passes its limit in any component is replaced by the whole limit vector,
// signs included, not clamped per component. The limit is read here, after out was written.
Float3 WithinUpperLimit(Float3 v, const Float3* upper)
{
    const Float3 limit = *upper;
    return AnyMagnitudeExceeds(v, limit) ? limit : v;
}

Float3 WithinLowerLimit(Float3 v, const Float3* lower)
{
    const Float3 limit = *lower;
    return AnyMagnitudeExceeds(limit, v) ? limit : v;
}

} // namespace

void PositionUnderAcceleration(const Float3* position, const Float3* velocity, const Float3* acceleration,
                               float t, Float3* out)
{
    const Float3 p = *position;
    const Float3 v = *velocity;
    const Float3 a = *acceleration;
    // t 0.5 first, then t: (t t) 0.5 would overflow for t near 2^64.
    const float halfTSquared = t * (t * 0.5f);
    *out = Add(Add(p, Mul(t, v)), Mul(halfTSquared, a));
}

void FallTime(float speed, float acceleration, float factor, float drop, float offset, float* out)
{
    float time = 0.0f;
    if (!(0.0f > drop)) // a NaN drop goes on, and its NaN ends as 0 below
    {
        const float v = Mul(speed, factor);
        const float numerator = Abs(drop) < NegligibleDrop
                                    ? v + v
                                    : Add(v, Sqrt(Add(v * v, Mul(acceleration + acceleration, drop))));
        time = numerator / acceleration;
    }
    *out = Max(Add(offset, time), 0.0f);
}

void StepWithinLimits(const Float3* current, const Float3* direction, Truth clampToLimits,
                      const Float3* lower, const Float3* upper, float factorA, float factorB, float factorC,
                      Float3* out)
{
    *out = *current; // before anything else is read: out may share memory with a later-read input
    const float s = Mul(Mul(factorA, factorB), factorC);
    const Float3 v = Add(Mul(s, *direction), *current);
    if (!IsTrue(clampToLimits))
    {
        *out = {Max(v.x, 0.0f), Max(v.y, 0.0f), Max(v.z, 0.0f)};
        return;
    }
    if (s > 0.0f)
        *out = WithinUpperLimit(v, upper);
    else if (s < 0.0f)
        *out = WithinLowerLimit(v, lower);
    // s zero or NaN: out keeps current.
}

void ScaleByLengthRatio(const Float3* base, const Float3* fallback, const Float3* reference,
                        const Float3* current, Truth clampToLimits, float sensitivity, float deadZone,
                        const Float3* lower, const Float3* upper, Float3* out)
{
    *out = *fallback; // before anything else is read: out may share memory with a later-read input
    const float r = Length3(*current) / Length3(*reference);
    if (r > 1.0f)
    {
        const float m = Mul(sensitivity, r - 1.0f) - deadZone;
        if (0.0f > m) return; // dead zone
        const Float3 v = Mul(m + 1.0f, *base);
        *out = IsTrue(clampToLimits) ? WithinUpperLimit(v, upper) : v;
    }
    else if (r < 1.0f)
    {
        const float m = Mul(sensitivity, 1.0f / r - 1.0f) - deadZone;
        if (0.0f > m) return; // dead zone
        const Float3 v = Mul(1.0f / (m + 1.0f), *base);
        *out = IsTrue(clampToLimits) ? WithinLowerLimit(v, lower) : v;
    }
    // r exactly 1 or NaN: out keeps fallback.
}

void TransferAxisDistance(const Float3* origin, const Float3* axis, const Float3* point, const Float3* toward,
                          float* distance, Float3* out)
{
    const Float3 o = *origin;
    const Float3 a = *axis;
    const float dot = Dot3(*point - o, a);
    const Float3 foot = Add(o, Mul(a, dot));
    const float length = Length3(foot - o); // not |dot|: the axis need not be a unit vector
    *distance = length;
    const Float3 offset = *toward - o; // read after distance is written
    const float inverseLength = 1.0f / Length3(offset);
    *out = Add(o, Mul(Mul(offset, inverseLength), length));
}

} // namespace kinema
