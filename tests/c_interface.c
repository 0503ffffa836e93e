/* The host library's C interface, used from C: the header must compile as C, and a kernel's
   failure must come back as a status through these C frames. */

#include "burst/host.h"

#include <stdio.h>
#include <string.h>

/* DistanceSquared3 of (1, 2, 3) and (4, 6, 3), then SampleTrimmedSegment into a two-point array,
   which fails at its third point. 0 when both behave; otherwise why not, in abortMessage. */
int RunFromC(const char* modulePath, float* distance, char* abortMessage, int capacity)
{
    BurstModule* module = NULL;
    if (BurstOpenModule(modulePath, &module) != BURST_OK)
    {
        snprintf(abortMessage, (size_t)capacity, "open: %s", BurstLastErrorMessage());
        return 1;
    }
    const BurstFloat3 a = {1, 2, 3}, b = {4, 6, 3};
    if (BurstDistanceSquared3(module, &a, &b, distance) != BURST_OK)
    {
        snprintf(abortMessage, (size_t)capacity, "distance: %s", BurstLastErrorMessage());
        BurstCloseModule(module);
        return 2;
    }
    BurstFloat3 points[2];
    const BurstArrayView view = BurstViewOf(points, 2, NULL);
    const BurstFloat3 start = {0, 0, 0}, end = {4, 0, 0};
    BurstTruthResult accepted = 7;
    const BurstStatus status = BurstSampleTrimmedSegment(module, &start, &end, 1.0f, 1.0f, &view, &accepted);
    BurstCloseModule(module);
    if (status != BURST_ABORTED || strcmp(BurstLastErrorType(), "System.IndexOutOfRangeException") != 0)
    {
        snprintf(abortMessage, (size_t)capacity, "segment: status %d, %s", (int)status, BurstLastErrorType());
        return 3;
    }
    snprintf(abortMessage, (size_t)capacity, "%s", BurstLastErrorMessage());
    return 0;
}
