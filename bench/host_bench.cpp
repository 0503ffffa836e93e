// What the host library's C call function adds to a kernel call: DistanceSquared3 through
// KinemaDistanceSquared3 (argument checks, the export looked up by index, a try block) against
// the same export called through the C++ kernel table.

#include "kinema/host.h"
#include "kinema/host.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{

// The host library starts a module file once per process: it gets a copy of its own, apart from
// the one the engine stand-in starts for the other benchmarks.
const kinema::host::Module& HostModule()
{
    static const kinema::host::Module module = []
    {
        const std::filesystem::path source(kinema::host::DefaultModulePath());
        const auto copy =
            std::filesystem::temp_directory_path() / ("kinema-host-bench" + source.extension().string());
        std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
        return kinema::host::Module(copy.string());
    }();
    return module;
}

void DistanceSquared3ThroughKernelTable(benchmark::State& state)
{
    const auto kernel = HostModule().Kernels().DistanceSquared3;
    KinemaFloat3 a{1, 2, 3}, b{4, 6, 3};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(kernel(&a, &b));
    }
}

void DistanceSquared3ThroughCCall(benchmark::State& state)
{
    KinemaModule* module = nullptr;
    KinemaOpenModule(HostModule().Path().c_str(), &module);
    KinemaFloat3 a{1, 2, 3}, b{4, 6, 3};
    float d = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(KinemaDistanceSquared3(module, &a, &b, &d));
        benchmark::DoNotOptimize(d);
    }
    KinemaCloseModule(module);
}

} // namespace

BENCHMARK(DistanceSquared3ThroughKernelTable);
BENCHMARK(DistanceSquared3ThroughCCall);
