#include "core/engine_array.h"

#include "core/failure_report.h"
#include "core/host_entries.h"

namespace burst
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
    whole.maxIndex = LastIndex(view->length);
    whole.safety = view->safety;
    whole.hostTag = view->hostTag;
    return whole;
}

} // namespace burst
