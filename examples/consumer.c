/* Calls three kernels of the installed module through the host library's C interface: a scalar
   kernel, a kernel that fills an array, and a value-animation job; then one that fails, to show
   how a failure comes back. Prints what they compute; exits non-zero if anything differs from
   the values worked out by hand in the comments.

     burst_example [MODULE]      MODULE defaults to the installed module */

#include <burst/host.h>

#include <stdio.h>
#include <string.h>

#ifndef BURST_KERNELS_MODULE
#define BURST_KERNELS_MODULE "libburst_kernels.so"
#endif

static int failures = 0;

static void Expect(int holds, const char* what)
{
    if (!holds)
    {
        fprintf(stderr, "burst_example: %s\n", what);
        ++failures;
    }
}

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : BURST_KERNELS_MODULE;
    BurstModule* module = NULL;
    if (BurstOpenModule(path, &module) != BURST_OK)
    {
        fprintf(stderr, "burst_example: %s\n", BurstLastErrorMessage());
        return 1;
    }

    /* A scalar kernel: the squared distance of (1, 2, 3) and (4, 6, 3) is 3^2 + 4^2 = 25. */
    const BurstFloat3 a = {1, 2, 3}, b = {4, 6, 3};
    float distanceSquared = 0;
    Expect(BurstDistanceSquared3(module, &a, &b, &distanceSquared) == BURST_OK, "DistanceSquared3 failed");
    printf("DistanceSquared3((1, 2, 3), (4, 6, 3)) = %g\n", distanceSquared);
    Expect(distanceSquared == 25.0f, "DistanceSquared3 is not 25");

    /* An array kernel: the segment (0, 0, 0)..(4, 0, 0) with 1 trimmed off each end, as three
       points into an array: x = 1, 2 and 3. */
    BurstFloat3 points[3];
    const BurstArrayView view = BurstViewOf(points, 3, NULL);
    const BurstFloat3 start = {0, 0, 0}, end = {4, 0, 0};
    BurstTruthResult accepted = 0;
    Expect(BurstSampleTrimmedSegment(module, &start, &end, 1.0f, 1.0f, &view, &accepted) == BURST_OK,
           "SampleTrimmedSegment failed");
    printf("SampleTrimmedSegment: accepted %u, x = %g, %g, %g\n", (unsigned)accepted, points[0].x,
           points[1].x, points[2].x);
    Expect(accepted == 1 && points[0].x == 1 && points[1].x == 2 && points[2].x == 3, "unexpected segment");

    /* A job: 10 animated to 20 along the curve (0, 1) at progress 51 / 255 = 0.2 gives 12;
       smoothing 1 from 0 takes the whole step. */
    float samples[2] = {0, 1}, output[1] = {0};
    BurstAnimateFloatJobRecord job;
    memset(&job, 0, sizeof job);
    job.from = 10;
    job.to = 20;
    job.progress = 51;
    job.curve.samples = BurstViewOf(samples, 2, NULL);
    job.smoothing = 1;
    job.output = BurstViewOf(output, 1, NULL);
    Expect(BurstAnimateFloatJob(module, &job) == BURST_OK, "AnimateFloatJob failed");
    printf("AnimateFloatJob: %g\n", output[0]);
    Expect(output[0] == 12.0f, "AnimateFloatJob did not write 12");

    /* A failure: the same segment into a two-point array fails at its third point. */
    const BurstArrayView tooShort = BurstViewOf(points, 2, NULL);
    const BurstStatus status =
        BurstSampleTrimmedSegment(module, &start, &end, 1.0f, 1.0f, &tooShort, &accepted);
    printf("SampleTrimmedSegment into 2 points: status %d, %s: %s\n", (int)status, BurstLastErrorType(),
           BurstLastErrorMessage());
    Expect(status == BURST_ABORTED &&
               strcmp(BurstLastErrorMessage(), "Index 2 is out of range of '2' Length.") == 0,
           "the failure report differs");

    BurstCloseModule(module);
    return failures == 0 ? 0 : 1;
}
