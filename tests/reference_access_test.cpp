// The module against its reference build, in which every access is tested one by one: the
// array kernels whose tests the module may decide for a whole index range at once
// (AppendPolyline, the five jobs) run in both with the same inputs, over every place an
// access can fail or ask the engine. What they return or report, what they leave in every
// array (guard elements included) and what they ask of the engine must be the same.
//
// Both run as private instances of the module-against-reference recorder, whose read and write
// checks record each call: which check, which array's handle, and what all the arrays held at
// that moment. A check is engine code that may look at the arrays, so a fast path that moved a
// write across a check would show.

#include "jobs/animate_jobs.h"
#include "support/reference_recorder.h"
#include "tests/test_support.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

using kinema::ArrayView;
using kinema::Float2;
using kinema::Float3;
using kinema::Float4;
using kinema::SafetyHandle;
using test::TestArray;

// One call of the engine's read or write check.
struct CheckCall
{
    char kind;                        // 'r' or 'w'
    int array;                        // which of the case's arrays the handle belongs to; -1: none
    SafetyHandle handle;              // the copy the check received
    std::vector<unsigned char> bytes; // every array, guards included, as the check saw them

    bool operator==(const CheckCall& other) const
    {
        return kind == other.kind && array == other.array && handle.version == other.handle.version &&
               handle.staticSafetyId == other.handle.staticSafetyId && bytes == other.bytes;
    }
};

// The arrays of the case being run: their storage, guards included, and their version words.
struct Watched
{
    std::vector<std::pair<const unsigned char*, std::size_t>> storage;
    std::vector<const std::uint32_t*> versionWords;

    template <typename Element> void Add(TestArray<Element>& array)
    {
        const ArrayView view = array.View();
        storage.emplace_back(reinterpret_cast<const unsigned char*>(&array[-TestArray<Element>::Guard]),
                             sizeof(Element) *
                                 static_cast<std::size_t>(view.length + 2 * TestArray<Element>::Guard));
        versionWords.push_back(view.safety.versionNode);
    }

    std::vector<unsigned char> Bytes() const
    {
        std::vector<unsigned char> bytes;
        for (const auto& [begin, size] : storage)
            bytes.insert(bytes.end(), begin, begin + size);
        return bytes;
    }

    // Which array a handle belongs to, by its version word; -1 for none.
    int ArrayOf(const SafetyHandle& handle) const
    {
        for (std::size_t i = 0; i < versionWords.size(); ++i)
            if (versionWords[i] == handle.versionNode) return static_cast<int>(i);
        return -1;
    }
};

const kinema::host::ModuleFile& Module()
{
    return recording::RecordedModule();
}
const kinema::host::ModuleFile& Reference()
{
    return recording::RecordedReference();
}

// What one call did.
struct Outcome
{
    std::int64_t result = 0;
    std::string abortType, abortMessage;
    std::vector<unsigned char> bytes; // every array afterwards
    std::vector<CheckCall> calls;
    bool chainRestored = true;
};

// Runs call with the arrays watched; an abort ends it as the engine's would.
Outcome Run(const Watched& arrays, const std::function<std::int32_t()>& call)
{
    recording::RecordingOptions options;
    options.snapshot = [&] { return arrays.Bytes(); };
    recording::RecordedCall recorded = recording::RecordCall([&] { return std::int64_t{call()}; }, options);
    Outcome outcome;
    outcome.result = recorded.result;
    outcome.abortType = std::move(recorded.abortType);
    outcome.abortMessage = std::move(recorded.abortMessage);
    outcome.bytes = arrays.Bytes();
    for (recording::CheckedAccess& check : recorded.checks)
        outcome.calls.push_back(
            {check.write ? 'w' : 'r', arrays.ArrayOf(check.handle), check.handle, std::move(check.seen)});
    outcome.chainRestored = recorded.chainRestored;
    return outcome;
}

