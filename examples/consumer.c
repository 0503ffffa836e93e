/* Calls three kernels of the installed module through the host library's C interface: a scalar
   kernel, a kernel that fills an array, and a value-animation job; then one that fails, to show
   how a failure comes back. Prints what they compute; exits non-zero if anything differs from
   the values worked out by hand in the comments.

     kinema_example [MODULE]      MODULE defaults to the installed module */

#include <kinema/host.h>

#include <stdio.h>
#include <string.h>

#ifndef KINEMA_KERNELS_MODULE
#define KINEMA_KERNELS_MODULE "libkinema_kernels.so"
#endif

static int failures = 0;

static void Expect(int holds, const char* what)
{
    if (!holds)
    {
        fprintf(stderr, "kinema_example: %s\n", what);
        ++failures;
    }
}

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : KINEMA_KERNELS_MODULE;
    KinemaModule* module = NULL;
    if (KinemaOpenModule(path, &module) != KINEMA_OK)
    {
        fprintf(stderr, "kinema_example: %s\n", KinemaLastErrorMessage());
        return 1;
    }

    /* The library and the package that described it belong to one release. */
    printf("kinema_kernels %s\n", KinemaVersion());
#ifdef KINEMA_EXPECTED_VERSION
    Expect(strcmp(KinemaVersion(), KINEMA_EXPECTED_VERSION) == 0,
           "the library's version differs from the package's");
#endif

    /* A scalar kernel: the squared distance of (1, 2, 3) and (4, 6, 3) is 3^2 + 4^2 = 25. */
    const KinemaFloat3 a = {1, 2, 3}, b = {4, 6, 3};
    float distanceSquared = 0;
    Expect(KinemaDistanceSquared3(module, &a, &b, &distanceSquared) == KINEMA_OK, "DistanceSquared3 failed");
    printf("DistanceSquared3((1, 2, 3), (4, 6, 3)) = %g\n", distanceSquared);
    Expect(distanceSquared == 25.0f, "DistanceSquared3 is not 25");

    /* An array kernel: the segment (0, 0, 0)..(4, 0, 0) with 1 trimmed off each end, as three
       points into an array: x = 1, 2 and 3. */
    KinemaFloat3 points[3];
    const KinemaArrayView view = KinemaViewOf(points, 3, NULL);
    const KinemaFloat3 start = {0, 0, 0}, end = {4, 0, 0};
    KinemaTruthResult accepted = 0;
    Expect(KinemaSampleTrimmedSegment(module, &start, &end, 1.0f, 1.0f, &view, &accepted) == KINEMA_OK,
           "SampleTrimmedSegment failed");
    printf("SampleTrimmedSegment: accepted %u, x = %g, %g, %g\n", (unsigned)accepted, points[0].x,
           points[1].x, points[2].x);
    Expect(accepted == 1 && points[0].x == 1 && points[1].x == 2 && points[2].x == 3, "unexpected segment");

    /* A job: 10 animated to 20 along the curve (0, 1) at progress 51 / 255 = 0.2 gives 12;
       smoothing 1 from 0 takes the whole step. */
    float samples[2] = {0, 1}, output[1] = {0};
    KinemaAnimateFloatJobRecord job;
    memset(&job, 0, sizeof job);
    job.from = 10;
    job.to = 20;
    job.progress = 51;
    job.curve.samples = KinemaViewOf(samples, 2, NULL);
    job.smoothing = 1;
    job.output = KinemaViewOf(output, 1, NULL);
    Expect(KinemaAnimateFloatJob(module, &job) == KINEMA_OK, "AnimateFloatJob failed");
    printf("AnimateFloatJob: %g\n", output[0]);
    Expect(output[0] == 12.0f, "AnimateFloatJob did not write 12");

    /* A failure: the same segment into a two-point array fails at its third point. */
    const KinemaArrayView tooShort = KinemaViewOf(points, 2, NULL);
    const KinemaStatus status =
        KinemaSampleTrimmedSegment(module, &start, &end, 1.0f, 1.0f, &tooShort, &accepted);
    printf("SampleTrimmedSegment into 2 points: status %d, %s: %s\n", (int)status, KinemaLastErrorType(),
           KinemaLastErrorMessage());
    Expect(status == KINEMA_ABORTED &&
               strcmp(KinemaLastErrorMessage(), "Index 2 is out of range of '2' Length.") == 0,
           "the failure report differs");

    KinemaCloseModule(module);
    return failures == 0 ? 0 : 1;
}
