// The engine functions a module resolves by name, as this library supplies them, and the
// context-chain head each thread keeps.

#include "core/arithmetic.h"
#include "core/sleef_math.h"
#include "kinema/host.hpp"
#include "module/engine_names.h"

#include <cstring>
#include <mutex>

namespace kinema::host
{

namespace
{

thread_local void* chainHead = nullptr;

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
    if (chainHead != nullptr) chainHead = *static_cast<void**>(chainHead);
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
    return &chainHead;
}

// Spherical interpolation of two directions along the shorter great circle, a at t = 0
// and b at t = 1. Built from SLEEF and IEEE operations only, so it gives the same bits on
// both platforms. Nearly equal directions fall back to a normalised linear blend.
void Vector3Slerp(const KinemaFloat3* aRecord, const KinemaFloat3* bRecord, float t,
                  KinemaFloat3* resultRecord)
{
    using namespace kinema;
    static_assert(sizeof(KinemaFloat3) == sizeof(Float3));
    Float3 a, b, result;
    std::memcpy(&a, aRecord, sizeof a);
    std::memcpy(&b, bRecord, sizeof b);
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
    std::memcpy(resultRecord, &result, sizeof result);
}

void* EngineFunction(const char* name)
{
    const std::string n(name != nullptr ? name : "");
    if (n == KINEMA_ABORT_NAME) return reinterpret_cast<void*>(&Abort);
    if (n == KINEMA_CHECK_WRITE_NAME) return reinterpret_cast<void*>(&CheckWrite);
    if (n == KINEMA_CHECK_READ_NAME) return reinterpret_cast<void*>(&CheckRead);
    if (n == KINEMA_VECTOR3_SLERP_NAME) return reinterpret_cast<void*>(&Vector3Slerp);
    return nullptr;
}

void* UnknownEngineFunctionAddress()
{
    return reinterpret_cast<void*>(&UnknownEngineFunction);
}

} // namespace kinema::host
