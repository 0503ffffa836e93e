// The sampling kernels and the chord-sum length compute four points side by side and decide
// the element tests of a whole range at once; the reference build of the module computes each
// point on its own and tests each element. Both are called here through their exports with
// identical inputs, and everything observable must agree: the result, every bit of the array
// and of the guards around it, the abort report and the engine's checks.

#include "tests/paths_test_support.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <vector>

namespace
{

using namespace pathtest;
using test::Bits;
using test::FromBits;
using Points = test::TestArray<Float3>;

// NaNs with distinct signs and payloads, one signalling, so that every NaN that comes out can
// be traced to the operand it came from.
const float NaNA = FromBits(0xFFC00123); // quiet, negative
const float NaNB = FromBits(0x7F800042); // signalling: comes out quieted, as 0x7FC00042
const float NaNC = FromBits(0x7FC0BEEF);

// The inputs of one path, for every sampling kernel: `middle` is the directed kernels'
// direction and the quadratic kernel's control.
struct PathInputs
{
    const char* label;
    Float3 start, middle, end;
    float bend, minLength, startTrim, endTrim;
};

const PathInputs Paths[] = {
    {"bent", {0.3f, -1.7f, 2}, {0.2f, 1, -0.4f}, {40.5f, 3.25f, -7}, 0.45f, 0.5f, 0.75f, 1.5f},
    {"untrimmed", {0.3f, -1.7f, 2}, {0.2f, 1, -0.4f}, {40.5f, 3.25f, -7}, 0.45f, 0, 0, 0},
    {"NaNs in every control", {NaNA, 1, NaNC}, {2, NaNB, 1}, {NaNC, -4, 7}, 0.45f, 0, 1, 1},
    {"NaNs untrimmed", {1, NaNA, 3}, {NaNB, 2, NaNC}, {-4, NaNC, 7}, -0.5f, 0, 0, 0},
    {"NaN trims and bend", {1, 2, 3}, {0, 1, 0}, {9, -4, 7}, NaNA, NaNB, NaNC, 0.5f},
    {"infinite and huge", {3e38f, -3e38f, 1}, {Inf, 1, -3e38f}, {-3e38f, 3e38f, -Inf}, 3e38f, 0, 1e30f, 0},
    {"large trims", {0, 0, 0}, {0, 1, 0}, {5, 0, 0}, 0.25f, 0, 2, 2.5f},
};

// What a call left behind: everything the engine or the caller can see.
struct Outcome
{
    std::uint32_t result = 0xDEADu; // the truth result, the length's bits, or untouched
    bool aborted = false;
    std::string abortType, abortMessage;
    int readChecks = 0, writeChecks = 0;
    std::vector<kinema::SafetyHandle> checkedHandles;
    std::vector<std::uint32_t> bits; // the array with its guards, every float
};

std::string Describe(const Outcome& o)
{
    std::ostringstream text;
    text << "result " << std::hex << o.result << std::dec << ", " << o.writeChecks << " write and "
         << o.readChecks << " read checks";
    if (o.aborted) text << ", aborted with " << o.abortType << ": \"" << o.abortMessage << "\"";
    text << "\n  array:";
    for (const std::uint32_t word : o.bits)
        text << ' ' << std::hex << word;
    return text.str();
}

::testing::AssertionResult SameOutcome(const Outcome& fast, const Outcome& reference)
{
    bool same = fast.result == reference.result && fast.aborted == reference.aborted &&
                fast.abortType == reference.abortType && fast.abortMessage == reference.abortMessage &&
                fast.readChecks == reference.readChecks && fast.writeChecks == reference.writeChecks &&
                fast.bits == reference.bits && fast.checkedHandles.size() == reference.checkedHandles.size();
    for (std::size_t i = 0; same && i < fast.checkedHandles.size(); ++i)
        same = std::memcmp(&fast.checkedHandles[i], &reference.checkedHandles[i],
                           sizeof(kinema::SafetyHandle)) == 0;
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\nmodule:    " << Describe(fast) << "\nreference: " << Describe(reference);
}

// The array a call writes into: its length, the range the caller may touch and the engine's
// version word against the handle's 8.
struct Shape
{
    std::int32_t length, minIndex, maxIndex;
    std::uint32_t versionWord;
};

std::string Describe(const Shape& s)
{
    return "length " + std::to_string(s.length) + ", range [" + std::to_string(s.minIndex) + ", " +
           std::to_string(s.maxIndex) + "], word " + std::to_string(s.versionWord);
}

// Every place a write can fail for `count` points: each index from before the first to past
// the last, by a narrowed range and by a short array, at the start of a block of four, one lane
// into it and in the remainder after the last full block, since every index is one of them.
// Each with the version word that lets writes through (8), the one that sends them to the
// engine's check (10) and one that differs only in the read bit (9).
std::vector<Shape> ShapesFor(std::int32_t count)
{
    std::vector<std::int32_t> lastIndices;
    for (std::int32_t last = -1; last <= count; ++last)
        if (last <= 9 || last >= count - 6) lastIndices.push_back(last);
    std::vector<Shape> shapes;
    const std::int32_t roomy = std::max(count, 0) + 3;
    for (const std::uint32_t word : {8u, 10u, 9u})
    {
        for (const std::int32_t last : lastIndices)
        {
            shapes.push_back({roomy, 0, last, word});    // narrowed: the restricted report
            shapes.push_back({last + 1, 0, last, word}); // short: the plain report past the end
        }
        shapes.push_back({roomy, 1, roomy - 1, word}); // the first element refused
        shapes.push_back({roomy, 2, std::min(5, roomy - 1), word});
        shapes.push_back({roomy, 0, INT32_MIN, word}); // ranges no engine hands over
        shapes.push_back({roomy, INT32_MIN, INT32_MAX, word});
    }
    return shapes;
}

// Calls a kernel of `module` on a fresh array of `shape` and records the outcome. The array
// holds Untouched everywhere, guards included; `call` may point the inputs into it.
using Call = std::function<std::uint32_t(const kinema::host::ModuleFile&, Points&, const ArrayView*)>;

Outcome Run(const kinema::host::ModuleFile& module, const Shape& shape, const Call& call)
{
    Points points(shape.length, Untouched);
    points.Narrow(shape.minIndex, shape.maxIndex);
    points.SetVersionWord(shape.versionWord);
    const ArrayView view = points.View();
    Outcome outcome;
    recording::ResetLog();
    try
    {
        outcome.result = call(module, points, &view);
    }
    catch (const kinema::host::KernelAbort& abort)
    {
        outcome.aborted = true;
        outcome.abortType = abort.typeName;
        outcome.abortMessage = abort.message;
    }
    outcome.readChecks = recording::Log().readChecks;
    outcome.writeChecks = recording::Log().writeChecks;
    outcome.checkedHandles = recording::Log().checkedHandles;
    for (std::int32_t i = -Points::Guard; i < shape.length + Points::Guard; ++i)
        for (const float component : {points[i].x, points[i].y, points[i].z})
            outcome.bits.push_back(Bits(component));
    return outcome;
}

// One kernel export called with one set of inputs and a count, on either module.
struct SamplingCall
{
    std::string label;
    std::int32_t count;
    Call call;
};

// Both directed curves: the export that writes within the view's range and the whole-array one.
template <exports::Export Tag>
SamplingCall DirectedCurveCall(const PathInputs& in, std::int32_t count, const std::string& inputs)
{
    return {std::string(exports::Traits<Tag>::name) + ", " + inputs, count,
            [=](const kinema::host::ModuleFile& m, Points&, const ArrayView* v)
            {
                exports::Kernel<Tag>(m)(count, in.bend, &in.start, &in.middle, &in.end, v);
                return 0xDEADu;
            }};
}

std::vector<SamplingCall> SamplingCalls(const PathInputs& in, std::int32_t count)
{
    const std::string inputs = std::string(in.label) + ", count " + std::to_string(count);
    return {{exports::Traits<exports::SampleDirectedCurveTrimmed>::name + (", " + inputs), count,
             [=](const kinema::host::ModuleFile& m, Points&, const ArrayView* v)
             {
                 return exports::Kernel<exports::SampleDirectedCurveTrimmed>(m)(
                     count, in.bend, &in.start, &in.middle, &in.end, v, in.minLength, in.startTrim,
                     in.endTrim);
             }},
            {exports::Traits<exports::SampleQuadraticCurveTrimmed>::name + (", " + inputs), count,
             [=](const kinema::host::ModuleFile& m, Points&, const ArrayView* v)
             {
                 return exports::Kernel<exports::SampleQuadraticCurveTrimmed>(m)(
                     count, &in.start, &in.middle, &in.end, v, in.minLength, in.startTrim, in.endTrim);
             }},
            DirectedCurveCall<exports::SampleDirectedCurve>(in, count, inputs),
            DirectedCurveCall<exports::SampleDirectedCurveWholeArray>(in, count, inputs)};
}

// Compares the module with its reference on every shape of at least minimumLength elements;
// stops after a few differences.
void ExpectSameAsReference(const std::vector<SamplingCall>& calls, std::int32_t minimumLength = 0)
{
    int differences = 0;
    for (const SamplingCall& c : calls)
        for (const Shape& shape : ShapesFor(c.count))
        {
            if (shape.length < minimumLength) continue;
            const Outcome fast = Run(recording::SharedModule(), shape, c.call);
            const Outcome reference = Run(recording::ReferenceModule(), shape, c.call);
            const ::testing::AssertionResult same = SameOutcome(fast, reference);
            if (same) continue;
            ADD_FAILURE() << c.label << ", " << Describe(shape) << same.message();
            if (++differences == 5) return;
        }
}

class PathLanes : public test::ModuleTest
{
};

// Counts around the blocks of four: the untrimmed kernels write element 0 alone and then
// blocks from index 1, the trimmed ones blocks from index 0, and the length estimate of the
// trimmed ones measures count / 2 chords (at least 4).
TEST_F(PathLanes, SamplingKernelsMatchTheReferenceAtEveryFailurePosition)
{
    for (const PathInputs& in : Paths)
    {
        std::vector<SamplingCall> calls;
        for (const std::int32_t count : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 17, 19, 40, 67, -1, INT32_MIN})
            for (SamplingCall& call : SamplingCalls(in, count))
                calls.push_back(std::move(call));
        ExpectSameAsReference(calls);
    }
}

