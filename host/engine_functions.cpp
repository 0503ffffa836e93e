// The engine functions a module resolves by name, as this library supplies them, and the
// context-chain head each thread keeps.

#include "core/arithmetic.h"
#include "core/sleef_math.h"
#include "kinema/host.hpp"
#include "module/engine_names.h"

#include <cstdint>
#include <cstring>
#include <mutex>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace kinema::host
{

namespace
{

#if defined(_WIN32)

// The chain head lives in a native TLS slot of the thread's environment block. MinGW's
// thread_local is emulated: every access is a call into the C runtime that looks the variable
// up (some 25 ns a kernel call under Wine). A TlsAlloc index below 64 names a slot of the
// block itself, at a fixed offset from the block's own address (gs:[0x30]), so the accessor
// is two loads and no call, as TlsGetValue itself reads it. Higher indices live in a block
// allocated per thread on first use; a process that has used up the first 64 gets the
// emulated variable instead.
constexpr std::uintptr_t TebTlsSlots = 0x1480;
thread_local void* chainHeadFallback = nullptr;

// The calling thread's slots: the block's address is its own field at gs:[0x30].
void** TlsSlots()
{
    std::uintptr_t block;
    asm("movq %%gs:0x30, %0" : "=r"(block));
    return reinterpret_cast<void**>(block + TebTlsSlots);
}

// The slot's index when it lies in the block, or -1; the offset is checked once against the
// system's own accessor.
long DirectSlotIndex()
{
    const DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES || index >= 64) return -1L;
    static int probe;
    TlsSetValue(index, &probe);
    const bool found = TlsSlots()[index] == &probe;
    TlsSetValue(index, nullptr);
    return found ? static_cast<long>(index) : -1L;
}

void*& ChainHeadSlot()
{
    static const long index = DirectSlotIndex();
    if (index < 0) [[unlikely]]
        return chainHeadFallback;
    return TlsSlots()[index];
}

#else

// Initial-exec: the slot is at a fixed offset from the thread pointer, read without the
// __tls_get_addr call a shared library's variable otherwise costs on every access. The
// library is linked into its program (never opened late), so its TLS is part of the static
// block.
__attribute__((tls_model("initial-exec"))) thread_local void* chainHead = nullptr;

void*& ChainHeadSlot()
{
    return chainHead;
}

#endif

std::mutex handlerMutex;
SafetyCheckHandler& Handler()
{
    static SafetyCheckHandler handler;
    return handler;
}

// Unlinks the newest record of the calling thread's chain: that of the kernel call whose
// access was refused, which leaves by an exception instead of returning through its wrapper.
void UnlinkFailingCall()
{
    void*& head = ChainHeadSlot();
    if (head != nullptr) head = *static_cast<void**>(head);
}

void Check(Access access, const void* safetyHandleCopy)
{
    SafetyCheckHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = Handler();
    }
    if (!handler) return;
    KinemaSafetyHandle copy;
    std::memcpy(&copy, safetyHandleCopy, sizeof copy);
    if (handler(access, copy)) return;
    UnlinkFailingCall();
    throw KernelAbort("System.InvalidOperationException",
                      access == Access::Read ? "The safety check refused a read of the array."
                                             : "The safety check refused a write to the array.");
}

// A module of ours asks for no other name; one that does is refused before any call.
void UnknownEngineFunction()
{
    throw KernelAbort("kinema.UnknownEngineFunction",
                      "the module called an engine function this host does not have");
}

} // namespace

KernelAbort::KernelAbort(std::string typeName_, std::string message_)
    : typeName(std::move(typeName_)), message(std::move(message_)), what_(typeName + ": " + message)
{
}

void Abort(const char* typeName, const char* message)
{
    throw KernelAbort(typeName != nullptr ? typeName : "", message != nullptr ? message : "");
}

void CheckRead(const void* safetyHandleCopy)
{
    Check(Access::Read, safetyHandleCopy);
}

void CheckWrite(const void* safetyHandleCopy)
{
    Check(Access::Write, safetyHandleCopy);
}

void SetSafetyCheckHandler(SafetyCheckHandler handler)
{
    std::lock_guard lock(handlerMutex);
    Handler() = std::move(handler);
}

void** ThreadChainHead()
{
    return &ChainHeadSlot();
}

namespace
{

// Spherical interpolation of two directions along the shorter great circle, a at t = 0
// and b at t = 1. Built from SLEEF and IEEE operations only, so it gives the same bits on
// both platforms. Nearly equal directions fall back to a normalised linear blend. Typed with
// the module's own records: it is what the module calls, through exactly this type.
void ModuleVector3Slerp(const kinema::Float3* aRecord, const kinema::Float3* bRecord, float t,
                        kinema::Float3* resultRecord)
{
    using namespace kinema;
    const Float3 a = *aRecord, b = *bRecord;
    Float3 result;
    const float cosine = Clamp(Dot3(a, b), -1.0f, 1.0f);
    const float angle = AcosF(cosine);
    if (angle < 1e-4f)
    {
        const Float3 blend = a + (b - a) * t;
        result = blend * (1.0f / Sqrt(Dot3(blend, blend)));
    }
    else
    {
        const float sine = SinF(angle);
        const float weightA = SinF(Mul(1.0f - t, angle)) / sine;
        const float weightB = SinF(Mul(t, angle)) / sine;
        result = a * weightA + b * weightB;
    }
    *resultRecord = result;
}

} // namespace

void Vector3Slerp(const KinemaFloat3* aRecord, const KinemaFloat3* bRecord, float t,
                  KinemaFloat3* resultRecord)
{
    static_assert(sizeof(KinemaFloat3) == sizeof(kinema::Float3));
    kinema::Float3 a, b, result;
    std::memcpy(&a, aRecord, sizeof a);
    std::memcpy(&b, bRecord, sizeof b);
    ModuleVector3Slerp(&a, &b, t, &result);
    std::memcpy(resultRecord, &result, sizeof result);
}

void* EngineFunction(const EngineFunctions& engine, const char* name)
{
    const std::string n(name != nullptr ? name : "");
    if (n == KINEMA_ABORT_NAME) return reinterpret_cast<void*>(engine.abort);
    if (n == KINEMA_CHECK_WRITE_NAME) return reinterpret_cast<void*>(engine.checkWrite);
    if (n == KINEMA_CHECK_READ_NAME) return reinterpret_cast<void*>(engine.checkRead);
    // The module calls the slerp through its own record types: the library's is handed over
    // with exactly that type (a sanitizer checking function types at indirect calls holds a
    // caller's slerp, declared with the C records, to the same layout only).
    if (n == KINEMA_VECTOR3_SLERP_NAME)
        return engine.vector3Slerp == &Vector3Slerp ? reinterpret_cast<void*>(&ModuleVector3Slerp)
                                                    : reinterpret_cast<void*>(engine.vector3Slerp);
    return nullptr;
}

void* UnknownEngineFunctionAddress()
{
    return reinterpret_cast<void*>(&UnknownEngineFunction);
}

} // namespace kinema::host
