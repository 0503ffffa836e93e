/*
 * Two demo sections, each registered through KINEMA_DEMO_SECTION, print what the motion and
 * falloff kernels return for fixed inputs. The motion section samples a projectile's position over
 * time, fall time for three drops, steps along an axis between bounds, a length-ratio scale with a
 * dead zone and a distance carried along an axis. The falloff section sweeps values across a range
 * and shortens a fixed direction at several progresses and lengths. Each call writes through
 * output pointers into locals declared just before it.
 */
#include "tools/demo/demo.h"
#include "tools/digest/shared_kernels.h"
#include "tools/float_text.h"

#include <cstdio>

using kinema::Float3;
using kinema::Truth;
using text::Float3Text;
using text::FloatText;

KINEMA_DEMO_SECTION(ShowMotion, "Motion and limits")
{
    const auto position = recording::Kernel<kinema::exports::PositionUnderAcceleration>();
    const Float3 start{1, 2, 3}, velocity{1, 0, 0}, gravity{0, -10, 0};
    // With velocity (1, 0, 0) and gravity (0, -10, 0), the textbook position start + v t + g t²/2
    // is (2, -3, 3) at t = 1 and (3, -18, 3) at t = 2, for comparison with the printed lines.
    for (const float t : {0.0f, 1.0f, 2.0f})
    {
        Float3 out{};
        position(&start, &velocity, &gravity, t, &out);
        std::printf("PositionUnderAcceleration t = %g: %s\n", static_cast<double>(t),
                    Float3Text(out).c_str());
    }

    const auto fallTime = recording::Kernel<kinema::exports::FallTime>();
    // The drops are zero, positive and negative, with every other argument held fixed.
    for (const float drop : {0.0f, 15.0f, -1.0f})
    {
        float out = 0;
        fallTime(10, 10, 1, drop, 0, &out);
        std::printf("FallTime speed 10 against 10, drop %g: %s\n", static_cast<double>(drop),
                    FloatText(out).c_str());
    }

    const auto step = recording::Kernel<kinema::exports::StepWithinLimits>();
    const Float3 current{4, 4, 4}, right{1, 0, 0}, lower{1, 1, 1}, upper{5, 5, 5};
    // From x = 4 inside bounds 1 to 5, adding s to x gives 4.5, 6 and 0.5, so the last two would
    // cross the upper and lower bound.
    for (const float s : {0.5f, 2.0f, -3.5f})
    {
        Float3 out{};
        step(&current, &right, 1, &lower, &upper, s, 1, 1, &out);
        std::printf("StepWithinLimits %s + %g %s within [%s, %s]: %s\n", Float3Text(current).c_str(),
                    static_cast<double>(s), Float3Text(right).c_str(), Float3Text(lower).c_str(),
                    Float3Text(upper).c_str(), Float3Text(out).c_str());
    }

    const auto ratio = recording::Kernel<kinema::exports::ScaleByLengthRatio>();
    const Float3 base{1, 1, 1}, fallback{0, 0, 0}, reference{1, 0, 0};
    // Against a reference length of 1 the ratios are 2, 0.5 and 1.2, and only 1.2 lies within the
    // 0.25 dead zone around 1. lower and upper from the step block, 1 and 5 on each axis, are
    // passed again.
    for (const float length : {2.0f, 0.5f, 1.2f})
    {
        const Float3 measured{length, 0, 0};
        Float3 out{};
        ratio(&base, &fallback, &reference, &measured, 0, 1, 0.25f, &lower, &upper, &out);
        std::printf("ScaleByLengthRatio r = %g, dead zone 0.25: %s\n", static_cast<double>(length),
                    Float3Text(out).c_str());
    }

    const auto transfer = recording::Kernel<kinema::exports::TransferAxisDistance>();
    // (3, 4, 0) lies 4 along the y axis through the origin and 3 away from it.
    const Float3 origin{0, 0, 0}, up{0, 1, 0}, point{3, 4, 0}, toward{10, 0, 0};
    float distance = 0;
    Float3 out{};
    transfer(&origin, &up, &point, &toward, &distance, &out);
    std::printf("TransferAxisDistance %s on the y axis, toward %s: distance %s, %s\n",
                Float3Text(point).c_str(), Float3Text(toward).c_str(), FloatText(distance).c_str(),
                Float3Text(out).c_str());
}

KINEMA_DEMO_SECTION(ShowFalloff, "Falloff and margins")
{
    const auto falloff = recording::Kernel<kinema::exports::Falloff>();
    std::printf("Falloff scale 2 over range 10, bounds [0.25, 1]:");
    // The values start below zero and end at the range 10, so both ends of the range and the
    // bounds 0.25 and 1 appear in the line.
    for (const float value : {-5.0f, 0.0f, 2.5f, 5.0f, 7.5f, 9.0f, 10.0f})
    {
        float out = 0;
        falloff(2, value, 10, 0.25f, 1, &out);
        std::printf(" %g->%g", static_cast<double>(value), static_cast<double>(out));
    }
    std::printf("\n");

    const auto squared = recording::Kernel<kinema::exports::SquaredDistanceFalloff>();
    std::printf("SquaredDistanceFalloff over range 6 (36 squared), bounds [0, 1]:");
    const Float3 origin{0, 0, 0};
    // 36 is the squared range, 6 times 6, so points at 0 to 6 on x run from the centre to the
    // edge.
    for (const float x : {0.0f, 1.5f, 3.0f, 4.5f, 6.0f})
    {
        const Float3 point{x, 0, 0};
        float out = 0;
        squared(&origin, &point, 36, 1, 0, 1, &out);
        std::printf(" %g->%g", static_cast<double>(x), static_cast<double>(out));
    }
    std::printf("\n");

    const auto shorten = recording::Kernel<kinema::exports::ShortenAlongDirection>();
    const auto bounded = recording::Kernel<kinema::exports::ShortenAlongDirectionBounded>();
    const Float3 forward{0, 0, 1};
    for (const float progress : {0.0f, 0.5f, 1.0f})
    {
        Float3 out{};
        float step = 0, margin = 0;
        shorten(progress, 4, 1, &forward, &out, &step, &margin);
        std::printf("ShortenAlongDirection length 4, cap 1, progress %g: margin %g, step %g, %s\n",
                    static_cast<double>(progress), static_cast<double>(margin), static_cast<double>(step),
                    Float3Text(out).c_str());
    }
    // Lengths 1, 2 and 10 fall below and above the cap of 3; each length goes into two arguments.
    for (const float length : {1.0f, 2.0f, 10.0f})
    {
        Float3 out{};
        float step = 0, margin = 0;
        bounded(0.5f, length, length, 3, &forward, &out, &step, &margin);
        std::printf("ShortenAlongDirectionBounded length %g, cap 3, progress 0.5: margin %g, step %g, %s\n",
                    static_cast<double>(length), static_cast<double>(margin), static_cast<double>(step),
                    Float3Text(out).c_str());
    }
}
