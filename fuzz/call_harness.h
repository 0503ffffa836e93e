// The harness of the array kernels' fuzz targets: each runs one decoded kernel call on the
// module and on its reference build (every fast path compiled out), each over fresh copies of
// the same engine arrays, and checks both against the access oracle and against each other.
// Three parts, by job:
//   fuzz_engine.h   the two builds, started by the module-against-reference recorder
//   call_case.h     the call's arrays: decoded, laid out with guards, and run
//   call_checks.h   the oracle's and the reference build's checks of what a run observed
#pragma once

#include "fuzz/call_case.h"
#include "fuzz/call_checks.h"
#include "fuzz/fuzz_engine.h"
