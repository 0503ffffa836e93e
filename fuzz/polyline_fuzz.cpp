// AppendPolyline: first, count, the cap and the weight from any bits, both truth bytes whole (only
// bit 0 counts), and three views with any length, range and version word; sometimes a check that
// throws. Per point i it reads source[i], blendSource[i] when blending and points[j - 1] when
// limiting the length (j = first + i > 0), then writes points[j]. Where the cap stops it is
// arithmetic, which the reference build checks: the oracle takes the returned index and requires
// that an early stop came from a length-limited point.

#include "fuzz/call_harness.h"
#include "support/kernel_registry.h"

#include <sstream>

namespace
{

using namespace fuzz;

void FuzzPolyline(FuzzInput& input)
{
    const std::int32_t first = input.Int32();
    const std::int32_t count = input.Int32();
    const float maxLength = input.Float();
    const std::uint8_t blendByte = input.Byte();
    const std::uint8_t limitByte = input.Byte();
    const float weight = input.Float();

    CallCase call;
    call.AddArray(input, "source", 3, false);
    call.AddArray(input, "blendSource", 3, false);
    call.AddArray(input, "points", 3, true);
    call.DecodeThrowingCheck(input);
    const std::uint64_t seed = input.Seed();

    const PolylineCall polyline{first, count, (blendByte & 1) != 0, (limitByte & 1) != 0,
                                call.Array(PolylinePoints).view.length};
    const std::int64_t naturalPoints = PolylineNaturalPoints(polyline);
    const AccessList longest = PolylineAccesses(polyline, naturalPoints);
    const float floats[] = {maxLength, weight};
    std::vector<std::uint32_t> inputWords(2);
    std::memcpy(inputWords.data(), floats, sizeof floats);
    // Points below first were written before this call: any bits, read as the previous point.
    if (!call.Lay(longest, seed, inputWords, {0, 0, first})) return;

    const auto describe = [&]
    {
        std::ostringstream text;
        text << kinema::exports::Traits<kinema::exports::AppendPolyline>::name << ": first " << first
             << ", count " << count << ", maxLength " << FloatBits(maxLength) << ", blend byte "
             << int{blendByte} << ", limitLength byte " << int{limitByte} << ", weight " << FloatBits(weight)
             << "\n source " << ViewText(call.Array(0).view, call.Array(0).versionWord) << "\n blendSource "
             << ViewText(call.Array(1).view, call.Array(1).versionWord) << "\n points "
             << ViewText(call.Array(2).view, call.Array(2).versionWord) << "\n throwing check "
             << call.ThrowAtCheck();
        return text.str();
    };

    const auto invoke = [&](const kinema::host::KernelTable& k, const KinemaArrayView* views) -> std::int64_t
    {
        return k.AppendPolyline(first, count, maxLength, blendByte, limitByte, weight, &views[0], &views[1],
                                &views[2]);
    };

    const auto expectedFor = [&](const Observed& observed, const LoadedModule& module)
    {
        std::int64_t points = naturalPoints;
        if (observed.outcome == Outcome::Returned)
        {
            points = observed.result - first;
            // Not started: first comes back. Started: at least one point; fewer than the natural
            // number only where the cap cut a length-limited point (j > 0) and ended the call.
            const bool startedRight =
                PolylineStarts(polyline) ? points >= 1 && points <= naturalPoints : points == 0;
            const bool stopRight =
                points == naturalPoints || (polyline.limitLength && std::int64_t{first} + points - 1 > 0);
            if (!startedRight || !stopRight)
            {
                std::fprintf(stderr, "%s: %s returned %lld after %lld of %lld points\n%s\n", module.label,
                             kinema::exports::Traits<kinema::exports::AppendPolyline>::name,
                             static_cast<long long>(observed.result), static_cast<long long>(points),
                             static_cast<long long>(naturalPoints), describe().c_str());
                std::abort();
            }
        }
        return Walk(PolylineAccesses(polyline, points), call.Facts(), call.ThrowAtCheck());
    };
    RunOnBothBuilds(call, invoke, expectedFor, describe);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    for (int calls = 0; calls < 32 && input.Remaining() > 0; ++calls)
        FuzzPolyline(input);
    return 0;
}
