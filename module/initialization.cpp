// Start-up protocol: the engine calls kinema.initialize(resolver) once, then
// kinema.setup_extra(accessor) once, and only then kernels. Every resolver answer is stored as
// it comes. The one breach of that order guarded here is kinema.setup_extra called twice.
// The exported names and the names asked of the resolver come from module/engine_names.h,
// generated from the build's names file (module/engine_names.txt unless the build names another).

#include "core/host_entries.h"
#include "module/engine_names.h"
#include "module/engine_needs.h"
#include "module/entry_wrapper.h"
#include "module/exported.h"

extern "C"
{
    kinema::HostEntries hostEntries{};
}

namespace
{

using kinema::HostResolver;

// Resolves one name into its slot and passes the answer on, so that an initialiser leaves
// the last address resolved in its result register.
template <typename Slot> void* Resolve(HostResolver resolver, const char* name, Slot& slot)
{
    void* const address = resolver(name);
    slot = reinterpret_cast<Slot>(address);
    return address;
}

#define RESOLVE_INTO(name, slot) last = Resolve(resolver, name, hostEntries.slot);

} // namespace

// Per kernel: kinema.initialize.externals.<hash> and kinema.initialize.statics.<hash>.
// An externals initialiser run after kinema.setup_extra puts the engine's abort back in front
// of AbortHook, as asked: failures then reach the engine with the failing call's record still
// linked, and the entry wrapper unlinks it as the engine's exception unwinds through it.
#define KERNEL(hash, name, body, needs)                                                                      \
    extern "C" KINEMA_EXPORTED void* ExternalsInitializer_##hash(HostResolver resolver) asm(                 \
        KINEMA_EXTERNALS_PREFIX #hash);                                                                      \
    extern "C" void* ExternalsInitializer_##hash(HostResolver resolver)                                      \
    {                                                                                                        \
        void* last = nullptr;                                                                                \
        KINEMA_ENGINE_NEEDS(needs, RESOLVE_INTO)                                                             \
        return last;                                                                                         \
    }                                                                                                        \
    extern "C" KINEMA_EXPORTED void StaticsInitializer_##hash() asm(KINEMA_STATICS_PREFIX #hash);            \
    extern "C" void StaticsInitializer_##hash() {}
#include "module/export_table.h"

extern "C" KINEMA_EXPORTED void* KinemaInitialize(HostResolver resolver) asm(KINEMA_INITIALIZE_NAME);
extern "C" void* KinemaInitialize(HostResolver resolver)
{
    void* last = nullptr;
#define KERNEL(hash, name, body, needs) last = ExternalsInitializer_##hash(resolver);
#include "module/export_table.h"
#define KERNEL(hash, name, body, needs) StaticsInitializer_##hash();
#include "module/export_table.h"
    return last;
}

extern "C" KINEMA_EXPORTED void*
KinemaSetupExtra(kinema::ChainAccessor accessor) asm(KINEMA_SETUP_EXTRA_NAME);
extern "C" void* KinemaSetupExtra(kinema::ChainAccessor accessor)
{
    hostEntries.chainAccessor = accessor;
    const kinema::AbortFunction replaced = hostEntries.abortEntry;
    // Called a second time, it keeps the engine's abort it saved: were AbortHook saved behind
    // itself, it would hand each failure back to itself, unlinking the thread's older records
    // one by one, and never reach the engine.
    if (replaced != &AbortHook) hostEntries.savedAbortEntry = replaced;
    hostEntries.abortEntry = &AbortHook;
    return reinterpret_cast<void*>(replaced);
}
