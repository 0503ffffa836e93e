// Plain references of the per-call kernels, each formula in its defined operation order.
// The helpers below live in plain's unnamed namespace. A call on the shared record types
// (kinema::Float3, kinema::Quat) also looks in namespace kinema, so the two that a header
// included here declares there (QuatNlerp, QuatSlerp) are named otherwise (Nlerp, Slerp): the
// same name and parameters would make such a call ambiguous. The others keep the module's
// names (QuatFromBasis, StagedWeight, QuatAngleDegrees, Clamp01 on floats), which no header
// included here declares for those types.

#include "bench/plain_kernels.h"
#include "bench/plain_math.h"
#include "support/recording_engine.h"

#include <cmath>

namespace plain
{

namespace
{

constexpr float DegreesPerRadian = 57.29578f;

// Min and Max return b whenever the comparison is false, so a NaN in a yields b.
float Min(float a, float b)
{
    return a < b ? a : b;
}
float Max(float a, float b)
{
    return a > b ? a : b;
}
float Clamp01(float x)
{
    // Applying Min first decides the NaN case: Min(NaN, 1) gives 1, then Max gives 1.
    return Max(Min(x, 1.0f), 0.0f);
}

// Rotation from the basis columns r, u, f, chosen by two sign-bit tests.
Quat QuatFromBasis(Float3 r, Float3 u, Float3 f)
{
    // d is at least 1, and each branch pairs it with t so that one component is d + t with t >= 0
    // or d - t with t < 0; the unnormalised norm is therefore at least 1, and the final scaling
    // never divides by zero. signbit treats -0 as negative.
    const bool n = std::signbit(r.x);
    const float t = n ? u.y - f.z : u.y + f.z;
    const float d = 1.0f + std::fabs(r.x);
    Quat q;
    if (!n && !std::signbit(t))
        q = {u.z - f.y, f.x - r.z, r.y - u.x, d + t};
    else if (!n)
        q = {d - t, r.y + u.x, f.x + r.z, u.z - f.y};
    else if (!std::signbit(t))
        q = {r.y + u.x, d + t, u.z + f.y, f.x - r.z};
    else
        q = {f.x + r.z, u.z + f.y, d - t, r.y - u.x};
    return q * (1.0f / std::sqrt(Dot4(q, q)));
}

Float3 Lerp3(Float3 a, Float3 b, float t)
{
    return a + t * (b - a);
}

Quat Nlerp(Quat q1, Quat q2, float t)
{
    // Flips q2 when the dot product is negative, including -0, so the blend takes the shorter arc
    // before it is renormalised.
    if (std::signbit(Dot4(q1, q2))) q2 = -q2;
    const Quat r = q1 + t * (q2 - q1);
    return r * (1.0f / std::sqrt(Dot4(r, r)));
}

Quat Slerp(Quat q1, Quat q2, float t)
{
    const float d = Dot4(q1, q2);
    // c is |dot| after the flip. When c is at least 0.9995, or NaN, the negated test falls back to
    // Nlerp, which sees a non-negative dot and does not flip again.
    if (-d > d) q2 = -q2;
    const float c = Max(-d, d);
    if (!(c < 0.9995f)) return Nlerp(q1, q2, t);
    const float theta = Sleef_acosf_u35(c);
    // k is 1/sin(theta), giving the standard slerp weights; with c = 0 and t = 0.5, w1 and w2 are
    // both sin(45°), about 0.7071.
    const float k = 1.0f / std::sqrt(1.0f - c * c);
    const float w1 = k * Sleef_sinf_u35((1.0f - t) * theta);
    const float w2 = k * Sleef_sinf_u35(t * theta);
    return q1 * w1 + q2 * w2;
}

float QuatAngleDegrees(Quat a, Quat b)
{
    // The rotation between two unit quaternions is twice the arc cosine of |dot|: a dot of 0.5
    // gives 60° doubled, 120°. The clamp keeps acos in range, and near-equal pairs return exactly
    // 0.
    const float c = Min(std::fabs(Dot4(a, b)), 1.0f);
    if (c > 0.999999f) return 0.0f;
    const float theta = Sleef_acosf_u35(c);
    return (theta + theta) * DegreesPerRadian;
}

float StagedWeight(float x, float level)
{
    // Outside (0, 1) the weight is 0 or 1. Inside, three terms in x, m and m² (where m = x - x²)
    // fade in one after another as l passes 0..1, 1..2 and 2..3. With x = 0.5 and l >= 3 the
    // weight is 0.5 + 0.25 + 0.0625 = 0.8125.
    if (x >= 1.0f) return 1.0f;
    if (x <= 0.0f) return 0.0f;
    const float m = x - x * x;
    const float l = level / 0.011111111f;
    return (m * m) * Clamp01(l + -2.0f) + (x * Clamp01(l) + m * Clamp01(l + -1.0f));
}

} // namespace

float DistanceSquared3(const Float3* a, const Float3* b)
{
    const Float3 d = *a - *b;
    return Dot3(d, d);
}

void AngleBetweenDegrees3(const Float3* a, const Float3* b, float* angle)
{
    const float den = std::sqrt(Dot3(*a, *a) * Dot3(*b, *b));
    // Zero-length inputs give an angle of 0. Rounding can push the cosine just past ±1, where acos
    // would return NaN, hence the clamp.
    if (1e-15f > den)
    {
        *angle = 0.0f;
        return;
    }
    const float c = Max(Min(Dot3(*a, *b) / den, 1.0f), -1.0f);
    *angle = Sleef_acosf_u35(c) * DegreesPerRadian;
}

void LookRotationOrthoUp(const Float3* forward, const Float3* up, Quat* out)
{
    const Float3 f = *forward;
    // Cross3(f, Cross3(up, f)) is up's part perpendicular to f, scaled by |f|². Only right is
    // normalised, so upAxis and f are unit length only when forward is.
    const Float3 upOrtho = Cross3(f, Cross3(*up, f));
    const Float3 rightRaw = Cross3(upOrtho, f);
    const Float3 right = rightRaw * (1.0f / Length3(rightRaw));
    const Float3 upAxis = Cross3(f, right);
    *out = QuatFromBasis(right, upAxis, f);
}

void AnimateFloat3Job(const KinemaAnimateFloat3JobRecord* job, const float* samples, Float3* output)
{
    const auto value = [](KinemaFloat3 v) { return Float3{v.x, v.y, v.z}; };
    const Float3 from = value(job->from), to = value(job->to), previous = value(job->previousValue);
    constexpr float SnapThresholdSquared = 2.5000003e-7f;

    // Maps progress 255 to 1. For the five-sample curve with progress 128: s ≈ 2.008, i = 2, j =
    // 3, and t ≈ 0.57 + 0.008 × 0.26 ≈ 0.572. j is clamped to m, so at p = 1 both indices are the
    // last sample.
    const float p = static_cast<float>(job->progress) / 255.0f;
    float t;
    const std::int32_t n = job->curve.samples.length;
    if (n == 1)
        t = samples[0];
    else
    {
        const std::int32_t m = n - 1;
        const float s = p * static_cast<float>(m);
        const std::int32_t i = static_cast<std::int32_t>(s);
        const std::int32_t j = i + 1 < m ? i + 1 : m;
        const float a = samples[i], b = samples[j];
        t = a + (s - static_cast<float>(i)) * (b - a);
    }

    const Float3 d = to - from;
    // Near-equal endpoints snap to to. The result then moves only by the smoothing fraction toward
    // the new value, unless it is already within the threshold of previous, in which case it is
    // kept as computed.
    Float3 v = Dot3(d, d) < SnapThresholdSquared ? to : from + d * t;
    const Float3 e = v - previous;
    if (!(Dot3(e, e) < SnapThresholdSquared)) v = previous + job->smoothing * e;
    *output = v;
}

void BlendTransformToward(Pose* current, Float3* currentScale, const Pose* target, const Float3* targetScale,
                          float deltaTime, bool blendPosition, float positionRate, float positionWeight,
                          bool blendRotation, float rotationRate, float rotationWeight, bool blendScale,
                          float scaleRate, float scaleWeight)
{
    // Each channel takes a deltaTime-scaled rate step, then a weighted step from the updated
    // value. With deltaTime 0.016, rate 10 and weight 0.5, moving from 0 toward 1 gives 0.16, then
    // 0.58. A disabled channel snaps to the target.
    if (blendPosition)
    {
        current->position = Lerp3(current->position, target->position, deltaTime * positionRate);
        current->position = Lerp3(current->position, target->position, positionWeight);
    }
    else
        current->position = target->position;

    if (blendRotation)
    {
        current->rotation = Slerp(current->rotation, target->rotation, deltaTime * rotationRate);
        current->rotation = Slerp(current->rotation, target->rotation, rotationWeight);
    }
    else
        current->rotation = target->rotation;

    if (blendScale)
    {
        *currentScale = Lerp3(*currentScale, *targetScale, deltaTime * scaleRate);
        *currentScale = Lerp3(*currentScale, *targetScale, scaleWeight);
    }
    else
        *currentScale = *targetScale;
}

void StagedApproachPose(const Float3* fromPosition, const Quat* fromRotation, const Float3* toPosition,
                        const Quat* toRotation, float level, float positionRange, float angleRange,
                        Float3* outPosition, Quat* outRotation)
{
    // A range that is not positive, including NaN, snaps to the target. Otherwise the distance
    // over the range feeds StagedWeight, so at x >= 1 the result lands exactly on the target.
    if (!(positionRange > 0.0f))
        *outPosition = *toPosition;
    else
    {
        const Float3 d = *toPosition - *fromPosition;
        const float w = StagedWeight(Length3(d) / positionRange, level);
        *outPosition = *fromPosition + d * w;
    }

    if (!(angleRange > 0.0f))
        *outRotation = *toRotation;
    else
    {
        const float x = QuatAngleDegrees(*fromRotation, *toRotation) / angleRange;
        *outRotation = Slerp(*fromRotation, *toRotation, StagedWeight(x, level));
    }
}

void SteerBallisticVelocity(const Float3* origin, const Float3* target, const Float3* velocity, float gravity,
                            float maxAngle, float minSpeed, float speedLimitFactor, float t, float epsilon,
                            Float3* out)
{
    const Float3 v = *velocity;
    const Float3 d = *target - *origin;
    const float speed = Length3(v);
    const float dist = Length3(d);
    const Float3 nV = v * (1.0f / speed);
    const Float3 nd = d * (1.0f / dist);

    // The angle: one root, one comparison and the arc cosine in double precision.
    float angle = 0.0f;
    // Both vectors are already normalised, so r is near 1; it falls under the threshold only for
    // zero or vanishing inputs, which leave the angle at 0.
    const double r = std::sqrt(static_cast<double>(Dot3(nV, nV) * Dot3(nd, nd)));
    if (!(r < static_cast<double>(1e-15f)))
    {
        float c = Dot3(nd, nV) / static_cast<float>(r);
        if (c < -1.0f)
            c = -1.0f;
        else if (c > 1.0f)
            c = 1.0f;
        angle = static_cast<float>(Sleef_acos_u35(static_cast<double>(c))) * DegreesPerRadian;
    }

    // The early exits run in order. Too wide an angle, too low a speed, or a target almost
    // straight above or below keeps the velocity. Negligible gravity aims straight at the target
    // at the current speed.
    if (angle > maxAngle)
    {
        *out = v;
        return;
    }
    if (epsilon > gravity)
    {
        *out = nd * speed;
        return;
    }
    if (minSpeed > speed)
    {
        *out = v;
        return;
    }
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    if (epsilon > h)
    {
        *out = v;
        return;
    }

    const float half = gravity * 0.5f;
    // For a 45° launch, the horizontal and vertical speeds are both s0, and solving d.y = h -
    // half·h²/s0² gives s0² = half·h²/(h - d.y). w45 is the launch speed, s0·√2.
    const float s0 = std::sqrt((half * (h * h)) / (h - d.y));
    const float w45 = std::sqrt(s0 * s0 + s0 * s0);
    float ax, ay;
    // Alternative solution: for a lower target, a level throw whose fall half·(h/ax)² equals -d.y.
    // Otherwise ax is 2·s0, and ay is chosen so that ay·time - half·time² equals d.y.
    if (d.y < 0.0f)
    {
        ax = std::sqrt(((half * h) * h) / -d.y);
        ay = 0.0f;
    }
    else
    {
        ax = s0 + s0;
        const float time = h / ax;
        ay = (ax * (d.y + (half * time) * time)) / h;
    }
    const float wAlt = std::sqrt(ay * ay + ax * ax);

    const float d45 = std::fabs(w45 - speed);
    const float dAlt = std::fabs(wAlt - speed);
    // The 45° solution wins when its speed is closer to the current speed than the threshold. A
    // falling or level velocity shrinks the threshold to a quarter: with dAlt 4 and d45 2, rising
    // picks 45° (4 > 2) while falling keeps the alternative (1 < 2).
    const float threshold = (v.y > 0.0f || std::isnan(v.y)) ? dAlt : dAlt * 0.25f;
    float cx = ax, cy = ay;
    if (threshold > d45) cx = cy = s0;

    const float magnitude = std::sqrt(cx * cx + cy * cy);
    const float cap = speedLimitFactor * speed;
    // Caps the speed at speedLimitFactor times the current speed, and leaves it uncapped when the
    // cap is NaN, then rescales both components to the capped magnitude.
    const float capped = (std::isnan(cap) || magnitude < cap) ? magnitude : cap;
    const float inverse = 1.0f / magnitude;
    cx = (cx * inverse) * capped;
    cy = (cy * inverse) * capped;

    const float inverseH = 1.0f / h;
    // The horizontal speed cx is spread along the target's horizontal direction, and cy becomes
    // the vertical component.
    const Float3 desired{(d.x * inverseH) * cx, cy, (d.z * inverseH) * cx};
    const float ld = Length3(desired);
    const Float3 nDes = desired * (1.0f / ld);

    Float3 res{0.0f, 0.0f, 0.0f};
    // The new direction comes from recording::Vector3Slerp between the current and desired unit
    // directions at t, while the speed moves linearly toward the desired magnitude.
    recording::Vector3Slerp(&nV, &nDes, t, &res);
    const float newSpeed = speed + t * (ld - speed);
    *out = res * newSpeed;
}

extern "C" float CWrappedDistanceSquared3(const Float3* a, const Float3* b)
{
    return DistanceSquared3(a, b);
}

namespace
{

struct alignas(16) ChainRecord
{
    // Link to the record that headed the chain before this one was pushed.
    ChainRecord* previous;
    void* reserved;
    unsigned char savedVectors[10][16];
};

// Reached through a pointer, as the module reaches the engine's accessor through its slot.
void** (*volatile chainAccessor)() = &recording::ChainHead;

} // namespace

extern "C" float CChainLinkingDistanceSquared3(const Float3* a, const Float3* b)
{
    ChainRecord record;
    // A stack record is pushed onto the chain whose head sits in the accessor's slot, and popped
    // after the call. The slot is fetched again through the volatile pointer rather than reused.
    void** slot = chainAccessor();
    record.previous = static_cast<ChainRecord*>(*slot);
    *slot = &record;
    const float result = DistanceSquared3(a, b);
    slot = chainAccessor();
    *slot = static_cast<ChainRecord*>(*slot)->previous;
    return result;
}

} // namespace plain
