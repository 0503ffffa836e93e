// The value-animation jobs, run through their exports as the engine's job system runs them,
// and the engine-array rules and failure reports they exercise.

#include "jobs/animate_jobs.h"
#include "module/engine_names.h"
#include "tests/test_support.h"

#include <limits>

namespace
{

using kinema::AnimateFloat4WeightedJobRecord;
using kinema::AnimateJobRecord;
using kinema::Float2;
using kinema::Float3;
using kinema::Float4;
using test::Bits;
using test::FromBits;
using test::OutOfRange;
using test::SameFloat;
using test::TestArray;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr char IndexOutOfRange[] = KINEMA_INDEX_OUT_OF_RANGE_NAME;

// A job record with its curve samples and its output array.
template <typename T> struct Fixture
{
    explicit Fixture(std::vector<float> curve, std::int32_t outputLength = 1)
        : samples(static_cast<std::int32_t>(curve.size())), output(outputLength)
    {
        for (std::size_t i = 0; i < curve.size(); ++i)
            samples[static_cast<std::int32_t>(i)] = curve[i];
        record.smoothing = 1.0f;
    }

    // The views are taken at the last moment, after any narrowing or version change.
    const AnimateJobRecord<T>* Record()
    {
        record.curve.samples = samples.View();
        record.output = output.View();
        return &record;
    }

    TestArray<float> samples;
    TestArray<T> output;
    AnimateJobRecord<T> record{};
};

class AnimateJobs : public test::ModuleTest
{
};

TEST_F(AnimateJobs, InterpolateAlongTheCurve)
{
    const struct
    {
        const char* label;
        std::vector<float> curve;
        std::uint8_t progress;
        float from, to, expected;
    } cases[] = {
        {"two samples, progress 51 is 0.2", {0, 1}, 51, 10, 20, 12},
        {"progress 0 takes the first sample", {0.25f, 0.5f, 0.75f}, 0, 0, 1, 0.25f},
        {"progress 255 is exactly 1: the last sample", {0.25f, 0.5f, 0.75f}, 255, 0, 1, 0.75f},
        // 191/255 is 0.(10111111) in binary, rounded up at bit 24: p = 0x3F3FBFC0. s = 2p =
        // 0x3FBFBFC0, i = 1, j = 2; s - 1 = 0x3EFEFF00 (0.49803925, exact), times 20 - 10 =
        // 4.9803925 (0x409F5F60, exact: 16 significant bits times 10), plus 10 = 14.980392
        // (0x416FAFB0, exact). from 0 and to 1 pass t through, and smoothing 1 from 0 keeps it.
        {"three samples, between the second and third", {0, 10, 20}, 191, 0, 1, FromBits(0x416FAFB0)},
        {"a single sample shapes every progress", {0.5f}, 77, -4, 4, 0},
        // 3 / 255 differs in the last bit from 3 * (1 / 255): the progress is divided.
        {"progress is divided by 255", {0, 1}, 3, 0, 1, FromBits(0x3C40C0C1)},
    };
    const auto job = recording::Kernel<exports::AnimateFloatJob>();
    for (const auto& c : cases)
    {
        Fixture<float> f(c.curve);
        f.record.from = c.from;
        f.record.to = c.to;
        f.record.progress = c.progress;
        f.record.previousValue = 0; // smoothing 1 from 0 reproduces v exactly
        job(f.Record(), nullptr, nullptr, nullptr, 0);
        EXPECT_TRUE(SameFloat(c.expected, f.output[0])) << c.label;
        EXPECT_TRUE(f.output.GuardsIntact()) << c.label;
    }
}

// A squared distance below SnapThresholdSquared (bits 0x348637BE) snaps to `to`; at or above
// it the job interpolates, here halfway (t = 0.5), so the two outcomes differ.
TEST_F(AnimateJobs, SnapBelowTheThresholdOnly)
{
    const struct
    {
        const char* label;
        Float2 to;
        bool snaps;
    } cases[] = {
        {"0.0004: 1.6e-7", {0.0004f, 0}, true},
        {"0.0005: exactly the threshold", {FromBits(0x3A03126F), 0}, false},
        {"one ulp closer: below", {FromBits(0x3A03126E), 0}, true},
        // x^2 + y^2 rounds to 0x348637BD, the float nearest 2.5e-7: still below.
        {"the float nearest 2.5e-7", {FromBits(0x3A031260), FromBits(0x35760000)}, true},
        {"NaN distance interpolates", {NaN, 0}, false},
    };
    const auto job = recording::Kernel<exports::AnimateFloat2Job>();
    for (const auto& c : cases)
    {
        Fixture<Float2> f({0.5f, 0.5f});
        f.record.to = c.to;
        job(f.Record(), nullptr, nullptr, nullptr, 0);
        const Float2 expected = c.snaps ? c.to : Float2{c.to.x * 0.5f, c.to.y * 0.5f};
        EXPECT_TRUE(SameFloat(expected.x, f.output[0].x)) << c.label;
        EXPECT_TRUE(SameFloat(expected.y, f.output[0].y)) << c.label;
    }
}

// Each value type sums its squared length in its own order; these differences straddle the
// threshold, so the other order would take the other branch.
TEST_F(AnimateJobs, SquaredLengthsKeepTheirSummationOrder)
{
    {
        // (x^2 + y^2) + z^2 is exactly the threshold (x^2 + (y^2 + z^2) would be below).
        Fixture<Float3> f({0.5f, 0.5f});
        const Float3 d{FromBits(0x3A03126E), FromBits(0x3425BF99), FromBits(0x3408072E)};
        f.record.to = d;
        recording::Kernel<exports::AnimateFloat3Job>()(f.Record(), nullptr, nullptr, nullptr, 0);
        EXPECT_TRUE(test::SameFloat3({d.x * 0.5f, d.y * 0.5f, d.z * 0.5f}, f.output[0])) << "interpolates";
    }
    {
        // (x^2 + y^2) + (z^2 + w^2) is below (left to right it would be the threshold).
        Fixture<Float4> f({0.5f, 0.5f});
        const Float4 d{FromBits(0x3A03126D), FromBits(0x343E3D4D), FromBits(0x340B5C56),
                       FromBits(0x3473ACFB)};
        f.record.to = d;
        recording::Kernel<exports::AnimateFloat4Job>()(f.Record(), nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(Bits(f.output[0].x), Bits(d.x)) << "snaps";
        EXPECT_EQ(Bits(f.output[0].w), Bits(d.w)) << "snaps";
    }
}

TEST_F(AnimateJobs, SmoothTowardThePreviousValue)
{
    const struct
    {
        const char* label;
        float previous, smoothing, expected;
    } cases[] = {
        // v = 12 (two samples (0, 1), progress 51, from 10 to 20)
        {"smoothing 0 keeps the previous value", 100, 0, 100},
        {"smoothing 0.5 goes halfway", 4, 0.5f, 8},
        {"smoothing is not clamped", 10, 2, 14},
        {"within 0.0005 of v nothing moves", 12.0004f, 0.25f, 12},
        {"a NaN previous value propagates", NaN, 0.5f, NaN},
    };
    const auto job = recording::Kernel<exports::AnimateFloatJob>();
    for (const auto& c : cases)
    {
        Fixture<float> f({0, 1});
        f.record.from = 10;
        f.record.to = 20;
        f.record.progress = 51;
        f.record.previousValue = c.previous;
        f.record.smoothing = c.smoothing;
        job(f.Record(), nullptr, nullptr, nullptr, 0);
        EXPECT_TRUE(SameFloat(c.expected, f.output[0])) << c.label;
    }
}

TEST_F(AnimateJobs, NaNEndpointIsWrittenAsNaN)
{
    Fixture<float> f({0, 1});
    f.record.from = NaN;
    f.record.to = 1;
    f.record.previousValue = 3;
    f.record.smoothing = 0.5f;
    recording::Kernel<exports::AnimateFloatJob>()(f.Record(), nullptr, nullptr, nullptr, 0);
    EXPECT_NE(f.output[0], f.output[0]);
}

// previousValue + smoothing e with both smoothing and e NaN: the factor written first,
// smoothing, passes its NaN on (bits 0x7FC0000A, not the step's 0xFFC00005).
TEST_F(AnimateJobs, TwoNaNsPassOnTheOneWrittenFirst)
{
    Fixture<float> f({0.5f, 0.5f});
    f.record.from = 1;
    f.record.to = FromBits(0xFFC00005);
    f.record.previousValue = 2;
    f.record.smoothing = FromBits(0x7FC0000A);
    recording::Kernel<exports::AnimateFloatJob>()(f.Record(), nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(Bits(f.output[0]), 0x7FC0000Au);
}

TEST_F(AnimateJobs, WeightedJobBlendsByMode)
{
    // v = from + (to - from) * 0.5 = (2, 4, 6, 8) before the blend; base = (1, 1, 1, 1).
    const struct
    {
        const char* label;
        std::uint8_t mode;
        float weight;
        Float4 base, expected;
    } cases[] = {
        {"additive: base + v * weight", 1, 0.5f, {1, 1, 1, 1}, {2, 3, 4, 5}},
        {"additive with weight 0 is the base", 1, 0, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"blend: base + (v - base) * weight", 2, 0.25f, {1, 1, 1, 1}, {1.25f, 1.75f, 2.25f, 2.75f}},
        {"blend within 0.0005 of the base keeps v", 2, 0.25f, {2.0003f, 4, 6, 8}, {2, 4, 6, 8}},
        {"mode 0 keeps v", 0, 0.25f, {1, 1, 1, 1}, {2, 4, 6, 8}},
        {"mode 3 keeps v", 3, 0.25f, {1, 1, 1, 1}, {2, 4, 6, 8}},
    };
    const auto job = recording::Kernel<exports::AnimateFloat4WeightedJob>();
    for (const auto& c : cases)
    {
        TestArray<float> samples(2, 0.5f);
        TestArray<Float4> output(1);
        AnimateFloat4WeightedJobRecord record{};
        record.job.baseValue = c.base;
        record.job.from = {0, 0, 0, 0};
        record.job.to = {4, 8, 12, 16};
        record.job.curve.samples = samples.View();
        record.job.previousValue = c.expected; // so smoothing leaves the blended value alone
        record.job.smoothing = 0.5f;
        record.job.output = output.View();
        record.blendMode = c.mode;
        record.weight = c.weight;
        job(&record, nullptr, nullptr, nullptr, 0);
        const Float4 v = output[0];
        EXPECT_TRUE(SameFloat(c.expected.x, v.x) && SameFloat(c.expected.y, v.y) &&
                    SameFloat(c.expected.z, v.z) && SameFloat(c.expected.w, v.w))
            << c.label;
    }
}

// Both arrays' version words mismatch for reads and writes, so every access test that is made
// calls the engine: the counts show that each bounds test comes before its access test, and
// that the curve is read before the output element is tested.
TEST_F(AnimateJobs, EmptyOrNarrowedArraysLeaveThroughTheAbortPath)
{
    const std::string restricted =
        "Index 0 is out of restricted parallel-for range [1...1] in ReadWriteBuffer.\n"
        "ReadWriteBuffers are restricted to only read & write the element at the job "
        "index. You can use double buffering strategies to avoid race conditions due to "
        "reading & writing in parallel to the same elements from a job.";
    const auto job = recording::Kernel<exports::AnimateFloatJob>();
    struct Case
    {
        const char* label;
        std::vector<float> curve;
        std::int32_t outputLength;
        std::uint8_t progress;
        bool narrowOutput, narrowCurve;
        std::string message;
        int readChecks;
    };
    const Case cases[] = {
        {"empty output", {0, 1}, 0, 100, false, false, OutOfRange(0, 0), 2},
        {"output narrowed away from 0", {0, 1}, 2, 100, true, false, restricted, 2},
        // Index 0 is not below length 0: the plain report, narrowed or not.
        {"empty output narrowed to [1, 1]", {0, 1}, 0, 100, true, false, OutOfRange(0, 0), 2},
        {"empty curve below 1 reads index 0", {}, 1, 100, false, false, OutOfRange(0, 0), 0},
        {"empty curve at 1 reads index -1", {}, 1, 255, false, false, OutOfRange(-1, 0), 0},
        // The output's test would fail at index 0; the curve's read at -1 comes first.
        {"empty curve and empty output", {}, 0, 255, false, false, OutOfRange(-1, 0), 0},
        {"curve narrowed away from a needed sample", {0, 1}, 1, 100, false, true, restricted, 0},
    };
    for (const Case& c : cases)
    {
        recording::ResetLog();
        Fixture<float> f(c.curve, c.outputLength);
        f.record.progress = c.progress;
        if (c.narrowOutput) f.output.Narrow(1, 1);
        if (c.narrowCurve) f.samples.Narrow(1, 1);
        f.samples.SetVersionWord(11);
        f.output.SetVersionWord(11);
        const float before = c.outputLength > 0 ? f.output[0] : 0;
        EXPECT_TRUE(test::AbortsWith([&] { job(f.Record(), nullptr, nullptr, nullptr, 0); }, IndexOutOfRange,
                                     c.message))
            << c.label;
        if (c.outputLength > 0)
        {
            EXPECT_EQ(Bits(f.output[0]), Bits(before)) << c.label << ": nothing written";
        }
        EXPECT_TRUE(f.output.GuardsIntact()) << c.label;
        EXPECT_EQ(recording::Log().readChecks, c.readChecks) << c.label;
        EXPECT_EQ(recording::Log().writeChecks, 0) << c.label;
    }
}

// The handle's version is 8. A read ignores bits 1 and 2 of the word, a write bits 0 and 2.
TEST_F(AnimateJobs, AccessTestsCallTheEngineOnlyOnAMismatch)
{
    const struct
    {
        const char* label;
        std::uint32_t curveWord, outputWord;
        int readChecks, writeChecks;
    } cases[] = {
        {"matching words", 8, 8, 0, 0},
        {"bit 2 set on both: masked", 12, 12, 0, 0},
        {"bit 0 set: reads check, writes do not", 9, 9, 2, 0},
        {"bit 1 set: writes check, reads do not", 10, 10, 0, 1},
        {"other version: every access checks", 16, 16, 2, 1},
    };
    const auto job = recording::Kernel<exports::AnimateFloatJob>();
    for (const auto& c : cases)
    {
        recording::ResetLog();
        Fixture<float> f({0, 1});
        f.record.to = 1;
        f.record.progress = 100; // two sample reads, one element write
        f.samples.SetVersionWord(c.curveWord);
        f.output.SetVersionWord(c.outputWord);
        job(f.Record(), nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(recording::Log().readChecks, c.readChecks) << c.label;
        EXPECT_EQ(recording::Log().writeChecks, c.writeChecks) << c.label;
        for (const kinema::SafetyHandle& handle : recording::Log().checkedHandles)
        {
            // The engine receives a copy of the whole handle.
            EXPECT_EQ(handle.version, 8u) << c.label;
            EXPECT_EQ(handle.staticSafetyId, 0x5AFE1Du) << c.label;
        }
        EXPECT_TRUE(SameFloat(static_cast<float>(100) / 255.0f, f.output[0]))
            << c.label << ": the job went on";
    }
}

TEST_F(AnimateJobs, WritesNothingButOutputElementZero)
{
    Fixture<Float3> f({0, 1}, 3);
    f.output[1] = {7, 7, 7};
    f.output[2] = {8, 8, 8};
    f.record.to = {1, 2, 3};
    f.record.progress = 255;
    recording::Kernel<exports::AnimateFloat3Job>()(f.Record(), nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(test::SameFloat3({1, 2, 3}, f.output[0]));
    EXPECT_TRUE(test::SameFloat3({7, 7, 7}, f.output[1]));
    EXPECT_TRUE(test::SameFloat3({8, 8, 8}, f.output[2]));
    EXPECT_TRUE(f.output.GuardsIntact());
}

} // namespace
