// The fuzzer's engine: the module beside the fuzzer and its reference build, each a private
// instance started by the module-against-reference recorder (support/reference_recorder.h:
// the recording engine's abort, chain head and slerp, with checks that log each call's accesses
// and can refuse one), with every export typed by the public header.
#pragma once

#include "kinema/host.hpp"

namespace fuzz
{

// A started module and its kernels.
struct LoadedModule
{
    const char* label;
    const kinema::host::ModuleFile* file;
    kinema::host::KernelTable kernels{};
};

const LoadedModule& RealModule();
const LoadedModule& ReferenceModule();

} // namespace fuzz
