// Per-call kernels over varied inputs, as a game calls them: 1,024 seeded records per kernel,
// taken in turn, that reach each path of the kernel in proportion (early results, the branches
// of every interpolation, the degenerate inputs at their natural rate). A single fixed input
// trains the branch predictor on one path and hides what the others cost; here both sides
// see the same sequence, so mispredictions are charged to both alike.

#include "bench/agreement.h"
#include "bench/comparison.h"
#include "bench/engine_array_fixture.h"
#include "bench/plain_kernels.h"
#include "bench/varied_inputs.h"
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

constexpr std::size_t RecordCount = 1024; // a power of two: the next record is one mask away
constexpr Target WrapperFloorItself{};    // DistanceSquared3 measures the floor the others get
constexpr Target WithinTenPercentAndFloor{1.1, 0.0, 0, "<= 1.1 x plain + floor", true};

template <typename Record> using Records = std::shared_ptr<const std::vector<Record>>;

// One call per iteration, on the next record in turn.
template <typename Record, typename Call> BenchmarkBody TimedVariedCalls(Records<Record> records, Call call)
{
    return [records, call](benchmark::State& state) mutable
    {
        const std::vector<Record>& all = *records;
        std::size_t next = 0;
        for (auto _ : state)
        {
            const Record& record = all[next];
            next = (next + 1) & (RecordCount - 1);
            benchmark::DoNotOptimize(&record);
            auto result = call(record);
            benchmark::DoNotOptimize(result);
        }
        state.SetItemsProcessed(state.iterations());
    };
}

template <typename Record, typename ExportCall, typename PlainCall>
Comparison VariedCalls(std::string kernel, Target target, std::vector<Record> records, ExportCall exportCall,
                       PlainCall plainCall)
{
    const auto shared = std::make_shared<const std::vector<Record>>(std::move(records));
    Comparison c;
    c.kernel = std::move(kernel);
    c.variant = "varied";
    c.measure = Measure::PerCall;
    c.target = target;
    c.exported = TimedVariedCalls(shared, exportCall);
    c.plain = TimedVariedCalls(shared, plainCall);
    // Every record, not only the first: each path must agree to the bit.
    c.agreement = [shared, exportCall, plainCall](std::int64_t) mutable
    {
        for (std::size_t i = 0; i < shared->size(); ++i)
        {
            const Record& record = (*shared)[i];
            const std::string difference = DifferenceIn("record " + std::to_string(i) + "'s result",
                                                        exportCall(record), plainCall(record));
            if (!difference.empty()) return difference;
        }
        return std::string();
    };
    return c;
}

template <typename Record, typename Make> std::vector<Record> MakeRecords(std::uint32_t seed, Make make)
{
    VariedInputs inputs(seed);
    std::vector<Record> records;
    records.reserve(RecordCount);
    for (std::size_t i = 0; i < RecordCount; ++i)
        records.push_back(make(inputs));
    return records;
}

Comparison DistanceSquared3(const kinema::host::ModuleFile& module)
{
    struct Record
    {
        Float3 a, b;
    };
    const auto kernel = kinema::exports::Kernel<kinema::exports::DistanceSquared3>(module);
    return VariedCalls(
        "DistanceSquared3", WrapperFloorItself,
        MakeRecords<Record>(1,
                            [](VariedInputs& in) {
                                return Record{in.Point(100.0f), in.Point(100.0f)};
                            }),
        [kernel](const Record& r) { return kernel(&r.a, &r.b); },
        [](const Record& r) { return plain::DistanceSquared3(&r.a, &r.b); });
}

