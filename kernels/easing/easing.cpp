#include "kernels/easing/easing.h"

#include "core/arithmetic.h"

#include <bit>
#include <cstdint>

// Sums and products of two inputs that may hold different NaNs go through Add and
// Mul, so that both artifacts return the NaN of the operand written first.
namespace kinema
{

namespace
{

// The bounce arcs: parabolas of curvature 7.5625 (= (11/4)^2) through the arc boundaries.
constexpr float BounceCurvature = 7.5625f;
constexpr float FirstArcEnd = 0.36363637f;         // 0x3EBA2E8C, 4/11 rounded up
constexpr float SecondArcEnd = 0.72727275f;        // 0x3F3A2E8C, 8/11 rounded up
constexpr double ThirdArcEnd = 0.9090909090909091; // 10/11 as a double: compared in double
constexpr float SecondArcOffset = -0.54545456f;    // 0xBF0BA2E9, -6/11
constexpr float ThirdArcOffset = -0.8181818f;      // 0xBF51745D, -9/11
constexpr float FourthArcOffset = -0.95454544f;    // 0xBF745D17, -21/22
constexpr float SecondArcFloor = 0.75f;
constexpr float ThirdArcFloor = 0.9375f;
constexpr float FourthArcFloor = 0.984375f;
static_assert(std::bit_cast<std::uint32_t>(FirstArcEnd) == 0x3EBA2E8Cu);
static_assert(std::bit_cast<std::uint32_t>(SecondArcEnd) == 0x3F3A2E8Cu);
static_assert(std::bit_cast<std::uint32_t>(SecondArcOffset) == 0xBF0BA2E9u);
static_assert(std::bit_cast<std::uint32_t>(ThirdArcOffset) == 0xBF51745Du);
static_assert(std::bit_cast<std::uint32_t>(FourthArcOffset) == 0xBF745D17u);

// The single-precision value of 1/90: level is divided by it, which rounds differently from
// a product with 90.
constexpr float StageWidth = 0.011111111f; // 0x3C360B61
static_assert(std::bit_cast<std::uint32_t>(StageWidth) == 0x3C360B61u);

// p = t scale held to [0, 1]; the test p < 0 leaves a NaN p alone, and min(1, p) returns its
// second operand for NaN, so NaN comes through.
float BounceProgress(float t, float scale)
{
    const float p = Mul(t, scale);
    if (p < 0.0f) return 0.0f;
    return Min(1.0f, p);
}

float BounceArc(float e, float offset, float floor)
{
    const float d = e + offset;
    return d * (d * BounceCurvature) + floor;
}

// The first two arcs, shared by both curves; false when e is past them (or NaN).
bool FirstTwoArcs(float e, float& weight)
{
    if (e < FirstArcEnd)
    {
        weight = e * (e * BounceCurvature);
        return true;
    }
    if (e < SecondArcEnd)
    {
        weight = BounceArc(e, SecondArcOffset, SecondArcFloor);
        return true;
    }
    return false;
}

float BounceCurve(float e)
{
    float weight;
    if (FirstTwoArcs(e, weight)) return weight;
    // Exact widening; a NaN fails the test and takes the fourth arc.
    if (static_cast<double>(e) < ThirdArcEnd) return BounceArc(e, ThirdArcOffset, ThirdArcFloor);
    return BounceArc(e, FourthArcOffset, FourthArcFloor);
}

float TwoBounceCurve(float e)
{
    float weight;
    if (FirstTwoArcs(e, weight)) return weight;
    return BounceArc(e, ThirdArcOffset, ThirdArcFloor);
}

// The difference first, then its product with the weight, then the sum with from.
float LerpByWeight(float from, float to, float weight)
{
    return Add(from, Mul(to - from, weight));
}

Float3 LerpByWeight3(Float3 from, Float3 to, float weight)
{
    return {LerpByWeight(from.x, to.x, weight), LerpByWeight(from.y, to.y, weight),
            LerpByWeight(from.z, to.z, weight)};
}

} // namespace

float StagedWeight(float x, float level)
{
    if (x >= 1.0f) return 1.0f;
    if (x <= 0.0f) return 0.0f;
    // Plain operators: only x's NaN can reach the products (the stage weights are never NaN),
    // so the operand order of a sum or product cannot change a result here.
    const float m = x - x * x;
    const float stages = level / StageWidth;
    const float w0 = Clamp01(stages);
    const float w1 = Clamp01(stages + -1.0f);
    const float w2 = Clamp01(stages + -2.0f);
    return (m * m) * w2 + (x * w0 + m * w1);
}

void EaseOutBounceLerp3(const Float3* from, const Float3* to, float t, Float3* out, float scale)
{
    const float weight = BounceCurve(BounceProgress(t, scale));
    *out = LerpByWeight3(*from, *to, weight);
}

float EaseOutBounceLerp(float from, float to, float t, float scale)
{
    return LerpByWeight(from, to, BounceCurve(BounceProgress(t, scale)));
}

void EaseOutTwoBounceLerp3(const Float3* from, const Float3* to, float t, Float3* out, float scale)
{
    const float weight = TwoBounceCurve(BounceProgress(t, scale));
    *out = LerpByWeight3(*from, *to, weight);
}

float EaseOutTwoBounceLerp(float from, float to, float t, float scale)
{
    return LerpByWeight(from, to, TwoBounceCurve(BounceProgress(t, scale)));
}

void QuadraticBiasLerp3(const Float3* from, const Float3* to, float t, Float3* out, float bias)
{
    const float k = bias + 0.5f;
    const float u = 1.0f - t;
    const float q0 = Add(u * 0.0f, Mul(t, k)); // u 0 is kept: it makes an infinite t NaN
    const float q1 = Add(Mul(u, k), t);
    const float s = Add(Mul(u, q0), Mul(t, q1));
    const Float3 a = *from;
    const Float3 b = *to;
    *out = Add(a, Mul(s, b - a));
}

float StagedEase(float x, float level)
{
    return StagedWeight(x, level);
}

void StagedApproach3(const Float3* from, const Float3* to, float level, float range, Float3* out)
{
    if (!(range > 0.0f)) // zero, negative or NaN
    {
        *out = *to;
        return;
    }
    const Float3 a = *from;
    const Float3 d = *to - a;
    const float x = Length3(d) / range;
    *out = Add(a, Mul(d, StagedWeight(x, level)));
}

} // namespace kinema
