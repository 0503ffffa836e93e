// Per-call kernels: what a call through the export costs beyond the same arithmetic called
// as an ordinary function. Each fixed record takes the kernel's longest path (no early result,
// the spherical branch of every interpolation, the engine's slerp reached).

#include "bench/agreement.h"
#include "bench/comparison.h"
#include "bench/scalar_calls.h"
#include "support/recording_engine.h"

namespace bench
{

namespace
{

using kinema::Float3;
using kinema::Quat;

constexpr Target WithinThreeNs{1.0, 3.0, 0, "<= plain + 3 ns"};
constexpr Target WithinTenPercentAndThreeNs{1.1, 3.0, 0, "<= 1.1 x plain + 3 ns"};

// Unit rotations about y by 30 and by 70 degrees, and one 90 degrees about (1, 1, 0).
constexpr Quat Yaw30{0.0f, 0.25881904f, 0.0f, 0.9659258f};
constexpr Quat Yaw70{0.0f, 0.57357645f, 0.0f, 0.81915206f};
constexpr Quat Tilt90{0.5f, 0.5f, 0.0f, 0.70710677f};

template <typename Calls>
Comparison PerCall(const kinema::host::ModuleFile& module, Target target, typename Calls::Record record)
{
    using Record = typename Calls::Record;
    const auto kernel = Calls::Find(module);
    Comparison c;
    c.kernel = Calls::tag;
    c.measure = Measure::PerCall;
    c.target = target;
    c.exported = TimedCalls(record, [kernel](const Record& r) { return Calls::Export(kernel, r); });
    c.plain = TimedCalls(record, [](const Record& r) { return Calls::Plain(r); });
    c.agreement = [record, kernel](std::int64_t)
    { return DifferenceIn("the result", Calls::Export(kernel, record), Calls::Plain(record)); };
    return c;
}

Comparison DistanceSquared3(const kinema::host::ModuleFile& module)
{
    using Record = calls::DistanceSquared3::Record;
    const Record in{{1.2345678f, -2.7182817f, 3.1415927f}, {4.0001f, 6.5432f, -3.3333f}};
    Comparison c = PerCall<calls::DistanceSquared3>(module, WithinThreeNs, in);

    // What a wrapper written in C costs here: the plain body behind an ordinary function
    // reached through a pointer, with and without the chain-record duties.
    const auto wrapped = &plain::CWrappedDistanceSquared3;
    const auto linking = &plain::CChainLinkingDistanceSquared3;
    c.references.push_back({"c_wrapper", "through a C wrapper",
                            TimedCalls(in, [wrapped](const Record& x) { return wrapped(&x.a, &x.b); })});
    c.references.push_back({"c_wrapper_linking", "through a C wrapper linking a record",
                            TimedCalls(in, [linking](const Record& x) { return linking(&x.a, &x.b); })});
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

// A five-sample curve read between samples 1 and 2, an interpolation and a smoothing step
// that both run (neither distance is below the snap threshold).
calls::AnimateFloat3Job::Record FixedJob()
{
    calls::AnimateFloat3Job::Record record = calls::AnimateFloat3Job::Over();
    record.from = {1.1f, 2.3f, 3.7f};
    record.to = {4.9f, -1.3f, 7.7f};
    record.progress = 100;
    record.previousValue = {0.1f, 0.5f, 0.3f};
    record.smoothing = 0.35f;
    return record;
}

} // namespace

std::vector<Comparison> PerCallComparisons(const kinema::host::ModuleFile& module)
{
    const Target target = WithinTenPercentAndThreeNs;
    return {
        DistanceSquared3(module),
        PerCall<calls::AngleBetweenDegrees3>(module, target, {{1.1f, 2.3f, 3.7f}, {-2.9f, 0.55f, 4.1f}}),
        PerCall<calls::LookRotationOrthoUp>(module, target, {{0.3f, 0.2f, 0.9327379f}, {0.1f, 1.0f, 0.05f}}),
        PerCall<calls::AnimateFloat3Job>(module, target, FixedJob()),
        // About 3.2 units of a 10-unit range and 40 of 90 degrees, at a level inside the second stage.
        PerCall<calls::StagedApproachPose>(
            module, target, {{0.1f, 0.2f, 0.3f}, Yaw30, {1.2f, 2.5f, 2.3f}, Yaw70, 0.02f, 10.0f, 90.0f}),
        // A rising velocity about 26 degrees off a target above the origin: every early test
        // passes, the flatter launch is computed and the engine's slerp is called.
        PerCall<calls::SteerBallisticVelocity>(
            module, target, {{0.0f, 0.0f, 0.0f}, {20.0f, 2.0f, 10.0f}, {9.0f, 6.0f, 4.5f}, 9.81f, 0.25f}),
        // Every step blends, and the rotations stay far enough apart for the spherical branch.
        PerCall<calls::BlendTransformToward>(module, target,
                                             {{{1.1f, 2.3f, 3.7f}, Yaw30},
                                              {1.0f, 1.0f, 1.0f},
                                              {{4.9f, -1.3f, 2.2f}, Tilt90},
                                              {2.1f, 0.6f, 1.7f},
                                              {5.0f, 5.0f, 5.0f},
                                              {0.3f, 0.3f, 0.3f},
                                              {true, true, true}}),
    };
}

void ForgetSlerpCallsNowAndThen()
{
    static std::uint32_t count = 0;
    if ((++count & 0x3FFu) == 0) recording::ResetLog();
}

} // namespace bench
