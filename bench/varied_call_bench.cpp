// Per-call kernels over varied inputs, as a game calls them: 1,024 seeded records per kernel,
// taken in turn, that reach each path of the kernel in proportion (early results, the branches
// of every interpolation, the degenerate inputs at their natural rate). A single fixed input
// trains the branch predictor on one path and hides what the others cost; here both sides
// see the same sequence, so mispredictions are charged to both alike.

#include "bench/agreement.h"
#include "bench/comparison.h"
#include "bench/scalar_calls.h"
#include "bench/varied_inputs.h"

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

// The kernel's calls on 1,024 records made by make, seeded by seed.
template <typename Calls, typename Make>
Comparison VariedCalls(const kinema::host::ModuleFile& module, Target target, std::uint32_t seed, Make make)
{
    using Record = typename Calls::Record;
    VariedInputs inputs(seed);
    std::vector<Record> records;
    records.reserve(RecordCount);
    for (std::size_t i = 0; i < RecordCount; ++i)
        records.push_back(make(inputs));
    const auto shared = std::make_shared<const std::vector<Record>>(std::move(records));
    const auto kernel = Calls::Find(module);
    Comparison c;
    c.kernel = Calls::tag;
    c.variant = "varied";
    c.measure = Measure::PerCall;
    c.target = target;
    c.exported = TimedVariedCalls(shared, [kernel](const Record& r) { return Calls::Export(kernel, r); });
    c.plain = TimedVariedCalls(shared, [](const Record& r) { return Calls::Plain(r); });
    // Every record, not only the first: each path must agree to the bit.
    c.agreement = [shared, kernel](std::int64_t)
    {
        for (std::size_t i = 0; i < shared->size(); ++i)
        {
            const Record& record = (*shared)[i];
            const std::string difference = DifferenceIn("record " + std::to_string(i) + "'s result",
                                                        Calls::Export(kernel, record), Calls::Plain(record));
            if (!difference.empty()) return difference;
        }
        return std::string();
    };
    return c;
}

calls::DistanceSquared3::Record Distances(VariedInputs& in)
{
    return {in.Point(100.0f), in.Point(100.0f)};
}

// Vectors of any length from 0.1 to 10, apart by 0 to 180 degrees; now and then a zero vector,
// which takes the early result.
calls::AngleBetweenDegrees3::Record Angles(VariedInputs& in)
{
    const Float3 a = in.Direction();
    const Float3 b = in.TurnedFrom(a, in.Uniform(0.0f, 180.0f) * Degrees);
    const float lengthA = in.OneIn(64) ? 0.0f : in.Uniform(0.1f, 10.0f);
    return {Scaled(a, lengthA), Scaled(b, in.Uniform(0.1f, 10.0f))};
}

// Forward over the whole sphere (every one of the basis conversion's four branches); up mostly
// the world's up tilted a little, sometimes any direction at least 10 degrees from forward
// (never parallel: that gives NaN, whose bits the plain code does not pin).
calls::LookRotationOrthoUp::Record Looks(VariedInputs& in)
{
    const Float3 forward = in.Direction();
    Float3 up = in.OneIn(4) ? in.TurnedFrom(forward, in.Uniform(10.0f, 170.0f) * Degrees)
                            : in.TurnedFrom(Float3{0.0f, 1.0f, 0.0f}, in.Uniform(0.0f, 10.0f) * Degrees);
    if (std::abs(forward.x * up.x + forward.y * up.y + forward.z * up.z) > 0.98f)
        up = in.TurnedFrom(forward, 90.0 * Degrees);
    return {forward, up};
}

// Any progress; now and then ends that coincide (the value snaps to the end) and a previous
// value already at the new one (no smoothing step).
calls::AnimateFloat3Job::Record Jobs(VariedInputs& in)
{
    calls::AnimateFloat3Job::Record record = calls::AnimateFloat3Job::Over();
    const Float3 from = in.Point(10.0f);
    const Float3 to = in.OneIn(16) ? from : in.Point(10.0f);
    record.from = {from.x, from.y, from.z};
    record.to = {to.x, to.y, to.z};
    record.progress = static_cast<std::uint8_t>(in.Uniform(0.0f, 256.0f));
    Float3 previous = in.Point(10.0f);
    if (in.OneIn(16))
    {
        // From a previous value of 0 with smoothing 1 the job computes its new value exactly
        // (0 + 1 e = e = v - 0): the record then starts where the job ends.
        record.smoothing = 1.0f;
        previous = calls::AnimateFloat3Job::Plain(record);
    }
    record.previousValue = {previous.x, previous.y, previous.z};
    record.smoothing = in.Uniform(0.0f, 1.0f);
    return record;
}

// Targets a little or far away, rotations apart by 0 to 180 degrees (the close ones take the
// normalised linear blend), each part blended seven times in eight.
calls::BlendTransformToward::Record Blends(VariedInputs& in)
{
    calls::BlendTransformToward::Record r{};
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
}

// Targets inside and beyond a 10-unit range, 0 to 180 degrees from a 90-degree range (now and
// then the same rotation), levels across all three stages, and now and then a zero range that
// snaps.
calls::StagedApproachPose::Record Approaches(VariedInputs& in)
{
    calls::StagedApproachPose::Record r{};
    r.fromPosition = in.Point(50.0f);
    r.toPosition = Sum(r.fromPosition, Scaled(in.Direction(), in.Uniform(0.0f, 15.0f)));
    r.fromRotation = in.Rotation();
    r.toRotation =
        in.OneIn(32) ? r.fromRotation : in.TurnedFrom(r.fromRotation, in.Uniform(0.0f, 180.0f) * Degrees);
    r.level = in.Uniform(0.0f, 0.04f);
    r.positionRange = in.OneIn(64) ? 0.0f : 10.0f;
    r.angleRange = in.OneIn(64) ? 0.0f : 90.0f;
    return r;
}

// Targets 5 to 50 units away, from 30 degrees below to 45 above the horizon, and now and then
// straight above or below; velocities 0 to 60 degrees off the target (a quarter beyond the
// 45-degree limit), of speeds that now and then fall below the minimum; now and then no
// gravity.
calls::SteerBallisticVelocity::Record Launches(VariedInputs& in)
{
    calls::SteerBallisticVelocity::Record r{};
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
}

} // namespace

std::vector<Comparison> VariedCallComparisons(const kinema::host::ModuleFile& module)
{
    const Target target = WithinTenPercentAndFloor;
    return {VariedCalls<calls::DistanceSquared3>(module, WrapperFloorItself, 1, Distances),
            VariedCalls<calls::AngleBetweenDegrees3>(module, target, 2, Angles),
            VariedCalls<calls::LookRotationOrthoUp>(module, target, 3, Looks),
            VariedCalls<calls::AnimateFloat3Job>(module, target, 4, Jobs),
            VariedCalls<calls::StagedApproachPose>(module, target, 6, Approaches),
            VariedCalls<calls::SteerBallisticVelocity>(module, target, 7, Launches),
            VariedCalls<calls::BlendTransformToward>(module, target, 5, Blends)};
}

} // namespace bench
