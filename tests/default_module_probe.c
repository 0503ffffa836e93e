/* kinema_default_module_probe [MODULE]: opens MODULE, or without one the default module, through
   the host library it is linked with, and calls DistanceSquared3 of (1, 2, 3) and (4, 6, 3).
   Prints "opened: 25" or "refused <status>: <message>" (tests/default_module_test.py reads it). */

#include "kinema/host.h"

#include <stdio.h>

int main(int argc, char** argv)
{
    KinemaModule* module = NULL;
    const KinemaStatus status = KinemaOpenModule(argc > 1 ? argv[1] : NULL, &module);
    if (status != KINEMA_OK)
    {
        printf("refused %d: %s\n", (int)status, KinemaLastErrorMessage());
        return 1;
    }
    const KinemaFloat3 a = {1, 2, 3}, b = {4, 6, 3};
    float distance = 0;
    if (KinemaDistanceSquared3(module, &a, &b, &distance) != KINEMA_OK)
    {
        printf("call failed: %s\n", KinemaLastErrorMessage());
        return 1;
    }
    printf("opened: %g\n", (double)distance);
    KinemaCloseModule(module);
    return 0;
}
