/*
 * Builds the reference module's path: the platform's library file name beside the running
 * executable.
 */
#include "tools/engine/module_file.h"

#include <filesystem>

namespace standin
{

std::string ReferenceModulePath()
{
#if defined(_WIN32)
    constexpr const char fileName[] = "kinema_kernels_reference.dll";
#else
    constexpr const char fileName[] = "libkinema_kernels_reference.so";
#endif
    return (std::filesystem::path(kinema::host::ExecutableDirectory()) / fileName).string();
}

} // namespace standin
