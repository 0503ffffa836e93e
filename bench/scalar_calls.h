// The per-call kernels the benchmarks time, one adapter each: the record of one call's
// arguments, and how the export and the plain reference are called on it. Both input sources
// use them: one fixed record per kernel (per_call_bench.cpp) and 1,024 varied ones
// (varied_call_bench.cpp). Each adapter names its export by tag; the benchmarks' labels come
// from the tag.
#pragma once

#include "bench/engine_array_fixture.h"
#include "bench/plain_kernels.h"

#include <memory>

namespace bench
{

// Forgets the recording engine's slerp calls every 1,024 calls (comparison.h).
void ForgetSlerpCallsNowAndThen();

namespace calls
{

using kinema::Float3;
using kinema::Pose;
using kinema::Quat;
namespace exports = kinema::exports;

// An adapter whose export takes the bodies' own records.
template <exports::Export Tag> struct ExportOf
{
    static constexpr exports::Export tag = Tag;
    using Kernel = exports::Body<Tag>;
    static Kernel Find(const kinema::host::ModuleFile& module) { return exports::Kernel<Tag>(module); }
};

struct DistanceSquared3 : ExportOf<exports::DistanceSquared3>
{
    struct Record
    {
        Float3 a, b;
    };
    static float Export(Kernel kernel, const Record& r) { return kernel(&r.a, &r.b); }
    static float Plain(const Record& r) { return plain::DistanceSquared3(&r.a, &r.b); }
};

struct AngleBetweenDegrees3 : ExportOf<exports::AngleBetweenDegrees3>
{
    struct Record
    {
        Float3 a, b;
    };
    static float Export(Kernel kernel, const Record& r)
    {
        float angle;
        kernel(&r.a, &r.b, &angle);
        return angle;
    }
    static float Plain(const Record& r)
    {
        float angle;
        plain::AngleBetweenDegrees3(&r.a, &r.b, &angle);
        return angle;
    }
};

struct LookRotationOrthoUp : ExportOf<exports::LookRotationOrthoUp>
{
    struct Record
    {
        Float3 forward, up;
    };
    static Quat Export(Kernel kernel, const Record& r)
    {
        Quat out;
        kernel(&r.forward, &r.up, &out);
        return out;
    }
    static Quat Plain(const Record& r)
    {
        Quat out;
        plain::LookRotationOrthoUp(&r.forward, &r.up, &out);
        return out;
    }
};

// The job's record as the public header spells it, over one five-sample curve and a
// one-element output that every record shares.
struct AnimateFloat3Job
{
    static constexpr exports::Export tag = exports::AnimateFloat3Job;
    using Kernel = exports::CBody<tag>;
    static Kernel Find(const kinema::host::ModuleFile& module) { return exports::CKernel<tag>(module); }

    struct Arrays
    {
        WholeArray<float> samples{{0.0f, 0.21f, 0.57f, 0.83f, 1.0f}};
        WholeArray<Float3> output{{Float3{}}};
    };
    static Arrays& Shared()
    {
        static Arrays arrays;
        return arrays;
    }
    using Record = KinemaAnimateFloat3JobRecord;
    // A record over the shared arrays, the rest of it zero.
    static Record Over()
    {
        Record record{};
        record.curve.samples = std::bit_cast<KinemaArrayView>(Shared().samples.view);
        record.output = std::bit_cast<KinemaArrayView>(Shared().output.view);
        return record;
    }

    static Float3 Export(Kernel kernel, const Record& r)
    {
        kernel(&r, nullptr, nullptr, nullptr, 0);
        return Shared().output.elements[0];
    }
    static Float3 Plain(const Record& r)
    {
        Float3 out;
        plain::AnimateFloat3Job(&r, Shared().samples.elements.data(), &out);
        return out;
    }
};

struct BlendTransformToward : ExportOf<exports::BlendTransformToward>
{
    struct Record
    {
        Pose current;
        Float3 currentScale;
        Pose target;
        Float3 targetScale;
        float rates[3], weights[3];
        bool blend[3];
    };
    struct Outputs
    {
        Pose current;
        Float3 currentScale;
    };
    static constexpr float DeltaTime = 0.016f;
    static Outputs Export(Kernel kernel, const Record& r)
    {
        Outputs out{r.current, r.currentScale};
        kernel(&out.current, &out.currentScale, &r.target, &r.targetScale, DeltaTime, r.blend[0], r.rates[0],
               r.weights[0], r.blend[1], r.rates[1], r.weights[1], r.blend[2], r.rates[2], r.weights[2]);
        return out;
    }
    static Outputs Plain(const Record& r)
    {
        Outputs out{r.current, r.currentScale};
        plain::BlendTransformToward(&out.current, &out.currentScale, &r.target, &r.targetScale, DeltaTime,
                                    r.blend[0], r.rates[0], r.weights[0], r.blend[1], r.rates[1],
                                    r.weights[1], r.blend[2], r.rates[2], r.weights[2]);
        return out;
    }
};

struct StagedApproachPose : ExportOf<exports::StagedApproachPose>
{
    struct Record
    {
        Float3 fromPosition;
        Quat fromRotation;
        Float3 toPosition;
        Quat toRotation;
        float level, positionRange, angleRange;
    };
    struct Outputs
    {
        Float3 position;
        Quat rotation;
    };
    static Outputs Export(Kernel kernel, const Record& r)
    {
        Outputs out;
        kernel(&r.fromPosition, &r.fromRotation, &r.toPosition, &r.toRotation, r.level, r.positionRange,
               r.angleRange, &out.position, &out.rotation);
        return out;
    }
    static Outputs Plain(const Record& r)
    {
        Outputs out;
        plain::StagedApproachPose(&r.fromPosition, &r.fromRotation, &r.toPosition, &r.toRotation, r.level,
                                  r.positionRange, r.angleRange, &out.position, &out.rotation);
        return out;
    }
};

// A 45-degree limit, a minimum speed of 0.5, a speed limit factor of 1.5 and an epsilon of
// 0.001 on every call. Both sides forget the engine's slerp calls alike.
struct SteerBallisticVelocity : ExportOf<exports::SteerBallisticVelocity>
{
    struct Record
    {
        Float3 origin, target, velocity;
        float gravity, t;
    };
    static Float3 Export(Kernel kernel, const Record& r)
    {
        ForgetSlerpCallsNowAndThen();
        Float3 out;
        kernel(&r.origin, &r.target, &r.velocity, r.gravity, 45.0f, 0.5f, 1.5f, r.t, 0.001f, &out);
        return out;
    }
    static Float3 Plain(const Record& r)
    {
        ForgetSlerpCallsNowAndThen();
        Float3 out;
        plain::SteerBallisticVelocity(&r.origin, &r.target, &r.velocity, r.gravity, 45.0f, 0.5f, 1.5f, r.t,
                                      0.001f, &out);
        return out;
    }
};

} // namespace calls

} // namespace bench
