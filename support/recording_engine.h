// The recording engine: the host library's engine functions, each recording what the module
// asked of it, handed to the host library's start-up. The digests fold in what it records
// (the checks asked, the slerp's arguments), and the tests read it.
//
// The abort function records the exception type name, the message, XMM6-XMM15 and the
// thread's chain head as they were when it was entered, then throws the host library's
// KernelAbort, so the failing kernel's frames are unwound as they are when an engine raises
// its exception. The checks and the slerp record, then do what the host library's do; the
// chain head is the host library's.
#pragma once

#include "core/engine_array.h"
#include "core/values.h"
#include "kinema/host.hpp"

#include <string>
#include <vector>

namespace recording
{

using kinema::host::ModuleFile;

struct SlerpCall
{
    kinema::Float3 a, b;
    float t;
    kinema::Float3 resultOnEntry; // what the caller left in the result record
};

// Everything the engine saw since the last ResetLog(), on all threads.
struct EngineLog
{
    std::vector<std::string> resolvedNames;
    int readChecks = 0;
    int writeChecks = 0;
    std::vector<kinema::SafetyHandle> checkedHandles; // the copies handed to either check
    void* chainHeadDuringCheck = nullptr;             // the calling thread's head at the last check
    void* previousDuringCheck = nullptr;              // and the previous link of the record it named
    int aborts = 0;
    std::string abortType;
    std::string abortMessage;
    unsigned char abortVectors[10][16] = {}; // XMM6-XMM15 at the abort's entry (AArch64: q8-q15, then unused)
    void* chainHeadAtAbort = nullptr;
    std::vector<SlerpCall> slerpCalls;
};

EngineLog& Log();
void ResetLog();

// The engine's functions, recording what the module asked of them, as one engine for the host
// library's start-up.
const kinema::host::EngineFunctions& RecordingEngine();

// The resolver of that engine, recording each name asked: for tests that drive the start-up
// exports one by one.
void* Resolve(const char* name);
void** ChainHead(); // the calling thread's chain-head slot
void CheckRead(const void* safetyHandleCopy);
void CheckWrite(const void* safetyHandleCopy);
void Vector3Slerp(const kinema::Float3* a, const kinema::Float3* b, float t, kinema::Float3* result);

// The abort function as the resolver hands it out: an assembly entry that captures
// XMM6-XMM15 before any compiled code can touch them.
extern "C" void RecordingAbortEntry(const char* typeName, const char* message);

// The host library's start-up with RecordingEngine(), its names added to the log.
void StartRecording(const ModuleFile& module);

// The module built beside this executable, loaded and started once per process.
const ModuleFile& SharedModule();

// Its reference build (every fast path compiled out), loaded and started once per process,
// with the same engine functions and log.
const ModuleFile& ReferenceModule();

// The reference build of the module (every fast path compiled out), beside the running
// executable.
std::string ReferenceModulePath();

} // namespace recording
