#include "tools/engine/module_file.h"

#include <filesystem>

namespace standin
{

std::string ReferenceModulePath()
{
#if defined(_WIN32)
    constexpr const char fileName[] = "burst_kernels_reference.dll";
#else
    constexpr const char fileName[] = "libburst_kernels_reference.so";
#endif
    return (std::filesystem::path(burst::host::ExecutableDirectory()) / fileName).string();
}

} // namespace standin
