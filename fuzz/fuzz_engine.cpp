/*
 * Loads the module and its reference build once each, from the files the recorder provides, and
 * fills each one's kernel table with every export the registry lists. The loaded modules are
 * heap-allocated and held by function statics, so both stay loaded until the process exits;
 * LLVMFuzzerInitialize calls both accessors before any input runs.
 */
#include "fuzz/fuzz_engine.h"

#include "support/kernel_registry.h"
#include "support/reference_recorder.h"

namespace fuzz
{

namespace
{

const LoadedModule* Load(const char* label, const kinema::host::ModuleFile& file)
{
    auto* module = new LoadedModule{label, &file, {}};
// Expands once per export in KINEMA_KERNEL_EXPORTS, typing each kernel from the file by its export
// name.
#define FUZZ_FILL(kernelName, kernelHash)                                                                    \
    module->kernels.kernelName = kinema::exports::CKernel<kinema::exports::kernelName>(file);
    KINEMA_KERNEL_EXPORTS(FUZZ_FILL)
#undef FUZZ_FILL
    return module;
}

} // namespace

const LoadedModule& RealModule()
{
    static const LoadedModule* module = Load("module", recording::RecordedModule());
    return *module;
}

const LoadedModule& ReferenceModule()
{
    static const LoadedModule* module = Load("reference build", recording::RecordedReference());
    return *module;
}

} // namespace fuzz

// Both builds load before the first input, so that no input's run pays for it.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::RealModule();
    fuzz::ReferenceModule();
    return 0;
}
