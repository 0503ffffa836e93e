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
#include <link.h>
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
// Where an installed tree keeps the module: <libdir>/kinema_kernels/, beside the host library
// in <libdir> (lib/<multiarch triplet>), whose path from <prefix>/bin the build passes in.
constexpr const char InstalledModuleDirectory[] = "kinema_kernels";
#ifndef KINEMA_INSTALL_LIBDIR
// The fallback when the build passes no libdir, so a program in <prefix>/bin looks under
// <prefix>/lib/kinema_kernels.
#define KINEMA_INSTALL_LIBDIR "lib"
#endif
#endif

// The file this library's code was loaded from: the shared library (the DLL), or the program it
// is linked into.
struct HostLibraryFile
{
    std::filesystem::path path;
    // True when this code sits in the running program itself, not in a shared library or DLL.
    bool program = false;
};

HostLibraryFile FindHostLibraryFile()
{
    // Its address lies inside this library's image, so asking the loader which file holds that
    // address names the host library.
    static const int inThisLibrary = 0;
#if defined(_WIN32)
    HMODULE handle = nullptr;
    char buffer[MAX_PATH];
    // UNCHANGED_REFCOUNT takes the handle without a reference, so nothing has to be freed.
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&inThisLibrary), &handle))
    {
        const DWORD length = GetModuleFileNameA(handle, buffer, MAX_PATH);
        // A length equal to MAX_PATH means the name was cut short. Comparing the handle with the
        // program's own handle tells the DLL case from the program case.
        if (length > 0 && length < MAX_PATH)
            return {std::filesystem::path(std::string(buffer, length)), handle == GetModuleHandleA(nullptr)};
    }
    // Only the parent directory of this path is used, so the file name merely places it in the
    // executable's directory.
    return {std::filesystem::path(ExecutableDirectory()) / "kinema_host", true};
#else
    Dl_info info{};
    link_map* map = nullptr;
    // The program's own entry has an empty name; the loader's name of a library may be relative.
    if (dladdr1(&inThisLibrary, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 &&
        map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0')
    {
        std::error_code ignored;
        // A relative loader name is resolved against the current directory; a failure yields an
        // empty path instead of throwing.
        return {std::filesystem::absolute(map->l_name, ignored), false};
    }
    return {std::filesystem::read_symlink("/proc/self/exe"), true};
#endif
}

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
    // RTLD_NOW resolves every symbol during the load, so a missing one fails here and not at a
    // first kernel call. Loading the same path again returns the same handle, which Module relies
    // on to share a started instance.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen refused ") + dlerror());
#endif
}

// The file is removed only after the unload, since Windows keeps a loaded DLL's file locked.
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

std::vector<std::string> ModulePlacesBesideHostLibrary()
{
    const HostLibraryFile host = FindHostLibraryFile();
    const std::filesystem::path directory = host.path.parent_path();
#if defined(_WIN32)
    return {(directory / ModuleFileName).string()};
#else
    std::vector<std::string> places{(directory / InstalledModuleDirectory / ModuleFileName).string(),
                                    (directory / ModuleFileName).string()};
    // The ".." path is folded by lexically_normal: /opt/k/bin/app gives
    // /opt/k/lib/kinema_kernels/libkinema_kernels.so.
    if (host.program) // installed in <prefix>/bin
        places.push_back(
            (directory / ".." / KINEMA_INSTALL_LIBDIR / InstalledModuleDirectory / ModuleFileName)
                .lexically_normal()
                .string());
    return places;
#endif
}

std::string DefaultModulePath()
{
    // A set variable wins without any existence check, and an empty value counts as unset.
    if (const char* chosen = std::getenv("KINEMA_MODULE"); chosen != nullptr && *chosen != '\0')
        return chosen;
    const std::vector<std::string> places = ModulePlacesBesideHostLibrary();
    std::string tried;
    for (const std::string& place : places)
    {
        std::error_code ignored;
        // The error_code overload makes an unreadable place count as absent instead of throwing.
        if (std::filesystem::is_regular_file(place, ignored)) return place;
        tried += (tried.empty() ? "" : ", ") + place;
    }
    throw ModuleRefused("no kinema_kernels module: the environment variable KINEMA_MODULE names none, and "
                        "none is installed beside the host library (" +
                        tried + ")");
}

std::unique_ptr<ModuleFile> LoadPrivateCopy(const std::string& path)
{
    // A process-wide counter plus the process id give each copy a distinct name: for
    // /x/libkinema_kernels.so in process 1234, the first copy is
    // <temp>/libkinema_kernels-1234-0.so. The loader sees a new path and so loads a fresh
    // instance.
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
    // Overwriting replaces a leftover copy from an earlier process that had the same id.
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    auto module = std::make_unique<ModuleFile>(copy.string());
    // Set only once the load has succeeded, so the ModuleFile destructor deletes the copy when it
    // unloads it.
    module->ownsFile_ = true;
    return module;
}

} // namespace kinema::host
