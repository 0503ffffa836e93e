#include "core/arithmetic.h"
#include "core/host_entries.h"
#include "core/sleef_math.h"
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

// Below this root of the squared lengths' product the two directions count as parallel. The
// single-precision constant, widened: the test itself is in double.
constexpr float AngleRootFloor = 1e-15f; // 0x26901D7D
static_assert(std::bit_cast<std::uint32_t>(AngleRootFloor) == 0x26901D7Du);

// The angle between the two unit directions in degrees, with its three double-precision steps.
float AngleDegrees(Float3 nV, Float3 nd)
{
    const float p = Mul(Dot3(nV, nV), Dot3(nd, nd));
    const double r = Sqrt(static_cast<double>(p));
    if (r < static_cast<double>(AngleRootFloor)) return 0.0f; // false for NaN
    float c = Dot3(nd, nV) / static_cast<float>(r);
    if (c < -1.0f)
        c = -1.0f;
    else if (c > 1.0f)
        c = 1.0f; // a NaN c passes both tests
    const float angle = static_cast<float>(AcosD(static_cast<double>(c)));
    return angle * DegreesPerRadian;
}

} // namespace

void SteerBallisticVelocity(const Float3* origin, const Float3* target, const Float3* velocity, float gravity,
                            float maxAngle, float minSpeed, float speedLimitFactor, float t, float epsilon,
                            Float3* out)
{
    const Float3 v = ReadRecord(velocity);
    const Float3 d = ReadRecord(target) - ReadRecord(origin);
    const float dx = d.x, dy = d.y, dz = d.z;

    // No guard: zero lengths give NaN directions, which fail the tests below.
    const float speed = Length3(v);
    const float dist = Length3(d);
    const Float3 nV = v * (1.0f / speed);
    const Float3 nd = d * (1.0f / dist);

    // Early results, in this order; each comparison is false for NaN.
    if (AngleDegrees(nV, nd) > maxAngle)
    {
        WriteRecord(out, v);
        return;
    }
    if (epsilon > gravity) // no gravity to speak of: aim straight at the target
    {
        WriteRecord(out, nd * speed);
        return;
    }
    if (minSpeed > speed)
    {
        WriteRecord(out, v);
        return;
    }
    const float h = Sqrt(Add(Mul(dx, dx), Mul(dz, dz)));
    if (epsilon > h) // target straight above or below
    {
        WriteRecord(out, v);
        return;
    }

    // The 45-degree launch and the alternative, each as (horizontal, vertical) speed.
    const float half = gravity * 0.5f;
    const float s0 = Sqrt(Mul(half, Mul(h, h)) / (h - dy)); // dy >= h: NaN or infinite
    const float w45 = Sqrt(Add(Mul(s0, s0), Mul(s0, s0)));
    float ax, ay;
    if (dy < 0.0f) // target below: a horizontal launch
    {
        // The numerator negated, not the divisor: the same quotient for every dy < 0 (a
        // negation is exact), and a NaN from h comes out with its sign bit flipped.
        ax = Sqrt(-Mul(Mul(half, h), h) / dy);
        ay = 0.0f;
    }
    else // a flatter launch at twice the horizontal speed
    {
        ax = Add(s0, s0);
        const float time = h / ax;
        ay = Mul(ax, Add(dy, Mul(Mul(half, time), time))) / h;
    }
    const float wAlt = Sqrt(Add(Mul(ay, ay), Mul(ax, ax)));

    // A velocity that is not rising keeps the 45-degree launch only when more than four times
    // closer in speed. Vy > 0 written as such, with NaN joining the rising side.
    const float d45 = Abs(w45 - speed);
    const float dAlt = Abs(wAlt - speed);
    const float threshold = (v.y > 0.0f || IsNaN(v.y)) ? dAlt : dAlt * 0.25f;
    float cx = ax, cy = ay;
    if (threshold > d45)
    {
        cx = s0;
        cy = s0;
    }

    // Speed cap: a NaN cap keeps M, a NaN M takes the cap.
    const float m = Sqrt(Add(Mul(cx, cx), Mul(cy, cy)));
    const float cap = Mul(speedLimitFactor, speed);
    const float s = NanIgnoringMin(m, cap);
    const float inverseM = 1.0f / m;
    cx = Mul(Mul(cx, inverseM), s);
    cy = Mul(Mul(cy, inverseM), s);

    // The horizontal direction (dx, 0, dz) / h: only its x and z enter the desired velocity.
    const float inverseH = 1.0f / h;
    const float hdirX = Mul(dx, inverseH), hdirZ = Mul(dz, inverseH);
    const Float3 desired{Mul(hdirX, cx), cy, Mul(hdirZ, cx)};
    const float desiredLength = Length3(desired);
    const Float3 nDesired = desired * (1.0f / desiredLength);

    // The engine turns the direction; its result record is zeroed first, as it expects.
    Float3 turned{0.0f, 0.0f, 0.0f};
    hostEntries.vector3SlerpEntry(&nV, &nDesired, t, &turned);

    const float newSpeed = Lerp(speed, desiredLength, t);
    WriteRecord(out, turned * newSpeed);
}

} // namespace kinema