// The inputs are read from engine memory that the kernel also writes: the untrimmed kernels
// read start, direction and end only after element 0 is stored, all kernels read them before
// any other element is, and no block of four may read them late or store early.
TEST_F(PathLanes, InputsInsideTheArrayAreReadWhenTheSimplePathReadsThem)
{
    std::vector<SamplingCall> calls;
    for (const std::int32_t count : {1, 5, 9, 12})
    {
        const auto seeded = [](Points& points)
        {
            points[0] = {1.5f, -2, 0.25f};
            points[1] = {0, 1, 0};
            points[4] = {30, 4, -2};
        };
        // start is element 1, direction element 0 (overwritten by start first), end element 4.
        const auto directed = [&]<exports::Export Tag>()
        {
            calls.push_back({std::string(exports::Traits<Tag>::name) + ", count " + std::to_string(count),
                             count,
                             [=](const kinema::host::ModuleFile& m, Points& p, const ArrayView* v)
                             {
                                 seeded(p);
                                 exports::Kernel<Tag>(m)(count, 0.5f, &p[1], &p[0], &p[4], v);
                                 return 0xDEADu;
                             }});
        };
        directed.template operator()<exports::SampleDirectedCurve>();
        directed.template operator()<exports::SampleDirectedCurveWholeArray>();
        calls.push_back({exports::Traits<exports::SampleQuadraticCurveTrimmed>::name +
                             (", count " + std::to_string(count)),
                         count,
                         [=](const kinema::host::ModuleFile& m, Points& p, const ArrayView* v)
                         {
                             seeded(p);
                             return exports::Kernel<exports::SampleQuadraticCurveTrimmed>(m)(
                                 count, &p[4], &p[1], &p[0], v, 0, 0.5f, 0.5f);
                         }});
    }
    ExpectSameAsReference(calls, 5);
}

