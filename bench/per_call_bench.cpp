// Per-call kernels: what a call through the export costs beyond the same arithmetic called
// as an ordinary function. Each input set takes the kernel's longest path (no early result,
// the spherical branch of every interpolation, the engine's slerp reached).

#include "bench/agreement.h"
#include "bench/comparison.h"
#include "bench/engine_array_fixture.h"
#include "bench/plain_kernels.h"
#include "tools/digest/recording_engine.h"

#include <bit>
#include <memory>

namespace bench
{

namespace
{

using kinema::Float3;
using kinema::Pose;
using kinema::Quat;

constexpr Target WithinThreeNs{1.0, 3.0, 0, "<= plain + 3 ns"};
constexpr Target WithinTenPercentAndThreeNs{1.1, 3.0, 0, "<= 1.1 x plain + 3 ns"};

// Unit rotations about y by 30 and by 70 degrees, and one 90 degrees about (1, 1, 0).
constexpr Quat Yaw30{0.0f, 0.25881904f, 0.0f, 0.9659258f};
constexpr Quat Yaw70{0.0f, 0.57357645f, 0.0f, 0.81915206f};
constexpr Quat Tilt90{0.5f, 0.5f, 0.0f, 0.70710677f};

template <typename Inputs, typename ExportCall, typename PlainCall>
Comparison PerCall(std::string kernel, Target target, Inputs inputs, ExportCall exportCall,
                   PlainCall plainCall)
{
    Comparison c;
    c.kernel = std::move(kernel);
    c.measure = Measure::PerCall;
    c.target = target;
    c.exported = TimedCalls(inputs, exportCall);
    c.plain = TimedCalls(inputs, plainCall);
    c.agreement = [inputs, exportCall, plainCall](std::int64_t) mutable
    {
        Inputs forExport = inputs, forPlain = inputs;
        return DifferenceIn("the result", exportCall(forExport), plainCall(forPlain));
    };
    return c;
}

Comparison DistanceSquared3(const kinema::host::ModuleFile& module)
{
    struct Inputs
    {
        Float3 a, b;
    };
    const auto kernel = kinema::exports::Kernel<kinema::exports::DistanceSquared3>(module);
    Comparison c = PerCall(
        "DistanceSquared3", WithinThreeNs,
        Inputs{{1.2345678f, -2.7182817f, 3.1415927f}, {4.0001f, 6.5432f, -3.3333f}},
        [kernel](Inputs& in) { return kernel(&in.a, &in.b); },
        [](Inputs& in) { return plain::DistanceSquared3(&in.a, &in.b); });

    // What a wrapper written in C costs here: the plain body behind an ordinary function
    // reached through a pointer, with and without the chain-record duties.
    const Inputs in{{1.2345678f, -2.7182817f, 3.1415927f}, {4.0001f, 6.5432f, -3.3333f}};
    const auto wrapped = &plain::CWrappedDistanceSquared3;
    const auto linking = &plain::CChainLinkingDistanceSquared3;
    c.references.push_back({"c_wrapper", "through a C wrapper",
                            TimedCalls(in, [wrapped](Inputs& x) { return wrapped(&x.a, &x.b); })});
    c.references.push_back({"c_wrapper_linking", "through a C wrapper linking a record",
                            TimedCalls(in, [linking](Inputs& x) { return linking(&x.a, &x.b); })});
    const AgreementCheck bodies = c.agreement;
    c.agreement = [bodies, in, wrapped, linking](std::int64_t points)
    {
        std::string difference = bodies(points);
        if (difference.empty())
            difference = DifferenceIn("the C wrapper's result", wrapped(&in.a, &in.b),
                                      plain::DistanceSquared3(&in.a, &in.b));
        if (difference.empty())
            difference = DifferenceIn("the linking C wrapper's result", linking(&in.a, &in.b),
                                      plain::DistanceSquared3(&in.a, &in.b));
        return difference;
    };
    return c;
}

Comparison AngleBetweenDegrees3(const kinema::host::ModuleFile& module)
{
    struct Inputs
    {
        Float3 a, b;
    };
    const auto kernel = kinema::exports::Kernel<kinema::exports::AngleBetweenDegrees3>(module);
    return PerCall(
        "AngleBetweenDegrees3", WithinTenPercentAndThreeNs, Inputs{{1.1f, 2.3f, 3.7f}, {-2.9f, 0.55f, 4.1f}},
        [kernel](Inputs& in)
        {
            float angle;
            kernel(&in.a, &in.b, &angle);
            return angle;
        },
        [](Inputs& in)
        {
            float angle;
            plain::AngleBetweenDegrees3(&in.a, &in.b, &angle);
            return angle;
        });
}

Comparison LookRotationOrthoUp(const kinema::host::ModuleFile& module)
{
    struct Inputs
    {
        Float3 forward, up;
    };
    const auto kernel = kinema::exports::Kernel<kinema::exports::LookRotationOrthoUp>(module);
    return PerCall(
        "LookRotationOrthoUp", WithinTenPercentAndThreeNs,
        Inputs{{0.3f, 0.2f, 0.9327379f}, {0.1f, 1.0f, 0.05f}},
        [kernel](Inputs& in)
        {
            Quat out;
            kernel(&in.forward, &in.up, &out);
            return out;
        },
        [](Inputs& in)
        {
            Quat out;
            plain::LookRotationOrthoUp(&in.forward, &in.up, &out);
            return out;
        });
}

// A five-sample curve read between samples 1 and 2, an interpolation and a smoothing step
// that both run (neither distance is below the snap threshold).
struct Float3Job
{
    Float3Job()
    {
        record.from = {1.1f, 2.3f, 3.7f};
        record.to = {4.9f, -1.3f, 7.7f};
        record.progress = 100;
        record.curve.samples = std::bit_cast<KinemaArrayView>(samples.view);
        record.previousValue = {0.1f, 0.5f, 0.3f};
        record.smoothing = 0.35f;
        record.output = std::bit_cast<KinemaArrayView>(output.view);
    }

