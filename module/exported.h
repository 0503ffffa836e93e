// Marks a C++ function as one of the module's exports. Everything else stays internal:
// the Linux module is built with hidden visibility and a version script, the Windows
// module exports only what carries this mark or a linker directive.
// It also gives the function the engine's calling convention.
#pragma once

#include "module/engine_abi.h"

#if defined(_WIN32)
#define BURST_EXPORTED __attribute__((dllexport)) BURST_ENGINE_ABI
#else
#define BURST_EXPORTED __attribute__((visibility("default"))) BURST_ENGINE_ABI
#endif
