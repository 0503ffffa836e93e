/*
 * Walks the transform kernels through fixed scenarios. A timed transition is stepped past its
 * duration, and a weighted blend moves toward a negated target rotation. Staged approach runs at
 * two ranges, ballistic steering at three velocities and ray-facing scale at three distances. Axis
 * constraints run in four modes, and an axis-driven length step is fed its own output. Values a
 * kernel takes by non-const pointer, such as current, scale, elapsed, carry and referenceLength,
 * live outside each loop and carry from one call to the next.
 */
#include "tools/demo/demo.h"
#include "tools/digest/shared_kernels.h"
#include "tools/float_text.h"

#include <cstdint>
#include <cstdio>
#include <string>

using kinema::Float3;
using kinema::Quat;
using kinema::Truth;
using text::FloatText;

namespace
{

using PoseRecord = kinema::Pose; // position, then rotation: 28 bytes, as the kernels read it

std::string Text(const Quat& q)
{
    return "(" + FloatText(q.x) + ", " + FloatText(q.y) + ", " + FloatText(q.z) + ", " + FloatText(q.w) + ")";
}

std::string Text(const Float3& v)
{
    return text::Float3Text(v);
}

constexpr float HalfRoot2 = 0.70710677f;

} // namespace

KINEMA_DEMO_SECTION(ShowTransform, "Transform and orientation blending")
{
    // A timed transition over one second at 4 steps a second: each step closes the fraction
    // elapsed / duration of what remains, so the pose arrives at the fourth step.
    {
        const auto advance = recording::Kernel<kinema::exports::AdvanceTransformTransition>();
        PoseRecord current{{0, 0, 0}, {0, 0, 0, 1}};
        Float3 scale{1, 1, 1};
        const PoseRecord target{{8, 0, 4}, {0, HalfRoot2, 0, HalfRoot2}};
        const Float3 targetScale{2, 2, 2};
        float elapsed = 0;
        // Five steps of 0.25 against a duration of 1 go one step past the end. before is read
        // first because advance receives elapsed by pointer, so each line shows the time at which
        // that step began.
        for (int step = 0; step < 5; ++step)
        {
            const float before = elapsed;
            advance(&current, &scale, &target, &targetScale, 0.25f, 1.0f, &elapsed);
            std::printf("AdvanceTransformTransition elapsed %s: position %s rotation %s scale %s\n",
                        FloatText(before).c_str(), Text(current.position).c_str(),
                        Text(current.rotation).c_str(), Text(scale).c_str());
        }
    }
    {
        const auto blend = recording::Kernel<kinema::exports::BlendTransformToward>();
        PoseRecord current{{0, 0, 0}, {0, 0, 0, 1}};
        Float3 scale{1, 1, 1};
        const PoseRecord target{{8, 0, 4}, {0, -HalfRoot2, 0, -HalfRoot2}}; // the same turn, negated
        const Float3 targetScale{2, 2, 2};
        blend(&current, &scale, &target, &targetScale, 0.5f, 1, 0.5f, 0.5f, 1, 0.5f, 0.0f, 0, 0, 0);
        std::printf(
            "BlendTransformToward (rate 0.5 for half a second, weight 0.5; scale snapped): position %s "
            "rotation %s (along the shorter arc) scale %s\n",
            Text(current.position).c_str(), Text(current.rotation).c_str(), Text(scale).c_str());
    }
    {
        const auto pose = recording::Kernel<kinema::exports::StagedApproachPose>();
        const Float3 from{1, 1, 1}, to{4, 5, 1};
        const Quat fromRotation{0, 0, 0, 1}, toRotation{0, HalfRoot2, 0, HalfRoot2};
        for (const float range : {10.0f, 5.0f})
        {
            Float3 outPosition{};
            Quat outRotation{};
            // The angular range is the linear range times 18, so 10 gives 180 degrees and 5 gives
            // 90.
            pose(&from, &fromRotation, &to, &toRotation, 0.02f, range, range * 18.0f, &outPosition,
                 &outRotation);
            std::printf("StagedApproachPose level 0.02, ranges %s and %s degrees: %s %s\n",
                        FloatText(range).c_str(), FloatText(range * 18.0f).c_str(), Text(outPosition).c_str(),
                        Text(outRotation).c_str());
        }
    }
    {
        const auto steer = recording::Kernel<kinema::exports::SteerBallisticVelocity>();
        const Float3 origin{0, 0, 0}, target{8, 0, 0};
        // Relative to a target 8 along x, the velocities point up and forward, down and forward,
        // and up and backward.
        for (const Float3 velocity : {Float3{8, 6, 0}, Float3{8, -6, 0}, Float3{-8, 6, 0}})
        {
            Float3 out{};
            steer(&origin, &target, &velocity, 10.0f, 60.0f, 0.5f, 2.0f, 1.0f, 1e-3f, &out);
            std::printf("SteerBallisticVelocity to %s under g = 10, velocity %s -> %s\n",
                        Text(target).c_str(), Text(velocity).c_str(), Text(out).c_str());
        }
    }
    {
        const auto face = recording::Kernel<kinema::exports::FaceRayPointWithScale>();
        // The viewer sits 5 behind the origin on x, so reference points at 1, 5 and 20 on x lie 6,
        // 10 and 25 from it.
        const Float3 rayOrigin{0, 0, 0}, viewer{-5, 0, 0}, rayDirection{0, 0, 1}, up{0, 1, 0};
        for (const float distance : {1.0f, 5.0f, 20.0f})
        {
            const Float3 reference{distance, 0, 0};
            Quat rotation{};
            float factor = 0, scale = 0;
            face(&rayOrigin, &viewer, &rayDirection, &up, &reference, 1.0f, 1.5f, &rotation, &factor, &scale);
            std::printf("FaceRayPointWithScale distance %s: rotation %s factor %s scale %s\n",
                        FloatText(distance).c_str(), Text(rotation).c_str(), FloatText(factor).c_str(),
                        FloatText(scale).c_str());
        }
    }
    {
        const auto constrain = recording::Kernel<kinema::exports::ConstrainToFrameAxes>();
        // (0.6, 0, 0, 0.8) has unit length, since 0.36 + 0.64 = 1, and is a turn of about 73.7
        // degrees about x.
        const PoseRecord frame{{10, 0, 0}, {0.6f, 0, 0, 0.8f}}; // tilted about x
        const Float3 point{11, 2, 3};
        const char* modes[] = {"local", "yaw-local", "world", "none"};
        // mode indexes modes, so the loop bound of 4 must match that array's four labels.
        for (std::int32_t mode = 0; mode < 4; ++mode)
        {
            Float3 onlyY{}, xAndZ{};
            // The integer triples 0, 1, 0 and 1, 0, 1 go with the outputs named for keeping y and
            // for keeping x and z.
            constrain(&point, &frame, mode, 0, 1, 0, &onlyY);
            constrain(&point, &frame, mode, 1, 0, 1, &xAndZ);
            std::printf("ConstrainToFrameAxes %s of %s: keep y %s, keep x and z %s\n", modes[mode],
                        Text(point).c_str(), Text(onlyY).c_str(), Text(xAndZ).c_str());
        }
    }
    {
        const auto step = recording::Kernel<kinema::exports::AxisDrivenLengthStep>();
        // Pushing along the axis for three steps, then pulling back; the carry keeps part going.
        const Float3 direction{0, 1, 0}, axis{0, 1, 0};
        Float3 offset{0, 2, 0};
        float carry = 0, referenceLength = 2;
        for (const float push : {1.0f, 1.0f, 1.0f, -2.0f})
        {
            const Float3 motion{0, push, 0};
            Float3 out{};
            step(&motion, &direction, 4.0f, &axis, &offset, 0.5f, 1.5f, 1.0f, 0.5f, 1.0f, 1, 1, 1.0f, &carry,
                 &referenceLength, 0.1f, &out);
            std::printf("AxisDrivenLengthStep motion %s: offset %s carry %s reference length %s\n",
                        FloatText(push).c_str(), Text(out).c_str(), FloatText(carry).c_str(),
                        FloatText(referenceLength).c_str());
            // Each step's output becomes the next offset, while carry and referenceLength carry
            // over through their pointers, so the four pushes chain like frames.
            offset = out;
        }
    }
}
