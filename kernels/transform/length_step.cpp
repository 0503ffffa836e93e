#include "core/arithmetic.h"
#include "kernels/transform/record_access.h"
#include "kernels/transform/transform.h"

#include <bit>
#include <cstdint>

namespace kinema
{

using transform_detail::ReadRecord;
using transform_detail::WriteRecord;

namespace
{

// |axis . unit motion| above this counts as motion along the axis line: for a unit axis,
// within about 30 degrees of it either way. The float nearest 0.866.
constexpr float AxialCosine = 0.866f; // 0x3F5DB22D
static_assert(std::bit_cast<std::uint32_t>(AxialCosine) == 0x3F5DB22Du);

// Carries and differences of carries below this are treated as nothing.
constexpr float CarryFloor = 0.001f; // 0x3A83126F
static_assert(std::bit_cast<std::uint32_t>(CarryFloor) == 0x3A83126Fu);

// -1, 0 or +1; 0 for either zero and for NaN.
inline int Sign(float x)
{
    if (x > 0.0f) return 1;
    if (x < 0.0f) return -1;
    return 0;
}

} // namespace

void AxisDrivenLengthStep(const Float3* motion, const Float3* direction, float lengthLimit,
                          const Float3* axis, const Float3* offset, float lowFactor, float highFactor,
                          float outwardGain, float inwardGain, float fullEffectMagnitude, Truth useCarry,
                          Truth addCarry, float carryDecay, float* carry, float* referenceLength,
                          float deltaTime, Float3* out)
{
    // Axial motion: the projection of the unnormalised motion, kept only when the motion runs
    // nearly along the axis line. A zero motion gives NaN here and fails the test.
    const Float3 m = ReadRecord(motion);
    const Float3 a = ReadRecord(axis);
    const Float3 unitMotion = m * (1.0f / Length3(m));
    Float3 axial{0.0f, 0.0f, 0.0f};
    if (Abs(Dot3(a, unitMotion)) > AxialCosine) axial = a * (Dot3(m, a) / Dot3(a, a));

    // Signed axial motion, positive along direction. For P = 0 the unit P is NaN, its sign 0.
    const float r = ReadRecord(referenceLength);
    const Float3 o = ReadRecord(offset);
    const float len = Length3(o);
    const float p = Length3(axial);
    const Float3 unitAxial = axial * (1.0f / p);
    const int sigma = Sign(Dot3(ReadRecord(direction), unitAxial));
    const float sp = p * static_cast<float>(sigma);

    // Gain curve: the quadratic Bezier through H, I, T at g, in this very form.
    const float g = Clamp01(Mul(len / r, sigma > 0 ? outwardGain : inwardGain));
    const float low = Mul(r, lowFactor);
    const float high = Mul(r, highFactor);
    const float middle = Add(Add(low, high) * 0.5f, (high - low) * 0.5f); // T up to rounding
    const float rest = 1.0f - g;
    const float q =
        Add(Mul(rest, Add(Mul(middle, g), Mul(low, rest))), Mul(g, Add(Mul(middle, rest), Mul(g, high))));

    // Ramp on the size of the motion, then the change.
    const float ramp = fullEffectMagnitude > 0.0f ? Clamp01(Abs(sp) / fullEffectMagnitude) : 1.0f;
    const float change = Mul(deltaTime, Mul(q + 1.0f, Mul(sp, ramp)));

    float k = 0.0f;
    if (IsTrue(useCarry))
    {
        k = ReadRecord(carry);
        if (Sign(k) != Sign(change) && Abs(Abs(k) - Abs(change)) > CarryFloor)
        {
            // Against the change: replaced by half of it at full effect, dropped above a
            // quarter, otherwise kept.
            if (ramp >= 1.0f)
                k = change * 0.5f;
            else if (ramp > 0.25f)
                k = 0.0f;
        }
        else if (ramp >= 1.0f)
            k = Mul(NanIgnoringMax(Abs(k), Abs(change) * 0.5f), static_cast<float>(Sign(change)));
        if (Abs(k) < CarryFloor)
            k = 0.0f;
        else
            k = Mul(k, 1.0f - Mul(deltaTime, carryDecay));
    }
    WriteRecord(carry, k);

    float length = Add(len, change);
    if (IsTrue(addCarry)) length = Add(k, length);
    WriteRecord(out, ReadRecord(direction) * length); // direction as given, not normalised

    if (length > lengthLimit)
        WriteRecord(referenceLength, length);
    else
    {
        // Relaxes toward the midpoint of the limit and the length at the rate deltaTime Q,
        // from the reference as it stands after carry and out were written.
        const float target = Add(lengthLimit, length) * 0.5f;
        WriteRecord(referenceLength, Lerp(ReadRecord(referenceLength), target, Mul(deltaTime, q)));
    }
}

} // namespace kinema
