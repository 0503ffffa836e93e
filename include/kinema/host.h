/* The kinema_kernels host library for C: loads a module file, checks that it keeps the module's
   contract, starts it as the engine would and calls its kernels from any thread.

     KinemaModule* module;
     if (KinemaOpenModule(path, &module) != KINEMA_OK) { puts(KinemaLastErrorMessage()); ... }
     KinemaFloat3 a = {1, 2, 3}, b = {4, 6, 3};
     float d;
     KinemaDistanceSquared3(module, &a, &b, &d);    d is 25
     KinemaCloseModule(module);

   Every kernel has a call function here (kinema/kernel_calls.h): it returns KINEMA_OK, or
   KINEMA_ABORTED when the kernel failed, with the failure report's exception type name and
   message in KinemaLastErrorType and KinemaLastErrorMessage. Call kernels through these, not
   through raw export addresses: a failing kernel leaves by a C++ exception, which the call
   functions catch and which must not unwind through C frames. What each kernel computes is in
   kinema/kernels.h. */
#ifndef KINEMA_HOST_H
#define KINEMA_HOST_H

#include "kinema/kernels.h"

/* The Windows host DLL exports the C interface and nothing else; a program using the DLL needs
   only this header and the import library (function calls go through the import thunks). */
#ifndef KINEMA_HOST_API
#if defined(_WIN32) && defined(KINEMA_HOST_BUILDING_DLL)
#define KINEMA_HOST_API __declspec(dllexport)
#else
#define KINEMA_HOST_API
#endif
#endif

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct KinemaModule KinemaModule;

    typedef enum KinemaStatus
    {
        KINEMA_OK = 0,
        KINEMA_ABORTED = 1, /* the kernel left through its failure report */
        KINEMA_REFUSED = 2, /* the file is missing, malformed or not a module of ours */
        KINEMA_INVALID_ARGUMENT =
            3,            /* a null module or pointer, or an array with no elements behind it */
        KINEMA_FAILED = 4 /* anything else, such as running out of memory */
    } KinemaStatus;

    /* Checks the file, loads it and starts it (once per process, however often it is opened).
       On failure *module is NULL and the last error says why. A NULL path opens the default
       module: the file the environment variable KINEMA_MODULE names, else the one installed beside
       this host library (kinema_kernels/libkinema_kernels.so or libkinema_kernels.so in the
       library's directory; kinema_kernels.dll beside kinema_host.dll), or refuses with
       KINEMA_REFUSED and a message naming both places. */
    KINEMA_HOST_API KinemaStatus KinemaOpenModule(const char* path, KinemaModule** module);

    /* Closes what KinemaOpenModule opened; NULL is ignored. No call may be running in it. */
    KINEMA_HOST_API void KinemaCloseModule(KinemaModule* module);

    /* The export address of the kernel called nameOrHash ("DistanceSquared3", "ApproximatelyEqual3_2"
       or a 32-digit hash), for C++ callers and for inspection; NULL when no kernel has that name. */
    KINEMA_HOST_API void* KinemaKernelAddress(const KinemaModule* module, const char* nameOrHash);

    /* The calling thread's last error: for KINEMA_ABORTED the exception type name and message of the
       kernel's report, otherwise "kinema.<status>" and a sentence. Empty texts before any error. */
    KINEMA_HOST_API const char* KinemaLastErrorType(void);
    KINEMA_HOST_API const char* KinemaLastErrorMessage(void);

    /* A whole-range engine array over length elements at elements. Its safety handle is issued
       against *versionWord: accesses go ahead without a check while the word keeps its value; set
       bit 0 to send every read to the safety check, bit 1 every write, or move it on by 8 to send
       both. With a NULL word the library's own applies, which never changes. */
    KINEMA_HOST_API KinemaArrayView KinemaViewOf(void* elements, int32_t length, const uint32_t* versionWord);

    /* The same view with its allowed range narrowed to [minIndex, maxIndex]. */
    KINEMA_HOST_API KinemaArrayView KinemaNarrowed(KinemaArrayView view, int32_t minIndex, int32_t maxIndex);

    typedef enum KinemaAccess
    {
        KINEMA_ACCESS_READ = 0,
        KINEMA_ACCESS_WRITE = 1
    } KinemaAccess;

    /* Called when an access test finds an array's safety handle out of date: return non-zero to let
       the access go ahead (what happens without a handler), zero to refuse it, which makes the call
       return KINEMA_ABORTED with "System.InvalidOperationException". Process-wide; NULL removes it. */
    typedef int (*KinemaSafetyCheckHandler)(void* context, KinemaAccess access,
                                            const KinemaSafetyHandle* handle);
    KINEMA_HOST_API void KinemaSetSafetyCheckHandler(KinemaSafetyCheckHandler handler, void* context);

    /* The kinema_kernels release this library belongs to, e.g. "1.0.0" ("1.0.0+dirty" for a build
       of a tree with uncommitted changes). */
    KINEMA_HOST_API const char* KinemaVersion(void);

#ifdef __cplusplus
}
#endif

#include "kinema/kernel_calls.h"
#include "kinema/kernel_batches.h"

#endif
