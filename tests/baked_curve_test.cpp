// Baked-curve evaluation outside [0, 1]: the jobs only ever pass positions inside it, so the
// wrap maps and the NaN path are tested on the evaluation itself, compiled into the suite
// with the module's floating-point flags and wired to the recording engine.

#include "core/host_entries.h"
#include "jobs/baked_curve.h"
#include "module/engine_names.h"
#include "tests/test_support.h"

#include <limits>

extern "C"
{
    // Points each host entry at its counterpart in the recording engine and leaves the last slot
    // null, so the evaluation compiled into this suite reports its aborts and its checked reads
    // and writes there.
    kinema::HostEntries hostEntries{&recording::RecordingAbortEntry, &recording::CheckWrite,
                                    &recording::CheckRead,           &recording::Vector3Slerp,
                                    &recording::ChainHead,           nullptr};
}

namespace
{

using kinema::BakedCurve;
using kinema::EvaluateBakedCurve;
using test::SameFloat;
using test::TestArray;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Owns the samples in a TestArray and a BakedCurve whose wrap modes are fixed at construction and
// whose sample view is taken from that array.
struct Curve
{
    Curve(std::vector<float> values, std::int32_t pre, std::int32_t post)
        : samples(static_cast<std::int32_t>(values.size()))
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            samples[static_cast<std::int32_t>(i)] = values[i];
        curve.preWrapMode = pre;
        curve.postWrapMode = post;
    }
    float At(float x)
    {
        // The view is set just before each evaluation, so the BakedCurve always reads the samples
        // this object owns at the time of the call.
        curve.samples = samples.View();
        return EvaluateBakedCurve(&curve, x);
    }
    TestArray<float> samples;
    BakedCurve curve{};
};

// Wrap-mode codes used by the cases; the codes 1 and 8 also appear below and act as a hold on
// their side.
constexpr std::int32_t Hold = 0, Loop = 2, PingPong = 4;

// Worked examples: {0, 10} at 0.25 gives 0 + 0.25 * 10 = 2.5; under Loop, -0.25 maps to 0.75 and
// gives 7.5; under PingPong, 1.5 reflects to 0.5 and gives 5.
TEST(BakedCurve, InterpolatesAndWraps)
{
    const struct
    {
        const char* label;
        std::vector<float> samples;
        std::int32_t pre, post;
        float x, expected;
    } cases[] = {
        {"one sample at NaN", {7}, Loop, Loop, NaN, 7},
        {"one sample at -inf", {7}, PingPong, PingPong, -Inf, 7},
        {"quarter way", {0, 10}, Hold, Hold, 0.25f, 2.5f},
        {"x = 1 reads the last sample twice", {0, 10}, Hold, Hold, 1, 10},
        {"x = 0", {0, 10}, Hold, Hold, 0, 0},
        {"-0 is inside", {3, 10}, Hold, Hold, -0.0f, 3},
        {"three samples, middle", {0, 10, 20}, Hold, Hold, 0.5f, 10},
        {"three samples, 0.75", {0, 10, 20}, Hold, Hold, 0.75f, 15},
        {"1.5 ping-pongs to 0.5", {0, 10}, Hold, PingPong, 1.5f, 5},
        {"1.5 loops to 0.5", {0, 10}, Hold, Loop, 1.5f, 5},
        {"1.5 holds the last sample", {0, 10}, Hold, 8, 1.5f, 10},
        {"-0.25 loops to 0.75", {0, 10}, Loop, Hold, -0.25f, 7.5f},
        {"-0.25 ping-pongs to 0.25", {0, 10}, PingPong, Hold, -0.25f, 2.5f},
        {"-0.25 holds the first sample", {0, 10}, 1, Hold, -0.25f, 0},
        {"2 loops to the first sample", {0, 10}, Hold, Loop, 2, 0},
        {"-1 loops to the last sample", {0, 10}, Loop, Hold, -1, 10},
        {"-2 loops to the last sample", {0, 10}, Loop, Hold, -2, 10},
        {"-1.25 loops to 0.75", {0, 10}, Loop, Hold, -1.25f, 7.5f},
        {"3 ping-pongs to 1", {0, 10}, Hold, PingPong, 3, 10},
        {"2 ping-pongs to 0", {0, 10}, Hold, PingPong, 2, 0},
        {"-1 ping-pongs to 1", {0, 10}, PingPong, Hold, -1, 10},
        {"+inf ping-pongs to 0", {4, 10}, Hold, PingPong, Inf, 4},
        {"-inf ping-pongs to 0", {4, 10}, PingPong, Hold, -Inf, 4},
        // The float just above 1 loops to 1.1920929e-7, between the first two samples.
        {"just above 1 loops to 2^-23", {0, 8388608}, Hold, Loop, test::FromBits(0x3F800001), 1},
    };
    // Each case builds a fresh curve, and its label names the failing case.
    for (const auto& c : cases)
    {
        Curve curve(c.samples, c.pre, c.post);
        EXPECT_TRUE(SameFloat(c.expected, curve.At(c.x))) << c.label;
    }
}

// a + (s - i)(b - a), not a(1 - f) + b f: at x = 0.7 between samples 1 and 3 the two
// forms round apart (0x4019999A against 0x40199999).
TEST(BakedCurve, InterpolatesAsStartPlusOffsetTimesSpan)
{
    // Between 1 and 3 at 0.7 the exact value is 1 + 0.7 * 2 = 2.4; only the start-plus-offset form
    // rounds to the bits expected here.
    Curve curve({1.0f, 3.0f}, Hold, Hold);
    EXPECT_EQ(test::Bits(curve.At(0.7f)), 0x4019999Au);
}

TEST(BakedCurve, ReportsTheIndexItCouldNotRead)
{
    constexpr char IndexOutOfRange[] = KINEMA_INDEX_OUT_OF_RANGE_NAME;
    // Each message carries the index that could not be read and the sample count: a NaN position,
    // or +inf under Loop, reads index INT32_MIN of 2. An empty curve reads index 0 or -1 of 0,
    // depending on the side it falls on.
    const struct
    {
        const char* label;
        std::vector<float> samples;
        std::int32_t pre, post;
        float x;
        std::string message;
    } cases[] = {
        {"NaN position", {0, 1}, Hold, Hold, NaN, test::OutOfRange(-2147483648LL, 2)},
        {"+inf under Loop", {0, 1}, Hold, Loop, Inf, test::OutOfRange(-2147483648LL, 2)},
        {"empty, inside", {}, Hold, Hold, 0.5f, test::OutOfRange(0, 0)},
        {"empty, at 1", {}, Hold, Hold, 1, test::OutOfRange(-1, 0)},
        {"empty, below, held", {}, Hold, Hold, -3, test::OutOfRange(0, 0)},
        {"empty, above, held", {}, Hold, Hold, 3, test::OutOfRange(-1, 0)},
    };
    for (const auto& c : cases)
    {
        Curve curve(c.samples, c.pre, c.post);
        EXPECT_TRUE(test::AbortsWith([&] { curve.At(c.x); }, IndexOutOfRange, c.message)) << c.label;
    }
}

} // namespace