    WholeArray<float> samples{{0.0f, 0.21f, 0.57f, 0.83f, 1.0f}};
    WholeArray<Float3> output{{Float3{}}};
    KinemaAnimateFloat3JobRecord record{};
};

Comparison AnimateFloat3Job(const kinema::host::ModuleFile& module)
{
    using Inputs = std::shared_ptr<Float3Job>;
    const auto kernel = kinema::exports::CKernel<kinema::exports::AnimateFloat3Job>(module);
    return PerCall(
        "AnimateFloat3Job", WithinTenPercentAndThreeNs, std::make_shared<Float3Job>(),
        [kernel](Inputs& job)
        {
            kernel(&job->record, nullptr, nullptr, nullptr, 0);
            return job->output.elements[0];
        },
        [](Inputs& job)
        {
            Float3 out;
            plain::AnimateFloat3Job(&job->record, job->samples.elements.data(), &out);
            return out;
        });
}

Comparison BlendTransformToward(const kinema::host::ModuleFile& module)
{
    struct Inputs
    {
        Pose current;
        Float3 currentScale;
        Pose target;
        Float3 targetScale;
    };
    struct Outputs
    {
        Pose current;
        Float3 currentScale;
    };
    const auto kernel = kinema::exports::Kernel<kinema::exports::BlendTransformToward>(module);
    // Every step blends, and the rotations stay far enough apart for the spherical branch.
    const Inputs inputs{
        {{1.1f, 2.3f, 3.7f}, Yaw30}, {1.0f, 1.0f, 1.0f}, {{4.9f, -1.3f, 2.2f}, Tilt90}, {2.1f, 0.6f, 1.7f}};
    return PerCall(
        "BlendTransformToward", WithinTenPercentAndThreeNs, inputs,
        [kernel](Inputs& in)
        {
            Outputs out{in.current, in.currentScale};
            kernel(&out.current, &out.currentScale, &in.target, &in.targetScale, 0.016f, 1, 5.0f, 0.3f, 1,
                   5.0f, 0.3f, 1, 5.0f, 0.3f);
            return out;
        },
        [](Inputs& in)
        {
            Outputs out{in.current, in.currentScale};
            plain::BlendTransformToward(&out.current, &out.currentScale, &in.target, &in.targetScale, 0.016f,
                                        true, 5.0f, 0.3f, true, 5.0f, 0.3f, true, 5.0f, 0.3f);
            return out;
        });
}

Comparison StagedApproachPose(const kinema::host::ModuleFile& module)
{
    struct Inputs
    {
        Float3 fromPosition;
        Quat fromRotation;
        Float3 toPosition;
        Quat toRotation;
    };
    struct Outputs
    {
        Float3 position;
        Quat rotation;
    };
    const auto kernel = kinema::exports::Kernel<kinema::exports::StagedApproachPose>(module);
    // About 3.2 units of a 10-unit range and 40 of 90 degrees, at a level inside the second stage.
    const Inputs inputs{{0.1f, 0.2f, 0.3f}, Yaw30, {1.2f, 2.5f, 2.3f}, Yaw70};
    return PerCall(
        "StagedApproachPose", WithinTenPercentAndThreeNs, inputs,
        [kernel](Inputs& in)
        {
            Outputs out;
            kernel(&in.fromPosition, &in.fromRotation, &in.toPosition, &in.toRotation, 0.02f, 10.0f, 90.0f,
                   &out.position, &out.rotation);
            return out;
        },
        [](Inputs& in)
        {
            Outputs out;
            plain::StagedApproachPose(&in.fromPosition, &in.fromRotation, &in.toPosition, &in.toRotation,
                                      0.02f, 10.0f, 90.0f, &out.position, &out.rotation);
            return out;
        });
}

Comparison SteerBallisticVelocity(const kinema::host::ModuleFile& module)
{
    struct Inputs
    {
        Float3 origin, target, velocity;
    };
    const auto kernel = kinema::exports::Kernel<kinema::exports::SteerBallisticVelocity>(module);
    // A rising velocity about 26 degrees off a target above the origin: every early test
    // passes, the flatter launch is computed and the engine's slerp is called.
    const Inputs inputs{{0.0f, 0.0f, 0.0f}, {20.0f, 2.0f, 10.0f}, {9.0f, 6.0f, 4.5f}};
    return PerCall(
        "SteerBallisticVelocity", WithinTenPercentAndThreeNs, inputs,
        [kernel](Inputs& in)
        {
            ForgetSlerpCallsNowAndThen();
            Float3 out;
            kernel(&in.origin, &in.target, &in.velocity, 9.81f, 45.0f, 0.5f, 1.5f, 0.25f, 0.001f, &out);
            return out;
        },
        [](Inputs& in)
        {
            ForgetSlerpCallsNowAndThen();
            Float3 out;
            plain::SteerBallisticVelocity(&in.origin, &in.target, &in.velocity, 9.81f, 45.0f, 0.5f, 1.5f,
                                          0.25f, 0.001f, &out);
            return out;
        });
}

} // namespace

void ForgetSlerpCallsNowAndThen()
{
    static std::uint32_t calls = 0;
    if ((++calls & 0x3FFu) == 0) recording::ResetLog();
}

std::vector<Comparison> PerCallComparisons(const kinema::host::ModuleFile& module)
{
    return {DistanceSquared3(module),    AngleBetweenDegrees3(module), LookRotationOrthoUp(module),
            AnimateFloat3Job(module),    StagedApproachPose(module),   SteerBallisticVelocity(module),
            BlendTransformToward(module)};
}

} // namespace bench
