/*
 * Works out, from a call's inputs alone, what a kernel must do to its arrays. The builder
 * functions list each kernel's element accesses in order, and Walk replays a list against the
 * facts of each view. It stops at the first index outside its view's range, with the report from
 * OutOfRangeMessage, or at the check call chosen to throw. A list cut short at MaxAccesses is
 * marked incomplete.
 */
#include "fuzz/access_oracle.h"

#include <limits>

namespace fuzz
{

namespace
{

constexpr char RestrictedExplanation[] =
    "ReadWriteBuffers are restricted to only read & write the element at the job index. You can use double "
    "buffering strategies to avoid race conditions due to reading & writing in parallel to the same elements "
    "from a job.";

// Float to signed 32-bit integer, truncating; NaN and values outside the range give -2^31, as the
// processor's conversion does.
std::int32_t TruncateToInt32(float value)
{
    // The negated test also sends NaN to the minimum, since every comparison with NaN is false;
    // 2147483648.0f is exactly 2^31.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// n - 1 in 32-bit arithmetic: a length of -2^31 gives 2^31 - 1.
std::int32_t WrappedLastIndex(std::int32_t n)
{
    // Subtracting in unsigned arithmetic avoids signed overflow: -2^31 becomes 2^31, and 2^31 - 1
    // converts back unchanged.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) - 1u);
}

} // namespace

std::string OutOfRangeMessage(const ViewFacts& view, std::int32_t index)
{
    // A view is narrowed when its range is not the whole [0, length - 1]; length - 1 is taken in
    // 64 bits so that a length of -2^31 cannot overflow.
    const bool narrowed = view.minIndex != 0 || view.maxIndex != std::int64_t{view.length} - 1;
    // For length 2 and index 2, the index is not below the length, so the plain message "Index 2
    // is out of range of '2' Length." results.
    if (index < view.length && narrowed)
        return "Index " + std::to_string(index) + " is out of restricted parallel-for range [" +
               std::to_string(view.minIndex) + "..." + std::to_string(view.maxIndex) +
               "] in ReadWriteBuffer.\n" + RestrictedExplanation;
    return "Index " + std::to_string(index) + " is out of range of '" + std::to_string(view.length) +
           "' Length.";
}

Expected Walk(const AccessList& list, const std::vector<ViewFacts>& views, int throwAtCheck)
{
    Expected expected;
    expected.written.resize(views.size());
    for (const Access& access : list.accesses)
    {
        const ViewFacts& view = views[static_cast<std::size_t>(access.array)];
        // The bounds test comes before the access test, so an out-of-range access aborts without
        // calling its check.
        if (access.index < view.minIndex || access.index > view.maxIndex)
        {
            expected.outcome = Outcome::Aborted;
            expected.abortMessage = OutOfRangeMessage(view, access.index);
            return expected;
        }
        if (access.write ? view.writeMismatch : view.readMismatch)
        {
            // The throwing check is recorded too; a throwAtCheck of -1 never matches, since size -
            // 1 is at least 0.
            expected.checks.push_back({access.array, access.write});
            if (static_cast<int>(expected.checks.size()) - 1 == throwAtCheck)
            {
                expected.outcome = Outcome::Refused;
                return expected;
            }
        }
        // A write counts only after both of its tests have passed.
        if (access.write) expected.written[static_cast<std::size_t>(access.array)].push_back(access.index);
    }
    // An abort or refusal returns earlier and keeps complete true, because the call ended inside
    // the list.
    expected.complete = list.complete;
    return expected;
}

AccessList JobAccesses(std::int32_t samplesLength, std::uint8_t progress)
{
    AccessList list;
    if (samplesLength == 1)
    {
        list.Add(JobSamples, 0, false);
    }
    else
    {
        // The progress lies in [0, 1], so neither wrap mode applies: the position is
        // interpolated between samples i and j.
        const float p = static_cast<float>(progress) / 255.0f;
        const std::int32_t m = WrappedLastIndex(samplesLength);
        // Example: samplesLength 2 and progress 51 give p = 0.2, m = 1, s = 0.2, i = 0, and j
        // clamps to m = 1.
        const float s = p * static_cast<float>(m);
        const std::int32_t i = TruncateToInt32(s);
        // The sum is taken in 64 bits so that i + 1 cannot overflow when i is the maximum.
        const std::int32_t j = std::int64_t{i} + 1 < m ? i + 1 : m;
        list.Add(JobSamples, i, false);
        list.Add(JobSamples, j, false);
    }
    list.Add(JobOutput, 0, true);
    return list;
}

AccessList DirectedCurveAccesses(std::int32_t count)
{
    AccessList list;
    // Element 0 is written even when count is zero or negative.
    list.Add(0, 0, true);
    for (std::int64_t i = 1; i < count; ++i)
        if (!list.Add(0, i, true)) break;
    return list;
}

AccessList TrimmedCurveAccesses(std::int32_t count)
{
    AccessList list;
    for (std::int64_t i = 0; i < count; ++i)
        if (!list.Add(0, i, true)) break;
    return list;
}

AccessList TrimmedSegmentAccesses()
{
    AccessList list;
    for (int i = 0; i < 3; ++i)
        list.Add(0, i, true);
    return list;
}

bool PolylineStarts(const PolylineCall& call)
{
    return call.count > 0 && call.first < call.pointsLength;
}

std::int64_t PolylineNaturalPoints(const PolylineCall& call)
{
    if (!PolylineStarts(call)) return 0;
    // The difference is taken in 64 bits so that pointsLength - first cannot overflow.
    const std::int64_t room = std::int64_t{call.pointsLength} - call.first;
    return room < call.count ? room : call.count;
}

AccessList PolylineAccesses(const PolylineCall& call, std::int64_t points)
{
    AccessList list;
    for (std::int64_t i = 0; i < points; ++i)
    {
        const std::int64_t j = call.first + i;
        if (!list.Add(PolylineSource, i, false)) break;
        if (call.blend && !list.Add(PolylineBlendSource, i, false)) break;
        if (call.limitLength && j > 0 && !list.Add(PolylinePoints, j - 1, false)) break;
        if (!list.Add(PolylinePoints, j, true)) break;
    }
    return list;
}

} // namespace fuzz
