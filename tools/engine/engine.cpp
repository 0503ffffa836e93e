#include "tools/engine/engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace standin
{

namespace
{

// Guards every write to the log. Log() hands out the log itself without taking this lock.
std::mutex logMutex;

EngineLog& TheLog()
{
    static EngineLog log;
    return log;
}

// The module must never call a function it did not ask for by a known name.
void UnknownEngineFunction()
{
    std::fputs("engine stand-in: the module called a function resolved under an unknown name\n", stderr);
    // The process ends here, at call time, rather than when the name was resolved.
    std::abort();
}

// counter selects readChecks or writeChecks. The handle's bytes are copied into a local before
// logging. The chain head is read before the lock is taken. previous is the pointer stored in the
// head's first word, or null when there is no head.
void RecordCheck(const void* safetyHandleCopy, int EngineLog::*counter)
{
    burst::SafetyHandle copy;
    std::memcpy(&copy, safetyHandleCopy, sizeof copy);
    void* const chainHead = *ChainHead();
    std::lock_guard lock(logMutex);
    ++(TheLog().*counter);
    TheLog().checkedHandles.push_back(copy);
    TheLog().chainHeadDuringCheck = chainHead;
    TheLog().previousDuringCheck = chainHead != nullptr ? *static_cast<void**>(chainHead) : nullptr;
}

} // namespace

// Called by StandInAbortEntry once it has stored the vector registers.
extern "C" unsigned char standInAbortVectors[10][16];
// StandInAbortEntry fills these ten 16-byte slots before it calls StandInAbort, which copies them
// into the log.
unsigned char standInAbortVectors[10][16];

// The inner scope releases logMutex before the throw, so whoever catches EngineAbort can read or
// reset the log.
extern "C" [[noreturn]] void StandInAbort(const char* typeName, const char* message)
{
    {
        std::lock_guard lock(logMutex);
        EngineLog& log = TheLog();
        ++log.aborts;
        log.abortType = typeName;
        log.abortMessage = message;
        std::memcpy(log.abortVectors, standInAbortVectors, sizeof log.abortVectors);
        log.chainHeadAtAbort = *ChainHead();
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

// Every requested name is logged, known or not. Any name not listed here resolves to
// UnknownEngineFunction.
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
    return burst::host::ThreadChainHead();
}

void CheckRead(const void* safetyHandleCopy)
{
    RecordCheck(safetyHandleCopy, &EngineLog::readChecks);
    burst::host::CheckRead(safetyHandleCopy);
}

void CheckWrite(const void* safetyHandleCopy)
{
    RecordCheck(safetyHandleCopy, &EngineLog::writeChecks);
    burst::host::CheckWrite(safetyHandleCopy);
}

void Vector3Slerp(const burst::Float3* a, const burst::Float3* b, float t, burst::Float3* result)
{
    {
        std::lock_guard lock(logMutex);
        // *result is logged before the host call, so the log holds the result buffer's contents on
        // entry, not the slerp's answer.
        TheLog().slerpCalls.push_back({*a, *b, t, *result});
    }
    static_assert(sizeof(BurstFloat3) == sizeof(burst::Float3));
    burst::host::Vector3Slerp(reinterpret_cast<const BurstFloat3*>(a),
                              reinterpret_cast<const BurstFloat3*>(b), t,
                              reinterpret_cast<BurstFloat3*>(result));
}

void StartModule(const ModuleFile& module)
{
    // initialize receives Resolve before setup_extra receives ChainHead, in that order.
    module.Get<void* (*)(void* (*)(const char*))>("burst.initialize")(&Resolve);
    module.Get<void* (*)(void** (*)())>("burst.setup_extra")(&ChainHead);
}

namespace
{

const ModuleFile& StartedOnce(const std::string& path)
{
    // The module is never deleted, so the reference that the function-local statics below keep
    // stays valid for the whole process.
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
