/* The host library's C interface, used from C: the header must compile as C, and a kernel's
   failure must come back as a status through these C frames. */

#include "kinema/host.h"
#include "module/engine_names.h"

#include <stdio.h>
#include <string.h>

/* DistanceSquared3 of (1, 2, 3) and (4, 6, 3), then SampleTrimmedSegment into a two-point array,
   which fails at its third point. 0 when both behave; otherwise why not, in abortMessage. */
int RunFromC(const char* modulePath, float* distance, char* abortMessage, int capacity)
{
    KinemaModule* module = NULL;
    if (KinemaOpenModule(modulePath, &module) != KINEMA_OK)
    {
        snprintf(abortMessage, (size_t)capacity, "open: %s", KinemaLastErrorMessage());
        return 1;
    }
    const KinemaFloat3 a = {1, 2, 3}, b = {4, 6, 3};
    if (KinemaDistanceSquared3(module, &a, &b, distance) != KINEMA_OK)
    {
        snprintf(abortMessage, (size_t)capacity, "distance: %s", KinemaLastErrorMessage());
        KinemaCloseModule(module);
        return 2;
    }
    KinemaFloat3 points[2];
    const KinemaArrayView view = KinemaViewOf(points, 2, NULL);
    const KinemaFloat3 start = {0, 0, 0}, end = {4, 0, 0};
    KinemaTruthResult accepted = 7;
    const KinemaStatus status =
        KinemaSampleTrimmedSegment(module, &start, &end, 1.0f, 1.0f, &view, &accepted);
    KinemaCloseModule(module);
    if (status != KINEMA_ABORTED || strcmp(KinemaLastErrorType(), KINEMA_INDEX_OUT_OF_RANGE_NAME) != 0)
    {
        snprintf(abortMessage, (size_t)capacity, "segment: status %d, %s", (int)status,
                 KinemaLastErrorType());
        return 3;
    }
    snprintf(abortMessage, (size_t)capacity, "%s", KinemaLastErrorMessage());
    return 0;
}
