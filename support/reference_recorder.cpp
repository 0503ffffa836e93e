/*
 * Records one kernel call at a time on private module instances whose read and write checks log
 * into the current thread's RecordedCall. RecordCall points thread-local state at its own result
 * and options, and links a poisoned record in as the chain head. It then runs the call and sorts
 * how it ended. Afterwards it clears that state and puts the old head back; checks made outside
 * RecordCall log nothing.
 */
#include "support/reference_recorder.h"

#include "support/recording_engine.h"

#include <cstring>

namespace recording
{

namespace
{

// The call being recorded on this thread, and how.
thread_local RecordedCall* recorded = nullptr;
thread_local const RecordingOptions* recordedOptions = nullptr;

// The chain starts at an older record whose previous link is a poison value, so a record unlinked
// twice shows as a wrong head or link.
constexpr std::uintptr_t PoisonLink = 0xBAD0BAD0;
struct alignas(16) OlderRecord
{
    void* previous = reinterpret_cast<void*>(PoisonLink);
    unsigned char rest[168] = {};
};
thread_local OlderRecord olderRecord;

void RecordCheck(bool write, const void* safetyHandleCopy)
{
    // A check made on this thread outside RecordCall is neither logged nor refused.
    if (recorded == nullptr) return;
    CheckedAccess check{write, {}, {}};
    std::memcpy(&check.handle, safetyHandleCopy, sizeof check.handle);
    if (recordedOptions->snapshot) check.seen = recordedOptions->snapshot();
    recorded->checks.push_back(std::move(check));
    // The check is logged before it refuses: with refuseAtCheck 2, the third check makes the size
    // 3, 3 - 1 = 2, and it throws; -1 never matches.
    if (static_cast<int>(recorded->checks.size()) - 1 == recordedOptions->refuseAtCheck) throw CheckRefused{};
}

void RecordedReadCheck(const void* safetyHandleCopy)
{
    RecordCheck(false, safetyHandleCopy);
}
void RecordedWriteCheck(const void* safetyHandleCopy)
{
    RecordCheck(true, safetyHandleCopy);
}

const kinema::host::EngineFunctions& RecorderEngine()
{
    static const kinema::host::EngineFunctions engine{
        .abort = &RecordingAbortEntry,
        .checkWrite = &RecordedWriteCheck,
        .checkRead = &RecordedReadCheck,
        .vector3Slerp = RecordingEngine().vector3Slerp,
        .chainHead = &ChainHead,
    };
    return engine;
}

} // namespace

std::unique_ptr<kinema::host::ModuleFile> RecordedInstance(const std::string& path)
{
    auto module = kinema::host::LoadPrivateCopy(path);
    kinema::host::StartModule(*module, RecorderEngine());
    return module;
}

const kinema::host::ModuleFile& RecordedModule()
{
    static const auto module = RecordedInstance(kinema::host::DefaultModulePath());
    return *module;
}

const kinema::host::ModuleFile& RecordedReference()
{
    static const auto module = RecordedInstance(ReferenceModulePath());
    return *module;
}

RecordedCall RecordCall(const std::function<std::int64_t()>& call, const RecordingOptions& options)
{
    RecordedCall result;
    recorded = &result;
    recordedOptions = &options;
    void** const head = ChainHead();
    void* const headBefore = *head;
    // Re-poisoned on each call, so a link written during an earlier call cannot pass as untouched.
    olderRecord.previous = reinterpret_cast<void*>(PoisonLink);
    *head = &olderRecord;
    try
    {
        result.result = call();
        result.ending = Ending::Returned;
    }
    catch (const kinema::host::KernelAbort& abort)
    {
        result.ending = Ending::Aborted;
        result.abortType = abort.typeName;
        result.abortMessage = abort.message;
    }
    catch (const CheckRefused&)
    {
        result.ending = Ending::Refused;
    }
    // Cleared before returning, since both pointers name objects local to this call.
    recorded = nullptr;
    recordedOptions = nullptr;
    result.chainRestored =
        *head == &olderRecord && olderRecord.previous == reinterpret_cast<void*>(PoisonLink);
    *head = headBefore;
    return result;
}

} // namespace recording