Comparison AngleBetweenDegrees3(const kinema::host::ModuleFile& module)
{
    struct Record
    {
        Float3 a, b;
    };
    const auto kernel = kinema::exports::Kernel<kinema::exports::AngleBetweenDegrees3>(module);
    // Vectors of any length from 0.1 to 10, apart by 0 to 180 degrees; now and then a zero
    // vector, which takes the early result.
    const auto make = [](VariedInputs& in)
    {
        const Float3 a = in.Direction();
        const Float3 b = in.TurnedFrom(a, in.Uniform(0.0f, 180.0f) * Degrees);
        const float lengthA = in.OneIn(64) ? 0.0f : in.Uniform(0.1f, 10.0f);
        return Record{Scaled(a, lengthA), Scaled(b, in.Uniform(0.1f, 10.0f))};
    };
    return VariedCalls(
        "AngleBetweenDegrees3", WithinTenPercentAndFloor, MakeRecords<Record>(2, make),
        [kernel](const Record& r)
        {
            float angle;
            kernel(&r.a, &r.b, &angle);
            return angle;
        },
        [](const Record& r)
        {
            float angle;
            plain::AngleBetweenDegrees3(&r.a, &r.b, &angle);
            return angle;
        });
}

Comparison LookRotationOrthoUp(const kinema::host::ModuleFile& module)
{
    struct Record
    {
        Float3 forward, up;
    };
    const auto kernel = kinema::exports::Kernel<kinema::exports::LookRotationOrthoUp>(module);
    // Forward over the whole sphere (every one of the basis conversion's four branches); up
    // mostly the world's up tilted a little, sometimes any direction at least 10 degrees
    // from forward (never parallel: that gives NaN, whose bits the plain code does not pin).
    const auto make = [](VariedInputs& in)
    {
        const Float3 forward = in.Direction();
        Float3 up = in.OneIn(4) ? in.TurnedFrom(forward, in.Uniform(10.0f, 170.0f) * Degrees)
                                : in.TurnedFrom(Float3{0.0f, 1.0f, 0.0f}, in.Uniform(0.0f, 10.0f) * Degrees);
        if (std::abs(forward.x * up.x + forward.y * up.y + forward.z * up.z) > 0.98f)
            up = in.TurnedFrom(forward, 90.0 * Degrees);
        return Record{forward, up};
    };
    return VariedCalls(
        "LookRotationOrthoUp", WithinTenPercentAndFloor, MakeRecords<Record>(3, make),
        [kernel](const Record& r)
        {
            Quat out;
            kernel(&r.forward, &r.up, &out);
            return out;
        },
        [](const Record& r)
        {
            Quat out;
            plain::LookRotationOrthoUp(&r.forward, &r.up, &out);
            return out;
        });
}

// Jobs over one five-sample curve, each with its own progress, ends and previous value.
struct Float3Jobs
{
    WholeArray<float> samples{{0.0f, 0.21f, 0.57f, 0.83f, 1.0f}};
    WholeArray<Float3> output{{Float3{}}};
    std::vector<KinemaAnimateFloat3JobRecord> records;
};

Comparison AnimateFloat3Job(const kinema::host::ModuleFile& module)
{
    const auto jobs = std::make_shared<Float3Jobs>();
    // Any progress; now and then ends that coincide (the value snaps to the end) and a
    // previous value already at the new one (no smoothing step).
    VariedInputs in(4);
    for (std::size_t i = 0; i < RecordCount; ++i)
    {
        KinemaAnimateFloat3JobRecord record{};
        const Float3 from = in.Point(10.0f);
        const Float3 to = in.OneIn(16) ? from : in.Point(10.0f);
        const auto progress = static_cast<std::uint8_t>(in.Uniform(0.0f, 256.0f));
        record.from = {from.x, from.y, from.z};
        record.to = {to.x, to.y, to.z};
        record.progress = progress;
        record.curve.samples = std::bit_cast<KinemaArrayView>(jobs->samples.view);
        Float3 previous = in.Point(10.0f);
        if (in.OneIn(16))
        {
            // From a previous value of 0 with smoothing 1 the job computes its new value
            // exactly (0 + 1 e = e = v - 0): the record then starts where the job ends.
            record.smoothing = 1.0f;
            plain::AnimateFloat3Job(&record, jobs->samples.elements.data(), &previous);
        }
        record.previousValue = {previous.x, previous.y, previous.z};
        record.smoothing = in.Uniform(0.0f, 1.0f);
        record.output = std::bit_cast<KinemaArrayView>(jobs->output.view);
        jobs->records.push_back(record);
    }
    struct Record
    {
        const KinemaAnimateFloat3JobRecord* job;
        Float3Jobs* jobs;
    };
    std::vector<Record> records;
    for (const auto& record : jobs->records)
        records.push_back({&record, jobs.get()});
    const auto kernel = kinema::exports::CKernel<kinema::exports::AnimateFloat3Job>(module);
    // The lambdas hold the jobs alive as long as the benchmark exists.
    return VariedCalls(
        "AnimateFloat3Job", WithinTenPercentAndFloor, std::move(records),
        [kernel, jobs](const Record& r)
        {
            kernel(r.job, nullptr, nullptr, nullptr, 0);
            return r.jobs->output.elements[0];
        },
        [jobs](const Record& r)
        {
            Float3 out;
            plain::AnimateFloat3Job(r.job, r.jobs->samples.elements.data(), &out);
            return out;
        });
}

