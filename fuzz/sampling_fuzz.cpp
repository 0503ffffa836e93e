// The five kernels that lay path points into an array of Float3: SampleDirectedCurve and its
// whole-array form, the two trimmed curves and the trimmed segment. Counts, trims, lengths and
// coordinates from any bits; the points view with any length, range and version word; sometimes a
// check that throws. A trimmed kernel that refuses its path (returns false) touches nothing; one
// that accepts it writes 0..count-1 (the segment 0, 1, 2); the untrimmed ones write element 0 and
// then 1..count-1.

#include "fuzz/call_harness.h"
#include "support/kernel_registry.h"

#include <sstream>

namespace
{

using namespace fuzz;

enum class Kernel
{
    DirectedCurve,
    DirectedCurveWholeArray,
    DirectedCurveTrimmed,
    QuadraticCurveTrimmed,
    TrimmedSegment
};

template <kinema::exports::Export Tag> constexpr const char* NameOf = kinema::exports::Traits<Tag>::name;
const char* const Names[] = {
    NameOf<kinema::exports::SampleDirectedCurve>, NameOf<kinema::exports::SampleDirectedCurveWholeArray>,
    NameOf<kinema::exports::SampleDirectedCurveTrimmed>, NameOf<kinema::exports::SampleQuadraticCurveTrimmed>,
    NameOf<kinema::exports::SampleTrimmedSegment>};

KinemaFloat3 DecodeFloat3(FuzzInput& input)
{
    const float x = input.Float();
    const float y = input.Float();
    const float z = input.Float();
    return {x, y, z};
}

void FuzzSampling(FuzzInput& input)
{
    const auto kernel = static_cast<Kernel>(input.Byte() % 5);
    const std::int32_t count = input.Int32();
    const float bend = input.Float();
    const KinemaFloat3 start = DecodeFloat3(input);
    const KinemaFloat3 middle = DecodeFloat3(input); // direction, or the control point
    const KinemaFloat3 end = DecodeFloat3(input);
    const float minLength = input.Float();
    const float startTrim = input.Float();
    const float endTrim = input.Float();

    CallCase call;
    call.AddArray(input, "points", 3, true, kernel == Kernel::DirectedCurveWholeArray);
    call.DecodeThrowingCheck(input);
    const std::uint64_t seed = input.Seed();
    // With a positive trim the trimmed curves first sum count / 2 chords, whatever the view: a
    // count near 2^31 costs seconds a call. Such counts are fuzzed without trims.
    const bool positiveTrim = startTrim > 0.0f || endTrim > 0.0f;
    if ((kernel == Kernel::DirectedCurveTrimmed || kernel == Kernel::QuadraticCurveTrimmed) && positiveTrim &&
        count > (1 << 16))
        return;

    const bool trimmed = kernel == Kernel::DirectedCurveTrimmed || kernel == Kernel::QuadraticCurveTrimmed ||
                         kernel == Kernel::TrimmedSegment;
    const AccessList accepted = kernel == Kernel::TrimmedSegment ? TrimmedSegmentAccesses()
                                : trimmed                        ? TrimmedCurveAccesses(count)
                                                                 : DirectedCurveAccesses(count);
    const float floats[] = {bend,  start.x, start.y, start.z,   middle.x,  middle.y, middle.z,
                            end.x, end.y,   end.z,   minLength, startTrim, endTrim};
    std::vector<std::uint32_t> inputWords(std::size(floats));
    std::memcpy(inputWords.data(), floats, sizeof floats);
    if (!call.Lay(accepted, seed, inputWords)) return;

    const auto describe = [&]
    {
        std::ostringstream text;
        text << Names[static_cast<int>(kernel)] << ": count " << count << ", bend " << FloatBits(bend)
             << "\n start " << FloatBits(start.x) << " " << FloatBits(start.y) << " " << FloatBits(start.z)
             << "\n middle " << FloatBits(middle.x) << " " << FloatBits(middle.y) << " "
             << FloatBits(middle.z) << "\n end " << FloatBits(end.x) << " " << FloatBits(end.y) << " "
             << FloatBits(end.z) << "\n minLength " << FloatBits(minLength) << ", startTrim "
             << FloatBits(startTrim) << ", endTrim " << FloatBits(endTrim) << "\n points "
             << ViewText(call.Array(0).view, call.Array(0).versionWord) << ", throwing check "
             << call.ThrowAtCheck();
        return text.str();
    };

    const auto invoke = [&](const kinema::host::KernelTable& k, const KinemaArrayView* views) -> std::int64_t
    {
        const KinemaFloat3 s = start, m = middle, e = end;
        switch (kernel)
        {
        case Kernel::DirectedCurve:
            k.SampleDirectedCurve(count, bend, &s, &m, &e, &views[0]);
            return 0;
        case Kernel::DirectedCurveWholeArray:
            k.SampleDirectedCurveWholeArray(count, bend, &s, &m, &e, &views[0]);
            return 0;
        case Kernel::DirectedCurveTrimmed:
            return k.SampleDirectedCurveTrimmed(count, bend, &s, &m, &e, &views[0], minLength, startTrim,
                                                endTrim);
        case Kernel::QuadraticCurveTrimmed:
            return k.SampleQuadraticCurveTrimmed(count, &s, &m, &e, &views[0], minLength, startTrim, endTrim);
        case Kernel::TrimmedSegment:
            return k.SampleTrimmedSegment(&s, &e, startTrim, endTrim, &views[0]);
        }
        return 0;
    };

    const auto expectedFor = [&](const Observed& observed, const LoadedModule& module)
    {
        if (trimmed && observed.outcome == Outcome::Returned && observed.result != 0 && observed.result != 1)
        {
            std::fprintf(stderr, "%s: a truth result of %lld\n%s\n", module.label,
                         static_cast<long long>(observed.result), describe().c_str());
            std::abort();
        }
        // A refusal comes before any access; an abort or a refusing check can only follow acceptance.
        const bool refusedPath = trimmed && observed.outcome == Outcome::Returned && observed.result == 0;
        return Walk(refusedPath ? AccessList{} : accepted, call.Facts(), call.ThrowAtCheck());
    };
    RunOnBothBuilds(call, invoke, expectedFor, describe);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    for (int calls = 0; calls < 32 && input.Remaining() > 0; ++calls)
        FuzzSampling(input);
    return 0;
}
