/* kinema_c_batch_tests MODULE: the batched C calls' checks (tests/c_batch.c) from a C program
   linking the host library as a program outside the tree does: the shared library on Linux, the
   DLL through its import library on Windows. The failure in the middle of a batch needs a
   stand-in engine, which only the suite can start a module with. */

#include "tests/c_batch.h"

#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: kinema_c_batch_tests MODULE\n");
        return 2;
    }
    KinemaModule* module = NULL;
    if (KinemaOpenModule(argv[1], &module) != KINEMA_OK)
    {
        fprintf(stderr, "kinema_c_batch_tests: %s\n", KinemaLastErrorMessage());
        return 1;
    }
    struct
    {
        const char* name;
        int (*check)(const KinemaModule* module, char* why, size_t capacity);
    } const checks[] = {{"batches leave memory as the single calls do", CheckBatchesMatchSingleCalls},
                        {"batches refuse before running anything", CheckBatchRefusals}};
    int failed = 0;
    for (size_t c = 0; c < sizeof checks / sizeof checks[0]; ++c)
    {
        char why[512] = "";
        const int faults = checks[c].check(module, why, sizeof why);
        printf("%s: %s", checks[c].name, faults == 0 ? "ok\n" : "");
        if (faults != 0) printf("%d faults, the first: %s\n", faults, why);
        failed += faults != 0;
    }
    KinemaCloseModule(module);
    return failed;
}