::testing::AssertionResult SameOutcome(const Outcome& reference, const Outcome& module)
{
    if (!module.chainRestored || !reference.chainRestored)
        return ::testing::AssertionFailure()
               << "the chain head was not put back: module " << module.chainRestored << ", reference "
               << reference.chainRestored;
    if (module.result != reference.result)
        return ::testing::AssertionFailure()
               << "returned " << module.result << ", reference " << reference.result;
    if (module.abortType != reference.abortType || module.abortMessage != reference.abortMessage)
        return ::testing::AssertionFailure()
               << "reported " << module.abortType << " \"" << module.abortMessage << "\", reference "
               << reference.abortType << " \"" << reference.abortMessage << "\"";
    if (module.bytes != reference.bytes)
        return ::testing::AssertionFailure() << "the arrays differ afterwards";
    if (module.calls.size() != reference.calls.size())
        return ::testing::AssertionFailure()
               << module.calls.size() << " engine checks, reference " << reference.calls.size();
    for (std::size_t k = 0; k < module.calls.size(); ++k)
        if (!(module.calls[k] == reference.calls[k]))
            return ::testing::AssertionFailure()
                   << "engine check " << k << " differs (kind, array, handle or the arrays it saw)";
    return ::testing::AssertionSuccess();
}

// How a case sets up one array: its length, its allowed range and its version word (the
// handle's version is 8: 9 asks the engine on reads, 10 on writes, 11 on both, 12 on neither).
struct ArraySetup
{
    std::int32_t length;
    std::int32_t minIndex = 0;
    std::optional<std::int32_t> maxIndex = std::nullopt; // length - 1 unless given
    std::uint32_t versionWord = 8;

    template <typename Element> void ApplyTo(TestArray<Element>& array) const
    {
        array.Narrow(minIndex, maxIndex.value_or(length - 1));
        array.SetVersionWord(versionWord);
    }
};

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// ---- AppendPolyline ------------------------------------------------------------------------

struct AppendCase
{
    std::string label;
    std::int32_t first, count;
    float maxLength;
    bool blend, limit;
    ArraySetup source, blendSource, points;
    bool nanInputs = false;
};

Outcome RunAppend(const kinema::host::ModuleFile& module, const AppendCase& c)
{
    TestArray<Float3> source(c.source.length, {-1, -2, -3});
    TestArray<Float3> blendSource(c.blendSource.length, {-4, -5, -6});
    TestArray<Float3> points(c.points.length, {-7, -8, -9});
    // Blending pulls many points back (blendSource jumps up and down), and a small cap is
    // crossed part way.
    for (std::int32_t i = 0; i < c.source.length; ++i)
        source[i] = {static_cast<float>(i), static_cast<float>(i % 3) * 0.75f, -0.5f * static_cast<float>(i)};
    for (std::int32_t i = 0; i < c.blendSource.length; ++i)
        blendSource[i] = {static_cast<float>(i) + 0.25f, static_cast<float>((i + 1) % 2) * 3.0f, 1.0f};
    for (std::int32_t i = 0; i < c.points.length; ++i)
        points[i] = {100.0f + static_cast<float>(i), -static_cast<float>(i), 0.5f * static_cast<float>(i)};
    if (c.nanInputs)
    {
        if (c.source.length > 2) source[2] = {test::FromBits(0x7FC00011), 1, test::FromBits(0xFF800001)};
        if (c.blendSource.length > 3) blendSource[3] = {test::FromBits(0xFFC00022), NaN, 2};
    }
    c.source.ApplyTo(source);
    c.blendSource.ApplyTo(blendSource);
    c.points.ApplyTo(points);

    Watched arrays;
    arrays.Add(source);
    arrays.Add(blendSource);
    arrays.Add(points);
    const ArrayView s = source.View(), b = blendSource.View(), p = points.View();
    const auto kernel = exports::Kernel<exports::AppendPolyline>(module);
    return Run(arrays,
               [&] { return kernel(c.first, c.count, c.maxLength, c.blend, c.limit, 0.25f, &s, &b, &p); });
}

