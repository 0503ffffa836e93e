// Marks a C++ function as one of the module's exports. Everything else stays internal:
// the Linux module is built with hidden visibility and a version script, the Windows
// module exports only what carries this mark or a linker directive.
#pragma once

#if defined(_WIN32)
#define KINEMA_EXPORTED __attribute__((dllexport))
#else
#define KINEMA_EXPORTED __attribute__((visibility("default")))
#endif
