#include "core/engine_array.h"

#include "core/failure_report.h"
#include "module/host_entries.h"

namespace burst
{

namespace
{

// The engine updates the version word concurrently; a relaxed atomic load is the plain
// 32-bit load the test needs, without a data race in the language's sense.
std::uint32_t LoadVersionWord(const SafetyHandle& safety)
{
    return __atomic_load_n(safety.versionNode, __ATOMIC_RELAXED);
}

void AccessCheck(const ArrayView* view, std::uint32_t mask, SafetyCheckFunction engineCheck)
{
    if (view->safety.version == (LoadVersionWord(view->safety) & mask)) return;
    SafetyHandle copy = view->safety;
    engineCheck(&copy);
}

} // namespace

void BoundsCheck(const ArrayView* view, std::int32_t index)
{
    if (index < view->minIndex || index > view->maxIndex) ReportIndexOutOfRange(view, index);
}

void ReadCheck(const ArrayView* view)
{
    AccessCheck(view, ReadVersionMask, hostEntries.checkReadEntry);
}

void WriteCheck(const ArrayView* view)
{
    AccessCheck(view, WriteVersionMask, hostEntries.checkWriteEntry);
}

ArrayView WholeRangeView(const ArrayView* view)
{
    ArrayView whole{};
    whole.buffer = view->buffer;
    whole.length = view->length;
    whole.minIndex = 0;
    whole.maxIndex = LastIndex(view->length);
    whole.safety = view->safety;
    whole.hostTag = view->hostTag;
    return whole;
}

} // namespace burst