// Ten points, appended from index 2: six when nothing fails (i = 0..5, points 2..7), so the
// failure positions are i = 0 (the first), 3 (the middle) and 5 (the last).
std::vector<AppendCase> AppendCases()
{
    std::vector<AppendCase> cases;
    for (const bool blend : {false, true})
        for (const bool limit : {false, true})
        {
            const std::string flags = std::string(blend ? " +blend" : "") + (limit ? " +limit" : "");
            const AppendCase base{"", 2, 6, 1e30f, blend, limit, {10}, {10}, {10}};
            const auto add = [&](const std::string& label, const std::function<void(AppendCase&)>& change)
            {
                AppendCase c = base;
                change(c);
                c.label = label + flags;
                cases.push_back(c);
            };

            add("all pass", [](AppendCase&) {});
            add("count beyond the room", [](AppendCase& c) { c.count = 1000; });
            add("count INT32_MAX from 0", [](AppendCase& c) { c.first = 0, c.count = INT32_MAX; });
            add("one point, the last element", [](AppendCase& c) { c.first = 9; });
            add("from index 0: nothing before it", [](AppendCase& c) { c.first = 0; });
            add("from index 1: the previous point is element 0", [](AppendCase& c) { c.first = 1; });
            add("cap crossed at the third step", [](AppendCase& c) { c.maxLength = 2.5f; });
            add("negative cap: crossed at the first step", [](AppendCase& c) { c.maxLength = -1; });
            add("NaN cap", [](AppendCase& c) { c.maxLength = NaN; });
            add("NaN points", [](AppendCase& c) { c.nanInputs = true; });
            add("negative first", [](AppendCase& c) { c.first = -1; });
            add("first INT32_MIN", [](AppendCase& c) { c.first = INT32_MIN; });
            add("empty source", [](AppendCase& c) { c.source.length = 0; });
            // A cap reached before a failing index ends the call before it.
            add("cap before a narrowed point",
                [](AppendCase& c) { c.maxLength = 1.5f, c.points.maxIndex = 6; });

            for (const std::int32_t i : {0, 3, 5})
            {
                const std::string at = " at i = " + std::to_string(i);
                add("source runs out" + at, [i](AppendCase& c) { c.source.length = i; });
                add("source narrowed below" + at, [i](AppendCase& c) { c.source.maxIndex = i - 1; });
                add("blend source runs out" + at, [i](AppendCase& c) { c.blendSource.length = i; });
                add("blend source narrowed below" + at,
                    [i](AppendCase& c) { c.blendSource.maxIndex = i - 1; });
                add("points narrowed below" + at, [i](AppendCase& c) { c.points.maxIndex = 2 + i - 1; });
                add("points narrowed above" + at, [i](AppendCase& c) { c.points.minIndex = 2 + i; });
                add("points narrowed to the write only" + at,
                    [i](AppendCase& c)
                    {
                        c.points.minIndex = 2 + i;
                        c.points.maxIndex = 2 + i;
                    });
            }
            add("source narrowed above i = 0", [](AppendCase& c) { c.source.minIndex = 1; });
            add("blend source narrowed above i = 0", [](AppendCase& c) { c.blendSource.minIndex = 1; });

            // A mismatched version word on each array, on a call that passes and on one that
            // fails in the middle: every access asks the engine, between the writes.
            const char* const names[] = {"source", "blend source", "points"};
            for (int array = 0; array < 3; ++array)
                for (const std::uint32_t word : {9u, 10u, 11u, 12u})
                    for (const bool failing : {false, true})
                        add(std::string(names[array]) + " word " + std::to_string(word) +
                                (failing ? ", points narrowed below i = 3" : ""),
                            [array, word, failing](AppendCase& c)
                            {
                                ArraySetup* const setups[] = {&c.source, &c.blendSource, &c.points};
                                setups[array]->versionWord = word;
                                if (failing) c.points.maxIndex = 4;
                            });
        }
    return cases;
}

TEST(ReferenceAccess, AppendPolylineMatchesTheReference)
{
    // The table reaches every path: calls that return (some of them at the cap) and calls that
    // abort, with and without the engine asked.
    int returned = 0, capped = 0, aborted = 0, asked = 0;
    for (const AppendCase& c : AppendCases())
    {
        const Outcome reference = RunAppend(Reference(), c);
        EXPECT_TRUE(SameOutcome(reference, RunAppend(Module(), c))) << c.label;

        const bool aborts = !reference.abortType.empty();
        (aborts ? aborted : returned) += 1;
        asked += reference.calls.empty() ? 0 : 1;
        const std::int64_t uncapped = c.first + std::min<std::int64_t>(c.count, std::int64_t{10} - c.first);
        capped += !aborts && reference.result < uncapped ? 1 : 0;
    }
    EXPECT_GT(returned, 0);
    EXPECT_GT(capped, 0);
    EXPECT_GT(aborted, 0);
    EXPECT_GT(asked, 0);
}

