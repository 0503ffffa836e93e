/* The batched C calls' checks (tests/c_batch.c), written in C and run from a C program against
   the host library it links (the DLL on Windows) and from the suite. Each returns 0 when every
   case holds, otherwise the number of faults, the first of them described in why. */
#ifndef KINEMA_TESTS_C_BATCH_H
#define KINEMA_TESTS_C_BATCH_H

#include "kinema/host.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* Every kernel with a batched call, over seeded inputs with the special values, in every layout
       of its arrays: memory ends exactly as the single calls leave it, made one element after
       another at the same addresses, through the typed and the generic batched call. */
    int CheckBatchesMatchSingleCalls(const KinemaModule* module, char* why, size_t capacity);

    /* Every refusal, before anything runs; count 0; KinemaKernelIndex. */
    int CheckBatchRefusals(const KinemaModule* module, char* why, size_t capacity);

    /* module is started with the stand-in engine below: a batch of SteerBallisticVelocity whose
       element k has t = REFUSED_SLERP_T stops there, reports k and the refusal, and writes
       nothing for the elements after it. */
    int CheckBatchStopsAtAFailure(const KinemaModule* module, char* why, size_t capacity);

/* The stand-in engine's slerp throws this report, as an engine's may, when t is exactly this;
   otherwise it is the library's. SteerBallisticVelocity hands its t to the slerp unchanged. */
#define REFUSED_SLERP_T 0.625f
#define REFUSED_SLERP_TYPE "Test.SlerpRefused"
#define REFUSED_SLERP_MESSAGE "the stand-in engine's slerp refuses t = 0.625"

#ifdef __cplusplus
}
#endif

#endif
