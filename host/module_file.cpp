// Loading a module file with the platform loader, and where to find one.

#include "kinema/host.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace kinema::host
{

namespace
{

#if defined(_WIN32)
constexpr const char ModuleFileName[] = "kinema_kernels.dll";
#else
constexpr const char ModuleFileName[] = "libkinema_kernels.so";
#endif

} // namespace

std::string ExecutableDirectory()
{
#if defined(_WIN32)
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return std::filesystem::path(std::string(buffer, length)).parent_path().string();
#else
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
#endif
}

ModuleFile::ModuleFile(const std::string& path) : path_(path)
{
#if defined(_WIN32)
    handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (handle_ == nullptr) throw std::runtime_error("LoadLibrary refused " + path);
#else
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen refused ") + dlerror());
#endif
}

ModuleFile::~ModuleFile()
{
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
    if (ownsFile_)
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

void* ModuleFile::Find(const char* name) const
{
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

void* ModuleFile::FindOrThrow(const char* name) const
{
    void* const address = Find(name);
    if (address == nullptr) throw std::runtime_error(std::string("the module does not export ") + name);
    return address;
}

std::string DefaultModulePath()
{
    if (const char* chosen = std::getenv("KINEMA_MODULE"); chosen != nullptr && *chosen != '\0')
        return chosen;
    return (std::filesystem::path(ExecutableDirectory()) / ModuleFileName).string();
}

std::unique_ptr<ModuleFile> LoadPrivateCopy(const std::string& path)
{
    static std::atomic<int> copies{0};
#if defined(_WIN32)
    const auto process = static_cast<long>(GetCurrentProcessId());
#else
    const auto process = static_cast<long>(getpid());
#endif
    const std::filesystem::path source(path);
    const std::filesystem::path copy = std::filesystem::temp_directory_path() /
                                       (source.stem().string() + "-" + std::to_string(process) + "-" +
                                        std::to_string(copies++) + source.extension().string());
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    auto module = std::make_unique<ModuleFile>(copy.string());
    module->ownsFile_ = true;
    return module;
}

} // namespace kinema::host