// ---- The jobs ------------------------------------------------------------------------------

struct JobCase
{
    std::string label;
    std::vector<float> curve;
    std::uint8_t progress;
    ArraySetup samples, output;
    // A whole-range sample view longer than the samples stored: only the indices the stored
    // samples cover may be read.
    std::optional<std::int32_t> claimedLength = std::nullopt;
};

template <typename T> T Filled(float a)
{
    if constexpr (std::is_same_v<T, float>)
        return a;
    else if constexpr (std::is_same_v<T, Float2>)
        return {a, a + 1};
    else if constexpr (std::is_same_v<T, Float3>)
        return {a, a + 1, a + 2};
    else
        return {a, a + 1, a + 2, a + 3};
}

// Fills the fields every job shares and runs it; the weighted job's record wraps the others'.
template <exports::Export Tag, typename Record, typename T>
Outcome RunJob(const kinema::host::ModuleFile& module, const JobCase& c)
{
    TestArray<float> samples(c.samples.length, -1);
    TestArray<T> output(c.output.length, Filled<T>(-9));
    for (std::int32_t i = 0; i < c.samples.length; ++i)
        samples[i] = c.curve[static_cast<std::size_t>(i)];
    c.samples.ApplyTo(samples);
    c.output.ApplyTo(output);

    Record record{};
    kinema::AnimateJobRecord<T>* job;
    if constexpr (std::is_same_v<Record, kinema::AnimateFloat4WeightedJobRecord>)
    {
        job = &record.job;
        record.blendMode = kinema::Blend;
        record.weight = 0.75f;
        job->baseValue = Filled<T>(0.5f);
    }
    else
    {
        job = &record;
    }
    job->from = Filled<T>(1);
    job->to = Filled<T>(5);
    job->progress = c.progress;
    job->previousValue = Filled<T>(2);
    job->smoothing = 0.5f;
    job->curve.samples = samples.View();
    if (c.claimedLength)
    {
        job->curve.samples.length = *c.claimedLength;
        if (*c.claimedLength > 0) job->curve.samples.maxIndex = *c.claimedLength - 1;
    }
    job->output = output.View();

    Watched arrays;
    arrays.Add(samples);
    arrays.Add(output);
    const auto kernel = exports::Kernel<Tag>(module);
    return Run(arrays,
               [&]
               {
                   kernel(&record, nullptr, nullptr, nullptr, 0);
                   return 0;
               });
}

