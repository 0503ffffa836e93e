// The kernels of the module the recording engine has started, typed by the export registry.
// Apart from the recording engine, so that code that must not see the kernels' own headers
// (the benchmarks' plain references) can use the engine.
#pragma once

#include "support/kernel_registry.h"
#include "support/recording_engine.h"

namespace recording
{

// Export Tag of the module built beside this executable (SharedModule()).
template <kinema::exports::Export Tag> kinema::exports::Body<Tag> Kernel()
{
    return kinema::exports::Kernel<Tag>(SharedModule());
}

} // namespace recording