TEST_F(PathLanes, ChordSumMatchesTheReference)
{
    std::vector<std::int32_t> counts = {-3, 0, 1000, 4096, 4099, 65537};
    for (std::int32_t count = 1; count <= 41; ++count)
        counts.push_back(count);
    for (const PathInputs& in : Paths)
    {
        // The path's points, and a sharper cubic whose chords differ more.
        const Float3 controls[2][4] = {{in.start, in.middle, in.end, in.start},
                                       {in.start, {in.end.x, in.middle.y, in.start.z}, in.middle, in.end}};
        const auto length = exports::Kernel<exports::CubicBezierLength>(recording::SharedModule());
        const auto referenceLength =
            exports::Kernel<exports::CubicBezierLength>(recording::ReferenceModule());
        for (const auto& p : controls)
            for (const std::int32_t count : counts)
            {
                const float fast = length(&p[0], &p[1], &p[2], &p[3], count);
                const float reference = referenceLength(&p[0], &p[1], &p[2], &p[3], count);
                EXPECT_EQ(Bits(fast), Bits(reference)) << in.label << ", count " << count;
            }
    }
}

// Worked by hand: with start (A, B, 0), A = 0xFFC00123 and B a signalling NaN, and finite
// other controls, every point of the curve has x = A and y = B quieted (0x7FC00042), since a
// NaN first operand of a sum or product passes on. Each chord is then
// sqrt((A A + B B) + z z) = A, and the length is A; a flipped first sum would give B.
// The trimmed kernels divide their trims by that length, so every parameter and every weight
// is A, and each component of each point begins with w0 P0 = A times P0: a flipped product
// would carry B into y. So all points are (A, A, A), in the blocks of four as in the rest.
// AArch64 hands on a signalling operand (quieted) before a quiet one wherever it stands, so there
// A times B is B quieted, and y is 0x7FC00042 in every point: the same in every lane as in the
// scalar code, and still NaN where x86 has NaN.
TEST_F(PathLanes, NaNsKeepTheWrittenOperandFirstInEveryLane)
{
#if defined(__aarch64__)
    constexpr std::uint32_t pointY = 0x7FC00042;
#else
    constexpr std::uint32_t pointY = 0xFFC00123;
#endif
    const Float3 start{NaNA, NaNB, 0}, control{1, 1, 1}, end{2, 2, 2}, up{0, 1, 0};
    for (const std::int32_t count : {3, 4, 8, 9})
    {
        const Float3 p1{1, 1, 1}, p2{1.5f, 1.5f, 1.5f};
        const float length = recording::Kernel<exports::CubicBezierLength>()(&start, &p1, &p2, &end, count);
        EXPECT_EQ(Bits(length), 0xFFC00123u) << "count " << count;
    }
    std::vector<std::pair<std::string, std::function<TruthResult(std::int32_t, const ArrayView*)>>> kernels;
    for (const auto kernel : test::Kernels<exports::SampleQuadraticCurveTrimmed>())
        kernels.emplace_back("quadratic", [&, kernel](std::int32_t count, const ArrayView* v)
                             { return kernel(count, &start, &control, &end, v, 0, 1, 1); });
    // Bend 0 takes the midpoint control start + (end - start) 0.5, (A, B, 1).
    for (const auto kernel : test::Kernels<exports::SampleDirectedCurveTrimmed>())
        kernels.emplace_back("directed", [&, kernel](std::int32_t count, const ArrayView* v)
                             { return kernel(count, 0.0f, &start, &up, &end, v, 0, 1, 1); });
    for (const auto& [name, kernel] : kernels)
        for (const std::int32_t count : {4, 9})
        {
            Points points(count, Untouched);
            const ArrayView view = points.View();
            EXPECT_EQ(kernel(count, &view), 1u) << name;
            for (std::int32_t i = 0; i < count; ++i)
                EXPECT_TRUE(test::SameBits3(Bits3(0xFFC00123, pointY, 0xFFC00123), points[i]))
                    << name << ", count " << count << ", element " << i;
        }
}

} // namespace