// Curves of 0, 1, 2 and 5 samples; progress 0, 64 (between samples 1 and 2 of five), 128 and
// 255 (exactly 1: i = j = n - 1).
std::vector<JobCase> JobCases()
{
    const std::vector<float> curves[] = {{}, {0.5f}, {0.25f, 0.75f}, {0, 0.1f, 0.4f, NaN, 1}};
    std::vector<JobCase> cases;
    for (const std::vector<float>& curve : curves)
        for (const std::uint8_t progress :
             {std::uint8_t{0}, std::uint8_t{64}, std::uint8_t{128}, std::uint8_t{255}})
        {
            const auto n = static_cast<std::int32_t>(curve.size());
            const JobCase base{"", curve, progress, {n}, {1}};
            const auto add = [&](const std::string& label, const std::function<void(JobCase&)>& change)
            {
                JobCase c = base;
                change(c);
                c.label = label + ", " + std::to_string(n) + " samples, progress " + std::to_string(progress);
                cases.push_back(c);
            };
            add("all pass", [](JobCase&) {});
            add("output empty", [](JobCase& c) { c.output.length = 0; });
            add("output narrowed away from 0", [](JobCase& c) { c.output = {3, 1, 2, 8}; });
            for (const std::uint32_t word : {9u, 10u, 11u, 12u})
            {
                add("samples word " + std::to_string(word),
                    [word](JobCase& c) { c.samples.versionWord = word; });
                add("output word " + std::to_string(word),
                    [word](JobCase& c) { c.output.versionWord = word; });
            }
            // Narrowed so that the first read, the second read, or neither fails.
            for (std::int32_t k = 0; k < n; ++k)
            {
                add("samples narrowed to [" + std::to_string(k) + ", " + std::to_string(k) + "]",
                    [k](JobCase& c) { c.samples.minIndex = k, c.samples.maxIndex = k; });
                add("samples narrowed to [" + std::to_string(k) + ", " + std::to_string(k) + "], word 11",
                    [k](JobCase& c)
                    {
                        c.samples.minIndex = k, c.samples.maxIndex = k;
                        c.samples.versionWord = 11;
                    });
            }
        }
    // 2^24 + 4 samples: n - 1 rounds up to n as a float, so position 1 indexes one past the last
    // sample, which the tests report; position 0 reads samples 0 and 1.
    for (const std::uint8_t progress : {std::uint8_t{0}, std::uint8_t{255}})
        cases.push_back({"2^24 + 4 samples, progress " + std::to_string(progress),
                         {0, 0.5f, 1, 1},
                         progress,
                         {4},
                         {1},
                         (1 << 24) + 4});
    // A length of INT32_MIN: nothing can be read, and deciding so must not form n - 1 in 32 bits.
    cases.push_back({"INT32_MIN samples", {0, 1}, 255, {2}, {1}, INT32_MIN});
    return cases;
}

template <exports::Export Tag, typename Record, typename T> void ExpectJobMatchesTheReference()
{
    for (const JobCase& c : JobCases())
    {
        const Outcome reference = RunJob<Tag, Record, T>(Reference(), c);
        EXPECT_TRUE(SameOutcome(reference, RunJob<Tag, Record, T>(Module(), c)))
            << exports::Traits<Tag>::name << ": " << c.label;
    }
}

TEST(ReferenceAccess, JobsMatchTheReference)
{
    ExpectJobMatchesTheReference<exports::AnimateFloatJob, kinema::AnimateJobRecord<float>, float>();
    ExpectJobMatchesTheReference<exports::AnimateFloat2Job, kinema::AnimateJobRecord<Float2>, Float2>();
    ExpectJobMatchesTheReference<exports::AnimateFloat3Job, kinema::AnimateJobRecord<Float3>, Float3>();
    ExpectJobMatchesTheReference<exports::AnimateFloat4Job, kinema::AnimateJobRecord<Float4>, Float4>();
    ExpectJobMatchesTheReference<exports::AnimateFloat4WeightedJob, kinema::AnimateFloat4WeightedJobRecord,
                                 Float4>();
}

// The instances record what the module asks: a known call shows the harness sees each check
// with its array, in order, and what had been written when it was asked.
TEST(ReferenceAccess, RecordsEachCheckWithTheArraysAsTheEngineSawThem)
{
    AppendCase c{"", 1, 2, 1e30f, false, true, {10}, {10}, {10}};
    c.points.versionWord = 11; // the points ask on reads and on writes
    for (const kinema::host::ModuleFile* module : {&Module(), &Reference()})
    {
        const Outcome outcome = RunAppend(*module, c);
        ASSERT_EQ(outcome.calls.size(), 4u);
        const char kinds[] = {'r', 'w', 'r', 'w'};
        for (std::size_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ(outcome.calls[k].kind, kinds[k]) << k;
            EXPECT_EQ(outcome.calls[k].array, 2) << k;
            EXPECT_EQ(outcome.calls[k].handle.staticSafetyId, 0x5AFE1Du) << k;
        }
        // Point 1 was written between the first write check and the second read check.
        EXPECT_EQ(outcome.calls[0].bytes, outcome.calls[1].bytes);
        EXPECT_NE(outcome.calls[1].bytes, outcome.calls[2].bytes);
        EXPECT_EQ(outcome.result, 3);
    }
}

} // namespace
