#include "tools/engine/engine.h"

#include "core/arithmetic.h"
#include "core/sleef_math.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace standin
{

namespace
{

std::mutex logMutex;

EngineLog& TheLog()
{
    static EngineLog log;
    return log;
}

thread_local void* chainHead = nullptr;

// The module must never call a function it did not ask for by a known name.
void UnknownEngineFunction()
{
    std::fputs("engine stand-in: the module called a function resolved under an unknown name\n", stderr);
    std::abort();
}

void RecordCheck(const void* safetyHandleCopy, int EngineLog::*counter)
{
    burst::SafetyHandle copy;
    std::memcpy(&copy, safetyHandleCopy, sizeof copy);
    std::lock_guard lock(logMutex);
    ++(TheLog().*counter);
    TheLog().checkedHandles.push_back(copy);
    TheLog().chainHeadDuringCheck = chainHead;
    TheLog().previousDuringCheck = chainHead != nullptr ? *static_cast<void**>(chainHead) : nullptr;
}

} // namespace

// Called by StandInAbortEntry once it has stored the vector registers.
extern "C" unsigned char standInAbortVectors[10][16];
unsigned char standInAbortVectors[10][16];

extern "C" [[noreturn]] void StandInAbort(const char* typeName, const char* message)
{
    {
        std::lock_guard lock(logMutex);
        EngineLog& log = TheLog();
        ++log.aborts;
        log.abortType = typeName;
        log.abortMessage = message;
        std::memcpy(log.abortVectors, standInAbortVectors, sizeof log.abortVectors);
        log.chainHeadAtAbort = chainHead;
    }
    throw EngineAbort{typeName, message};
}

EngineLog& Log()
{
    return TheLog();
}

void ResetLog()
{
    std::lock_guard lock(logMutex);
    TheLog() = EngineLog{};
}

void* Resolve(const char* name)
{
    {
        std::lock_guard lock(logMutex);
        TheLog().resolvedNames.emplace_back(name);
    }
    const std::string n(name);
    if (n == "burst_abort") return reinterpret_cast<void*>(&StandInAbortEntry);
    if (n == "Unity.Collections.LowLevel.Unsafe.AtomicSafetyHandle::CheckWriteAndThrowNoEarlyOut_Injected")
        return reinterpret_cast<void*>(&CheckWrite);
    if (n == "Unity.Collections.LowLevel.Unsafe.AtomicSafetyHandle::CheckReadAndThrowNoEarlyOut_Injected")
        return reinterpret_cast<void*>(&CheckRead);
    if (n == "UnityEngine.Vector3::Internal_Slerp_Injected") return reinterpret_cast<void*>(&Vector3Slerp);
    return reinterpret_cast<void*>(&UnknownEngineFunction);
}

void** ChainHead()
{
    return &chainHead;
}

void CheckRead(const void* safetyHandleCopy)
{
    RecordCheck(safetyHandleCopy, &EngineLog::readChecks);
}

void CheckWrite(const void* safetyHandleCopy)
{
    RecordCheck(safetyHandleCopy, &EngineLog::writeChecks);
}

// Spherical interpolation of two directions along the shorter great circle, a at t = 0
// and b at t = 1. Built from SLEEF and IEEE operations only, so it gives the same bits on
// both platforms. Nearly equal directions fall back to a normalised linear blend.
void Vector3Slerp(const burst::Float3* a, const burst::Float3* b, float t, burst::Float3* result)
{
    using namespace burst;
    {
        std::lock_guard lock(logMutex);
        TheLog().slerpCalls.push_back({*a, *b, t, *result});
    }
    const float cosine = Clamp(Dot3(*a, *b), -1.0f, 1.0f);
    const float angle = AcosF(cosine);
    if (angle < 1e-4f)
    {
        const Float3 blend = *a + (*b - *a) * t;
        *result = blend * (1.0f / Sqrt(Dot3(blend, blend)));
        return;
    }
    const float sine = SinF(angle);
    const float weightA = SinF(Mul(1.0f - t, angle)) / sine;
    const float weightB = SinF(Mul(t, angle)) / sine;
    *result = *a * weightA + *b * weightB;
}

void StartModule(const ModuleFile& module)
{
    module.Get<void* (*)(void* (*)(const char*))>("burst.initialize")(&Resolve);
    module.Get<void* (*)(void** (*)())>("burst.setup_extra")(&ChainHead);
}

namespace
{

const ModuleFile& StartedOnce(const std::string& path)
{
    auto* loaded = new ModuleFile(path);
    StartModule(*loaded);
    return *loaded;
}

} // namespace

const ModuleFile& SharedModule()
{
    static const ModuleFile& module = StartedOnce(DefaultModulePath());
    return module;
}

const ModuleFile& ReferenceModule()
{
    static const ModuleFile& module = StartedOnce(ReferenceModulePath());
    return module;
}

} // namespace standin
