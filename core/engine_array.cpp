#include "core/engine_array.h"

#include "core/failure_report.h"
#include "core/host_entries.h"

namespace kinema
{

namespace
{

// Hands the engine a copy of the handle, in this frame: the engine may not keep or change the
// view's own.
void CallEngineCheck(const SafetyHandle& safety, SafetyCheckFunction engineCheck)
{
    SafetyHandle copy = safety;
    engineCheck(&copy);
}

} // namespace

void CallEngineReadCheck(const SafetyHandle& safety)
{
    CallEngineCheck(safety, hostEntries.checkReadEntry);
}

void CallEngineWriteCheck(const SafetyHandle& safety)
{
    CallEngineCheck(safety, hostEntries.checkWriteEntry);
}

ArrayView WholeRangeView(const ArrayView* view)
{
    ArrayView whole{};
    whole.buffer = view->buffer;
    whole.length = view->length;
    whole.minIndex = 0;
    // length - 1, except that a length of INT32_MIN (never valid) would wrap to INT32_MAX and
    // open every index from 0 up: like any other negative length it admits none.
    whole.maxIndex = view->length == INT32_MIN ? -1 : LastIndex(view->length);
    whole.safety = view->safety;
    whole.hostTag = view->hostTag;
    return whole;
}

} // namespace kinema