Comparison BlendTransformToward(const kinema::host::ModuleFile& module)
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
    const auto kernel = kinema::exports::Kernel<kinema::exports::BlendTransformToward>(module);
    // Targets a little or far away, rotations apart by 0 to 180 degrees (the close ones take
    // the normalised linear blend), each part blended seven times in eight.
    const auto make = [](VariedInputs& in)
    {
        Record r{};
        const Quat rotation = in.Rotation();
        r.current = {in.Point(10.0f), rotation};
        r.currentScale = {in.Uniform(0.5f, 2.0f), in.Uniform(0.5f, 2.0f), in.Uniform(0.5f, 2.0f)};
        const double apart = in.OneIn(4) ? in.Uniform(0.0f, 3.0f) : in.Uniform(0.0f, 180.0f);
        r.target = {Sum(r.current.position, in.Point(2.0f)), in.TurnedFrom(rotation, apart * Degrees)};
        r.targetScale = {in.Uniform(0.5f, 2.0f), in.Uniform(0.5f, 2.0f), in.Uniform(0.5f, 2.0f)};
        for (int i = 0; i < 3; ++i)
        {
            r.rates[i] = in.Uniform(0.0f, 10.0f);
            r.weights[i] = in.Uniform(0.0f, 1.0f);
            r.blend[i] = !in.OneIn(8);
        }
        return r;
    };
    return VariedCalls(
        "BlendTransformToward", WithinTenPercentAndFloor, MakeRecords<Record>(5, make),
        [kernel](const Record& r)
        {
            Outputs out{r.current, r.currentScale};
            kernel(&out.current, &out.currentScale, &r.target, &r.targetScale, 0.016f, r.blend[0], r.rates[0],
                   r.weights[0], r.blend[1], r.rates[1], r.weights[1], r.blend[2], r.rates[2], r.weights[2]);
            return out;
        },
        [](const Record& r)
        {
            Outputs out{r.current, r.currentScale};
            plain::BlendTransformToward(&out.current, &out.currentScale, &r.target, &r.targetScale, 0.016f,
                                        r.blend[0], r.rates[0], r.weights[0], r.blend[1], r.rates[1],
                                        r.weights[1], r.blend[2], r.rates[2], r.weights[2]);
            return out;
        });
}

