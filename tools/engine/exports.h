// The module's export set as tools and tests see it, derived from the export table.
#pragma once

#include "host/kernel_registry.h"
#include "kinema/host.hpp"
#include "tools/engine/engine.h"

#include <string>
#include <vector>

namespace standin
{

struct KernelRow
{
    const char* hash;
    const char* name;
};

inline constexpr KernelRow KernelRows[] = {
#define KERNEL(hash, name, body, needs) {#hash, #name},
#include "module/export_table.h"
};

// Every name the module exports: the kernels, both initialisers of every kernel,
// kinema.initialize and kinema.setup_extra.
using kinema::host::ExpectedExportNames;

// The hashes of the exports named name (a name may have two exports).
std::vector<std::string> HashesOf(const std::string& name);

// Export Tag of the module built beside this executable (SharedModule()).
template <kinema::exports::Export Tag> kinema::exports::Body<Tag> Kernel()
{
    return kinema::exports::Kernel<Tag>(SharedModule());
}

} // namespace standin
