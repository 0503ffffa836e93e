/*
 * Calls each vector-geometry kernel on small fixed inputs and prints inputs and results, one line
 * per call. Ordinary inputs sit beside edge cases: equal points, infinite coordinates, a zero
 * vector, a very short normal and points on either side of a radius. Each kernel is fetched
 * through recording::Kernel and given pointers to local Float3 values and output slots. The local
 * Text wrapper keeps the printf lines short.
 */
#include "tools/demo/demo.h"
#include "tools/digest/shared_kernels.h"
#include "tools/float_text.h"

#include <cstdio>
#include <limits>

using kinema::Float3;
using kinema::TruthResult;
using text::FloatText;

namespace
{

std::string Text(const Float3& v)
{
    return text::Float3Text(v);
}

} // namespace

KINEMA_DEMO_SECTION(ShowGeometry, "Vector geometry")
{
    const auto distanceSquared = recording::Kernel<kinema::exports::DistanceSquared3>();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        Float3 a, b;
    } cases[] = {{{1, 2, 3}, {4, 6, 3}}, {{0.5f, -2, 8}, {0.5f, -2, 8}}, {{inf, 0, 0}, {inf, 0, 0}}};
    for (const auto& c : cases)
        std::printf("DistanceSquared3 %s %s = %s\n", Text(c.a).c_str(), Text(c.b).c_str(),
                    FloatText(distanceSquared(&c.a, &c.b)).c_str());

    const Float3 origin{0, 0, 0};
    {
        // A 3-4-5 triangle: the exact distance is 5, squared 25, and the unit direction is (0.6,
        // 0.8, 0).
        const Float3 b{3, 4, 0};
        Float3 direction{};
        float sqrDistance = 0, distance = 0;
        recording::Kernel<kinema::exports::DirectionAndDistance3>()(&origin, &b, &direction, &sqrDistance,
                                                                    &distance);
        std::printf("DirectionAndDistance3 %s -> %s: direction %s, squared %s, distance %s\n",
                    Text(origin).c_str(), Text(b).c_str(), Text(direction).c_str(),
                    FloatText(sqrDistance).c_str(), FloatText(distance).c_str());
    }
    {
        const auto angleBetween = recording::Kernel<kinema::exports::AngleBetweenDegrees3>();
        const Float3 x{1, 0, 0}, y{0, 1, 0}, minusX{-1, 0, 0};
        float right = 0, straight = 0, degenerate = 0;
        angleBetween(&x, &y, &right);
        angleBetween(&x, &minusX, &straight);
        // The zero vector has no direction, so this line shows what the kernel reports when the
        // angle is undefined.
        angleBetween(&x, &origin, &degenerate);
        std::printf("AngleBetweenDegrees3: x and y %s, x and -x %s, x and zero %s\n",
                    FloatText(right).c_str(), FloatText(straight).c_str(), FloatText(degenerate).c_str());
    }
    {
        const Float3 a{0, 0, 0}, b{0, 0, 10};
        Float3 out{};
        recording::Kernel<kinema::exports::StepToward3>()(&a, &b, 3, &out);
        std::printf("StepToward3 %s toward %s by 3 = %s\n", Text(a).c_str(), Text(b).c_str(),
                    Text(out).c_str());
    }
    {
        const auto projectOnPlane = recording::Kernel<kinema::exports::ProjectOnPlane3>();
        // The normal has length 2 rather than 1; tinyNormal has length 1e-4, and the printed line
        // labels it too short.
        const Float3 v{1, 2, 3}, normal{0, 0, 2}, tinyNormal{0, 1e-4f, 0};
        Float3 out{}, unchanged{};
        projectOnPlane(&v, &normal, &out);
        projectOnPlane(&v, &tinyNormal, &unchanged);
        std::printf("ProjectOnPlane3 %s on normal %s = %s; on normal %s (too short) = %s\n", Text(v).c_str(),
                    Text(normal).c_str(), Text(out).c_str(), Text(tinyNormal).c_str(),
                    Text(unchanged).c_str());
    }
    {
        const auto anyPerpendicular = recording::Kernel<kinema::exports::AnyPerpendicular3>();
        // The inputs permute and flip components of (1, 2, 3), and (1, 1, 1) has all components
        // equal.
        for (const Float3 v : {Float3{1, 2, 3}, Float3{2, 1, 3}, Float3{1, 1, 1}, Float3{1, -2, 3}})
        {
            Float3 out{};
            anyPerpendicular(&v, &out);
            std::printf("AnyPerpendicular3 %s = %s\n", Text(v).c_str(), Text(out).c_str());
        }
    }
    {
        // Only y is equal in both vectors; x and z differ by a factor of 2.
        const Float3 a{2, 5, 6}, b{1, 5, 3};
        Float3 out{};
        recording::Kernel<kinema::exports::ChangedAxisRatio3>()(&a, &b, &out, 0.001f);
        std::printf("ChangedAxisRatio3 %s over %s (eps 0.001) = %s\n", Text(a).c_str(), Text(b).c_str(),
                    Text(out).c_str());
    }
    {
        // The extent is widest on x, 4 against a limit of 1, and narrowest on z, where it equals
        // the limit.
        const Float3 extent{4, 2, 1}, limit{1, 1, 1}, value{1, 1, 1};
        Float3 out{};
        recording::Kernel<kinema::exports::FitScale3>()(&extent, &limit, &value, 0, &out);
        std::printf("FitScale3 extent %s within %s = %s\n", Text(extent).c_str(), Text(limit).c_str(),
                    Text(out).c_str());
    }
    {
        // b differs from a only in x, tripled from 1 to 3, while size is widest on y.
        const Float3 size{2, 4, 1}, a{1, 1, 1}, b{3, 1, 1};
        const float result = recording::Kernel<kinema::exports::RescaledHalfExtent3>()(&a, &b, &size, 1);
        std::printf("RescaledHalfExtent3 size %s rescaled %s -> %s, base 1 = %s\n", Text(size).c_str(),
                    Text(a).c_str(), Text(b).c_str(), FloatText(result).c_str());
    }
    {
        // (1, 1, 0) lies about 1.414 from the origin and (3, 0, 0) lies 3 from it, one inside
        // radius 2 and one outside.
        const Float3 a{0, 0, 0}, near{1, 1, 0}, far{3, 0, 0};
        const auto within = recording::Kernel<kinema::exports::IsWithinDistance3>();
        std::printf("IsWithinDistance3 radius 2: %s %u, %s %u\n", Text(near).c_str(), within(&a, &near, 2),
                    Text(far).c_str(), within(&a, &far, 2));
    }
}