Comparison StagedApproachPose(const kinema::host::ModuleFile& module)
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
    const auto kernel = kinema::exports::Kernel<kinema::exports::StagedApproachPose>(module);
    // Targets inside and beyond a 10-unit range, 0 to 180 degrees from a 90-degree range
    // (now and then the same rotation), levels across all three stages, and now and then a
    // zero range that snaps.
    const auto make = [](VariedInputs& in)
    {
        Record r{};
        r.fromPosition = in.Point(50.0f);
        r.toPosition = Sum(r.fromPosition, Scaled(in.Direction(), in.Uniform(0.0f, 15.0f)));
        r.fromRotation = in.Rotation();
        r.toRotation =
            in.OneIn(32) ? r.fromRotation : in.TurnedFrom(r.fromRotation, in.Uniform(0.0f, 180.0f) * Degrees);
        r.level = in.Uniform(0.0f, 0.04f);
        r.positionRange = in.OneIn(64) ? 0.0f : 10.0f;
        r.angleRange = in.OneIn(64) ? 0.0f : 90.0f;
        return r;
    };
    return VariedCalls(
        "StagedApproachPose", WithinTenPercentAndFloor, MakeRecords<Record>(6, make),
        [kernel](const Record& r)
        {
            Outputs out;
            kernel(&r.fromPosition, &r.fromRotation, &r.toPosition, &r.toRotation, r.level, r.positionRange,
                   r.angleRange, &out.position, &out.rotation);
            return out;
        },
        [](const Record& r)
        {
            Outputs out;
            plain::StagedApproachPose(&r.fromPosition, &r.fromRotation, &r.toPosition, &r.toRotation, r.level,
                                      r.positionRange, r.angleRange, &out.position, &out.rotation);
            return out;
        });
}

Comparison SteerBallisticVelocity(const kinema::host::ModuleFile& module)
{
    struct Record
    {
        Float3 origin, target, velocity;
        float gravity, t;
    };
    const auto kernel = kinema::exports::Kernel<kinema::exports::SteerBallisticVelocity>(module);
    // Targets 5 to 50 units away, from 30 degrees below to 45 above the horizon, and now and
    // then straight above or below; velocities 0 to 60 degrees off the target (a quarter
    // beyond the 45-degree limit), of speeds that now and then fall below the minimum; now
    // and then no gravity.
    const auto make = [](VariedInputs& in)
    {
        Record r{};
        r.origin = in.Point(20.0f);
        const float elevation = in.Uniform(-30.0f, 45.0f) * static_cast<float>(Degrees);
        const float heading = in.Uniform(0.0f, 6.2831853f);
        Float3 toward{std::cos(elevation) * std::cos(heading), std::sin(elevation),
                      std::cos(elevation) * std::sin(heading)};
        if (in.OneIn(64)) toward = {0.0f, in.OneIn(2) ? 1.0f : -1.0f, 0.0f};
        r.target = Sum(r.origin, Scaled(toward, in.Uniform(5.0f, 50.0f)));
        const Float3 aim = in.TurnedFrom(toward, in.Uniform(0.0f, 60.0f) * Degrees);
        r.velocity = Scaled(aim, in.Uniform(0.3f, 30.0f));
        r.gravity = in.OneIn(64) ? 0.0f : 9.81f;
        r.t = in.Uniform(0.0f, 1.0f);
        return r;
    };
    return VariedCalls(
        "SteerBallisticVelocity", WithinTenPercentAndFloor, MakeRecords<Record>(7, make),
        [kernel](const Record& r)
        {
            ForgetSlerpCallsNowAndThen();
            Float3 out;
            kernel(&r.origin, &r.target, &r.velocity, r.gravity, 45.0f, 0.5f, 1.5f, r.t, 0.001f, &out);
            return out;
        },
        [](const Record& r)
        {
            ForgetSlerpCallsNowAndThen();
            Float3 out;
            plain::SteerBallisticVelocity(&r.origin, &r.target, &r.velocity, r.gravity, 45.0f, 0.5f, 1.5f,
                                          r.t, 0.001f, &out);
            return out;
        });
}

} // namespace

std::vector<Comparison> VariedCallComparisons(const kinema::host::ModuleFile& module)
{
    return {DistanceSquared3(module),    AngleBetweenDegrees3(module), LookRotationOrthoUp(module),
            AnimateFloat3Job(module),    StagedApproachPose(module),   SteerBallisticVelocity(module),
            BlendTransformToward(module)};
}

} // namespace bench
