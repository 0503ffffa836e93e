/* The burst_kernels host library for C: loads a module file, checks that it keeps the module's
   contract, starts it as the engine would and calls its kernels from any thread.

     BurstModule* module;
     if (BurstOpenModule(path, &module) != BURST_OK) { puts(BurstLastErrorMessage()); ... }
     BurstFloat3 a = {1, 2, 3}, b = {4, 6, 3};
     float d;
     BurstDistanceSquared3(module, &a, &b, &d);    d is 25
     BurstCloseModule(module);

   Every kernel has a call function here (burst/kernel_calls.h): it returns BURST_OK, or
   BURST_ABORTED when the kernel failed, with the failure report's exception type name and
   message in BurstLastErrorType and BurstLastErrorMessage. Call kernels through these, not
   through raw export addresses: a failing kernel leaves by a C++ exception, which the call
   functions catch and which must not unwind through C frames. What each kernel computes is in
   burst/kernels.h. */
#ifndef BURST_HOST_H
#define BURST_HOST_H

#include "burst/kernels.h"

#ifndef BURST_HOST_API
#define BURST_HOST_API
#endif

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct BurstModule BurstModule;

    typedef enum BurstStatus
    {
        BURST_OK = 0,
        BURST_ABORTED = 1, /* the kernel left through its failure report */
        BURST_REFUSED = 2, /* the file is missing, malformed or not a module of ours */
        BURST_INVALID_ARGUMENT =
            3,           /* a null module, pointer or path, or an array with no elements behind it */
        BURST_FAILED = 4 /* anything else, such as running out of memory */
    } BurstStatus;

    /* Checks the file, loads it and starts it (once per process, however often it is opened).
       On failure *module is NULL and the last error says why. */
    BURST_HOST_API BurstStatus BurstOpenModule(const char* path, BurstModule** module);

    /* Closes what BurstOpenModule opened; NULL is ignored. No call may be running in it. */
    BURST_HOST_API void BurstCloseModule(BurstModule* module);

    /* The export address of the kernel called nameOrHash ("DistanceSquared3", "ApproximatelyEqual3_2"
       or a 32-digit hash), for C++ callers and for inspection; NULL when no kernel has that name. */
    BURST_HOST_API void* BurstKernelAddress(const BurstModule* module, const char* nameOrHash);

    /* The calling thread's last error: for BURST_ABORTED the exception type name and message of the
       kernel's report, otherwise "burst.<status>" and a sentence. Empty texts before any error. */
    BURST_HOST_API const char* BurstLastErrorType(void);
    BURST_HOST_API const char* BurstLastErrorMessage(void);

    /* A whole-range engine array over length elements at elements. Its safety handle is issued
       against *versionWord: accesses go ahead without a check while the word keeps its value; set
       bit 0 to send every read to the safety check, bit 1 every write, or move it on by 8 to send
       both. With a NULL word the library's own applies, which never changes. */
    BURST_HOST_API BurstArrayView BurstViewOf(void* elements, int32_t length, const uint32_t* versionWord);

    /* The same view with its allowed range narrowed to [minIndex, maxIndex]. */
    BURST_HOST_API BurstArrayView BurstNarrowed(BurstArrayView view, int32_t minIndex, int32_t maxIndex);

    typedef enum BurstAccess
    {
        BURST_ACCESS_READ = 0,
        BURST_ACCESS_WRITE = 1
    } BurstAccess;

    /* Called when an access test finds an array's safety handle out of date: return non-zero to let
       the access go ahead (what happens without a handler), zero to refuse it, which makes the call
       return BURST_ABORTED with "System.InvalidOperationException". Process-wide; NULL removes it. */
    typedef int (*BurstSafetyCheckHandler)(void* context, BurstAccess access,
                                           const BurstSafetyHandle* handle);
    BURST_HOST_API void BurstSetSafetyCheckHandler(BurstSafetyCheckHandler handler, void* context);

#ifdef __cplusplus
}
#endif

#include "burst/kernel_calls.h"

#endif
