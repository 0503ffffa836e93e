// The module's only writable state: six slots filled during start-up and read-only after.
// Declared here, below the module frame, for the code that calls the engine through them
// (the array checks, the abort path, the ballistic kernel's slerp); the start-up code in
// module/ defines and fills them.
#pragma once

#include <cstddef>

namespace kinema
{

struct Float3;

// Engine functions, in the platform's standard calling convention.
using HostResolver = void* (*)(const char* name);
using ChainAccessor = void** (*)();
using AbortFunction = void (*)(const char* typeName, const char* message);
using SafetyCheckFunction = void (*)(const void* safetyHandleCopy);
using Vector3SlerpFunction = void (*)(const Float3* a, const Float3* b, float t, Float3* result);

struct HostEntries
{
    AbortFunction abortEntry; // the engine's "kinema_abort", then AbortHook
    SafetyCheckFunction checkWriteEntry;
    SafetyCheckFunction checkReadEntry;
    Vector3SlerpFunction vector3SlerpEntry;
    ChainAccessor chainAccessor;   // set by kinema.setup_extra
    AbortFunction savedAbortEntry; // the engine's abort that AbortHook hands over to
};

// The assembly entry wrappers reach chainAccessor and savedAbortEntry at these offsets.
static_assert(offsetof(HostEntries, chainAccessor) == 32);
static_assert(offsetof(HostEntries, savedAbortEntry) == 40);

} // namespace kinema

extern "C" kinema::HostEntries hostEntries;
