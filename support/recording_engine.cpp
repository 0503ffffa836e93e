/*
 * Implements the recording engine: engine functions whose checks and slerp append to one
 * process-wide EngineLog under a mutex and then forward to the host library, and whose abort logs
 * before throwing KernelAbort. Resolve hands these functions out by name, and StartRecording runs
 * the host start-up with them. SharedModule and ReferenceModule each start their module file once
 * per process against the same log.
 */
#include "support/recording_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace recording
{

namespace
{

// Guards every change made to the log here; Log() returns the log without taking it.
std::mutex logMutex;

EngineLog& TheLog()
{
    static EngineLog log;
    return log;
}

// The module must never call a function it did not ask for by a known name.
void UnknownEngineFunction()
{
    std::fputs("recording engine: the module called a function resolved under an unknown name\n", stderr);
    std::abort();
}

// Copies the handle byte by byte and reads the thread's chain head before locking.
// previousDuringCheck is the first word of the record the head names, read as its previous link,
// or null when there is no head.
void RecordCheck(const void* safetyHandleCopy, int EngineLog::*counter)
{
    kinema::SafetyHandle copy;
    std::memcpy(&copy, safetyHandleCopy, sizeof copy);
    void* const chainHead = *ChainHead();
    std::lock_guard lock(logMutex);
    ++(TheLog().*counter);
    TheLog().checkedHandles.push_back(copy);
    TheLog().chainHeadDuringCheck = chainHead;
    TheLog().previousDuringCheck = chainHead != nullptr ? *static_cast<void**>(chainHead) : nullptr;
}

// The slerp as the engine hands it out, over the public records.
void RecordingSlerp(const KinemaFloat3* a, const KinemaFloat3* b, float t, KinemaFloat3* result)
{
    Vector3Slerp(reinterpret_cast<const kinema::Float3*>(a), reinterpret_cast<const kinema::Float3*>(b), t,
                 reinterpret_cast<kinema::Float3*>(result));
}

} // namespace

// Called by RecordingAbortEntry once it has stored the vector registers.
extern "C" unsigned char recordingAbortVectors[10][16];
// Ten 16-byte slots, one per saved vector register; RecordingAbort copies them into the log under
// the lock.
unsigned char recordingAbortVectors[10][16];

extern "C" [[noreturn]] void RecordingAbort(const char* typeName, const char* message)
{
    {
        std::lock_guard lock(logMutex);
        EngineLog& log = TheLog();
        ++log.aborts;
        log.abortType = typeName;
        log.abortMessage = message;
        std::memcpy(log.abortVectors, recordingAbortVectors, sizeof log.abortVectors);
        log.chainHeadAtAbort = *ChainHead();
    }
    // Thrown after the lock's scope has ended, so the log is complete and unlocked before the
    // kernel's frames unwind.
    throw kinema::host::KernelAbort{typeName, message};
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

const kinema::host::EngineFunctions& RecordingEngine()
{
    static const kinema::host::EngineFunctions engine{
        .abort = &RecordingAbortEntry,
        .checkWrite = &CheckWrite,
        .checkRead = &CheckRead,
        .vector3Slerp = &RecordingSlerp,
        .chainHead = &ChainHead,
    };
    return engine;
}

void* Resolve(const char* name)
{
    {
        std::lock_guard lock(logMutex);
        TheLog().resolvedNames.emplace_back(name);
    }
    void* const function = kinema::host::EngineFunction(RecordingEngine(), name);
    // An unknown name gets a function that prints and aborts when called, not null, so start-up
    // goes on and only a call through that name stops the process.
    return function != nullptr ? function : reinterpret_cast<void*>(&UnknownEngineFunction);
}

void** ChainHead()
{
    return kinema::host::ThreadChainHead();
}

void CheckRead(const void* safetyHandleCopy)
{
    RecordCheck(safetyHandleCopy, &EngineLog::readChecks);
    kinema::host::CheckRead(safetyHandleCopy);
}

void CheckWrite(const void* safetyHandleCopy)
{
    RecordCheck(safetyHandleCopy, &EngineLog::writeChecks);
    kinema::host::CheckWrite(safetyHandleCopy);
}

void Vector3Slerp(const kinema::Float3* a, const kinema::Float3* b, float t, kinema::Float3* result)
{
    {
        std::lock_guard lock(logMutex);
        // Records the result record as the caller left it, before the host library overwrites it.
        TheLog().slerpCalls.push_back({*a, *b, t, *result});
    }
    static_assert(sizeof(KinemaFloat3) == sizeof(kinema::Float3));
    kinema::host::Vector3Slerp(reinterpret_cast<const KinemaFloat3*>(a),
                               reinterpret_cast<const KinemaFloat3*>(b), t,
                               reinterpret_cast<KinemaFloat3*>(result));
}

void StartRecording(const ModuleFile& module)
{
    std::vector<std::string> names = kinema::host::StartModule(module, RecordingEngine());
    std::lock_guard lock(logMutex);
    std::vector<std::string>& log = TheLog().resolvedNames;
    log.insert(log.end(), names.begin(), names.end());
}

namespace
{

const ModuleFile& StartedOnce(const std::string& path)
{
    // Allocated and never freed, so the reference the function-local statics keep stays valid
    // until the process ends.
    auto* loaded = new ModuleFile(path);
    StartRecording(*loaded);
    return *loaded;
}

} // namespace

std::string ReferenceModulePath()
{
#if defined(_WIN32)
    constexpr const char fileName[] = "kinema_kernels_reference.dll";
#else
    constexpr const char fileName[] = "libkinema_kernels_reference.so";
#endif
    return (std::filesystem::path(kinema::host::ExecutableDirectory()) / fileName).string();
}

const ModuleFile& SharedModule()
{
    // Initialised on the first call only, so the module is loaded and started once however many
    // callers ask.
    static const ModuleFile& module = StartedOnce(kinema::host::DefaultModulePath());
    return module;
}

const ModuleFile& ReferenceModule()
{
    static const ModuleFile& module = StartedOnce(ReferenceModulePath());
    return module;
}

} // namespace recording
