// The entry wrappers' unwinding hook.
//
// The engine's read and write checks and its vector slerp may raise an exception (the module
// leaves that to the engine). It unwinds through the kernel's frames and its entry wrapper,
// skipping the wrapper's unlink, and would leave the thread's chain head naming a record in a
// frame that no longer exists. So the wrappers' unwind information names the hook below, which
// the unwinder calls for every wrapper frame it passes: it unlinks the frame's record when the
// chain head still names it. A failure report leaves through AbortHook, which has unlinked the
// record already before the engine's abort raises its exception; the head then names an older
// record, and nothing happens twice.
//
// The hook costs nothing unless an exception passes: the normal path never calls it.

#include "module/entry_wrapper.h"
#include "core/host_entries.h"

namespace
{

// Given the wrapper's stack pointer at the call the exception passes (the same at all of its
// calls: it pushes nothing after its prologue).
void UnlinkIfStillLinked(std::uintptr_t wrapperStackPointer)
{
    const auto* record =
        reinterpret_cast<const kinema::ContextRecord*>(wrapperStackPointer + kinema::RecordAboveStackPointer);
    void** const slot = hostEntries.chainAccessor();
    if (*slot == record) *slot = record->previous;
}

} // namespace

#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The language-specific handler of every wrapper's unwind information, for unwinding only
// (it is registered with @unwind). The establisher frame is the wrapper's stack pointer after
// its prologue.
extern "C" EXCEPTION_DISPOSITION
EntryWrapperUnwindHandler(EXCEPTION_RECORD* exception, void* establisherFrame, CONTEXT*, DISPATCHER_CONTEXT*)
{
    if (IS_UNWINDING(exception->ExceptionFlags))
        UnlinkIfStillLinked(reinterpret_cast<std::uintptr_t>(establisherFrame));
    return ExceptionContinueSearch;
}

#else

#include <unwind.h>

// Which frame a personality routine is called for, only the unwinder knows. Every process that
// raises an exception has one loaded (libgcc_s, or LLVM's libunwind), and both answer
// _Unwind_GetCFA with the frame's stack pointer at the call the exception passes (the
// canonical frame address of the frame that call made). The reference is weak, so the module
// needs no library for it: the dynamic linker binds it to the unwinder the process has. If
// none is visible to it (an engine that links its unwinder statically and exports nothing of
// it), the hook cannot tell which record is its frame's and leaves the chain as the exception
// left it, as the module did before it had the hook.
extern "C" [[gnu::weak]] _Unwind_Word _Unwind_GetCFA(_Unwind_Context* context);

// The personality routine of every wrapper's unwind information. It claims no exception: in
// the search phase it lets the search go on, and in the cleanup phase (forced unwinds
// included) it unlinks the record, then lets the unwinding go on.
extern "C" _Unwind_Reason_Code EntryWrapperPersonality(int version, _Unwind_Action actions,
                                                       _Unwind_Exception_Class, _Unwind_Exception*,
                                                       _Unwind_Context* context)
{
    if (version == 1 && (actions & _UA_CLEANUP_PHASE) != 0 && _Unwind_GetCFA != nullptr)
        UnlinkIfStillLinked(_Unwind_GetCFA(context));
    return _URC_CONTINUE_UNWIND;
}

#endif
