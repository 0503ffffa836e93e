// The kernels of the module the stand-in has started, typed by the export registry.
#pragma once

#include "host/kernel_registry.h"
#include "tools/engine/engine.h"

namespace standin
{

// Export Tag of the module built beside this executable (SharedModule()).
template <kinema::exports::Export Tag> kinema::exports::Body<Tag> Kernel()
{
    return kinema::exports::Kernel<Tag>(SharedModule());
}

} // namespace standin
