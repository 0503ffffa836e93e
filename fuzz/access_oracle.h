// What a kernel call must do to its engine arrays, worked out from its inputs alone: the element
// accesses it makes, in order, and what the two tests of each access decide.
//
// Every element access is a bounds test, then an access test, then the load or store. So the
// call leaves through the abort at the first access whose index lies outside its view's range,
// with the out-of-range report for that view and index; the engine's check is called for each
// access before it whose access test mismatches; and if a check throws, the call ends there.
// Exactly the writes before the end have happened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz
{

// At most this many accesses are worked out per call: a call that would go on longer (a huge
// count over a huge range) is not run.
constexpr std::size_t MaxAccesses = 4096;

struct Access
{
    int array; // which of the call's arrays
    std::int32_t index;
    bool write;
};

// A call's accesses in order. complete is false when the list stops at MaxAccesses.
struct AccessList
{
    std::vector<Access> accesses;
    bool complete = true;

    bool Add(int array, std::int64_t index, bool write)
    {
        if (accesses.size() == MaxAccesses)
        {
            complete = false;
            return false;
        }
        accesses.push_back({array, static_cast<std::int32_t>(index), write});
        return true;
    }
};

// A view as its tests see it. The range is 64-bit so that length - 1 of a whole-range view is the
// true value even for a length of -2^31.
struct ViewFacts
{
    std::int32_t length = 0;
    std::int64_t minIndex = 0;
    std::int64_t maxIndex = -1;
    bool readMismatch = false;  // the read test calls the read check
    bool writeMismatch = false; // the write test calls the write check
};

enum class Outcome
{
    Returned,
    Aborted, // through the engine's abort, with a report
    Refused  // the engine's check threw
};

struct CheckCall
{
    int array;
    bool write;
    bool operator==(const CheckCall&) const = default;
};

struct Expected
{
    Outcome outcome = Outcome::Returned;
    std::string abortMessage; // type System.IndexOutOfRangeException
    std::vector<CheckCall> checks;
    std::vector<std::vector<std::int32_t>> written; // per array, the indices written in order
    bool complete = true; // false: the list ran out before the call ended; nothing is predicted
};

// The report for index outside view's range, as the module composes it: the plain message for
// an index at or past the length, a negative index in a whole-range view, or any index of an
// empty array; otherwise the restricted-range line followed by its explanation.
std::string OutOfRangeMessage(const ViewFacts& view, std::int32_t index);

// Walks the accesses through the tests. throwAtCheck is the number of the check call (from 0)
// that throws, or -1.
Expected Walk(const AccessList& list, const std::vector<ViewFacts>& views, int throwAtCheck);

// ---- The kernels' access sequences ------------------------------------------------------------

// A value-animation job: the curve's sample reads, then the write of output element 0.
// samplesLength is the samples view's length, progress the record's byte.
enum JobArrays
{
    JobSamples,
    JobOutput
};
AccessList JobAccesses(std::int32_t samplesLength, std::uint8_t progress);

// The sampling kernels write points only (array 0).
// SampleDirectedCurve and its whole-array form: element 0 whatever count is, then 1..count-1.
AccessList DirectedCurveAccesses(std::int32_t count);
// The trimmed curves once the path is accepted: 0..count-1; nothing for count <= 0.
AccessList TrimmedCurveAccesses(std::int32_t count);
// The trimmed segment once accepted: 0, 1, 2.
AccessList TrimmedSegmentAccesses();

// AppendPolyline: per point i, the read of source[i], of blendSource[i] when blending, of
// points[j - 1] when limiting the length and j = first + i > 0, then the write of points[j]; the
// call ends after the point that fills count or points, or after point stopAfter - 1 when the
// cap was reached there (stopAfter < 0: not reached).
enum PolylineArrays
{
    PolylineSource,
    PolylineBlendSource,
    PolylinePoints
};
struct PolylineCall
{
    std::int32_t first, count;
    bool blend, limitLength;
    std::int32_t pointsLength;
};
// Whether the call touches anything: count > 0 and first < the length of points.
bool PolylineStarts(const PolylineCall& call);
// The number of points the call writes when nothing stops it early.
std::int64_t PolylineNaturalPoints(const PolylineCall& call);
AccessList PolylineAccesses(const PolylineCall& call, std::int64_t points);

} // namespace fuzz
