#include "core/arithmetic.h"
#include "core/sleef_math.h"
#include "kernels/rotation/rotation.h"
#include "kernels/transform/record_access.h"
#include "kernels/transform/transform.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace kinema
{

using transform_detail::ReadRecord;
using transform_detail::WriteRecord;

namespace
{

// The accepted range of the squared lengths fl, ul and tl.
constexpr float LookLengthFloor = 1e-35f;  // 0x0554AD2E
constexpr float LookLengthCeiling = 1e35f; // 0x799A130C
static_assert(std::bit_cast<std::uint32_t>(LookLengthFloor) == 0x0554AD2Eu);
static_assert(std::bit_cast<std::uint32_t>(LookLengthCeiling) == 0x799A130Cu);

constexpr float Infinity = std::numeric_limits<float>::infinity();

inline bool IsFinite(float x)
{
    return Abs(x) < Infinity; // false for NaN
}

} // namespace

Quat SafeLookRotation(Float3 forward, Float3 up)
{
    const float fl = Dot3(forward, forward);
    const float ul = Dot3(up, up);
    const Float3 f = forward * (1.0f / Sqrt(fl));
    const Float3 u = up * (1.0f / Sqrt(ul));
    Float3 t = Cross3(u, f);
    const float tl = Dot3(t, t);

    // A NaN on either side of each min and max is passed over (both NaN leaves NaN, which
    // then fails the range tests).
    const float mn = NanIgnoringMin(NanIgnoringMin(fl, ul), tl);
    const float mx = NanIgnoringMax(NanIgnoringMax(fl, ul), tl);
    const bool accepted =
        mn > LookLengthFloor && mx < LookLengthCeiling && IsFinite(fl) && IsFinite(ul) && IsFinite(tl);
    if (!accepted) return {0.0f, 0.0f, 0.0f, 1.0f};

    t = t * (1.0f / Sqrt(tl));
    const Float3 v = Cross3(f, t);
    return QuatFromBasis(t, v, f);
}

[[gnu::flatten]] void FaceRayPointWithScale(const Float3* rayOrigin, const Float3* viewer,
                                            const Float3* rayDirection, const Float3* up,
                                            const Float3* referencePoint, float distanceFactor,
                                            float baseScale, Quat* outRotation, float* outFactor,
                                            float* outScale)
{
    const Float3 o = ReadRecord(rayOrigin);
    const Float3 toReference = ReadRecord(referencePoint) - o;
    const float dist = Length3(toReference);
    const Float3 p = o + ReadRecord(rayDirection) * dist; // direction as given, not normalised
    const Quat rotation = SafeLookRotation(p - ReadRecord(viewer), ReadRecord(up));

    const float x = Max(Mul(distanceFactor, dist), 1.0f); // a NaN product is the first operand: 1
    const float k = LogF(x) + 1.0f;
    const float scale = Mul(baseScale, Clamp(k, 1.0f, 3.0f));

    // Every input is read; the results go out in this order, so where they overlap the later
    // one stands.
    WriteRecord(outRotation, rotation);
    WriteRecord(outFactor, k);
    WriteRecord(outScale, scale);
}

} // namespace kinema
