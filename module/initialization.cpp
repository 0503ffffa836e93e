// Start-up protocol: the engine calls burst.initialize(resolver) once, then
// burst.setup_extra(accessor) once, and only then kernels. Every resolver answer is stored as
// it comes. The one breach of that order guarded here is burst.setup_extra called twice.

#include "core/host_entries.h"
#include "module/entry_wrapper.h"
#include "module/exported.h"

extern "C"
{
    burst::HostEntries hostEntries{};
}

namespace
{

using burst::HostResolver;

constexpr const char AbortName[] = "burst_abort";
constexpr const char CheckWriteName[] =
    "Unity.Collections.LowLevel.Unsafe.AtomicSafetyHandle::CheckWriteAndThrowNoEarlyOut_Injected";
constexpr const char CheckReadName[] =
    "Unity.Collections.LowLevel.Unsafe.AtomicSafetyHandle::CheckReadAndThrowNoEarlyOut_Injected";
constexpr const char Vector3SlerpName[] = "UnityEngine.Vector3::Internal_Slerp_Injected";

// Resolves one name into its slot and passes the answer on, so that an initialiser leaves
// the last address resolved in its result register.
template <typename Slot> void* Resolve(HostResolver resolver, const char* name, Slot& slot)
{
    void* const address = resolver(name);
    slot = reinterpret_cast<Slot>(address);
    return address;
}

// The names each kind of kernel resolves after "burst_abort", in order.
#define NEEDS_NOTHING_MORE(resolver, last)
#define NEEDS_WRITE_CHECK(resolver, last)                                                                    \
    last = Resolve(resolver, CheckWriteName, hostEntries.checkWriteEntry);
#define NEEDS_WRITE_AND_READ_CHECKS(resolver, last)                                                          \
    NEEDS_WRITE_CHECK(resolver, last)                                                                        \
    last = Resolve(resolver, CheckReadName, hostEntries.checkReadEntry);
#define NEEDS_VECTOR3_SLERP(resolver, last)                                                                  \
    last = Resolve(resolver, Vector3SlerpName, hostEntries.vector3SlerpEntry);

} // namespace

// Per kernel: burst.initialize.externals.<hash> and burst.initialize.statics.<hash>.
// An externals initialiser run after burst.setup_extra puts the engine's abort back in front
// of AbortHook, as asked: failures then reach the engine with the failing call's record still
// linked, and the entry wrapper unlinks it as the engine's exception unwinds through it.
#define KERNEL(hash, name, body, needs)                                                                      \
    extern "C" BURST_EXPORTED void* ExternalsInitializer_##hash(HostResolver resolver) asm(                  \
        "burst.initialize.externals." #hash);                                                                \
    extern "C" void* ExternalsInitializer_##hash(HostResolver resolver)                                      \
    {                                                                                                        \
        void* last = Resolve(resolver, AbortName, hostEntries.abortEntry);                                   \
        NEEDS_##needs(resolver, last) return last;                                                           \
    }                                                                                                        \
    extern "C" BURST_EXPORTED void StaticsInitializer_##hash() asm("burst.initialize.statics." #hash);       \
    extern "C" void StaticsInitializer_##hash() {}
#include "module/export_table.h"

extern "C" BURST_EXPORTED void* BurstInitialize(HostResolver resolver) asm("burst.initialize");
extern "C" void* BurstInitialize(HostResolver resolver)
{
    void* last = nullptr;
#define KERNEL(hash, name, body, needs) last = ExternalsInitializer_##hash(resolver);
#include "module/export_table.h"
#define KERNEL(hash, name, body, needs) StaticsInitializer_##hash();
#include "module/export_table.h"
    return last;
}

extern "C" BURST_EXPORTED void* BurstSetupExtra(burst::ChainAccessor accessor) asm("burst.setup_extra");
extern "C" void* BurstSetupExtra(burst::ChainAccessor accessor)
{
    hostEntries.chainAccessor = accessor;
    const burst::AbortFunction replaced = hostEntries.abortEntry;
    // Called a second time, it keeps the engine's abort it saved: were AbortHook saved behind
    // itself, it would hand each failure back to itself, unlinking the thread's older records
    // one by one, and never reach the engine.
    if (replaced != &AbortHook) hostEntries.savedAbortEntry = replaced;
    hostEntries.abortEntry = &AbortHook;
    return reinterpret_cast<void*>(replaced);
}
