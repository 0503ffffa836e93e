// What each kernel's externals initialiser asks the engine's resolver for, in order: the
// engine's abort, then what its export-table row's Needs column names. The one expansion of
// that column: the module resolves by it, and the host library expects by it.
//
//   KINEMA_ENGINE_NEEDS(needs, X) expands X(name, slot) for each name in order, slot being the
//   HostEntries member the answer goes into.
#pragma once

#include "module/engine_names.h"

#define KINEMA_ENGINE_NEEDS(needs, X) X(KINEMA_ABORT_NAME, abortEntry) KINEMA_NEEDS_##needs(X)

#define KINEMA_NEEDS_NOTHING_MORE(X)
#define KINEMA_NEEDS_WRITE_CHECK(X) X(KINEMA_CHECK_WRITE_NAME, checkWriteEntry)
#define KINEMA_NEEDS_WRITE_AND_READ_CHECKS(X)                                                               \
    KINEMA_NEEDS_WRITE_CHECK(X) X(KINEMA_CHECK_READ_NAME, checkReadEntry)
#define KINEMA_NEEDS_VECTOR3_SLERP(X) X(KINEMA_VECTOR3_SLERP_NAME, vector3SlerpEntry)
