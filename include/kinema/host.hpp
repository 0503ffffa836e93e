// The kinema_kernels host library for C++: loads a module file, checks that it keeps the
// module's contract, starts it as the engine would and calls its kernels from any thread.
//
//   kinema::host::Module module("/usr/lib/x86_64-linux-gnu/kinema_kernels/libkinema_kernels.so");
//   const KinemaFloat3 a{1, 2, 3}, b{4, 6, 3};
//   float d = module.Kernels().DistanceSquared3(&a, &b); // 25
//
// A kernel that fails (an index outside an array's range) throws KernelAbort with the report's
// exception type name and message; the thread's context chain is restored before it is thrown.
// Everything the module needs from an engine is supplied here: the name resolver, a context
// chain head per thread, the array safety checks (which let every access go ahead unless a
// handler says otherwise) and the engine's vector slerp.
//
// The C interface is kinema/host.h; the records and every kernel's function type are in
// kinema/kernels.h.
#pragma once

#include "kinema/kernels.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kinema::host
{

// ---- Failures ----------------------------------------------------------------------------

// A kernel's failure report: the exception type name (such as
// "System.IndexOutOfRangeException") and the message, exactly as the module composed them.
class KernelAbort : public std::exception
{
  public:
    KernelAbort(std::string typeName, std::string message);
    const char* what() const noexcept override { return what_.c_str(); } // "type: message"

    std::string typeName;
    std::string message;

  private:
    std::string what_;
};

// A file that cannot be used as a module: unreadable, malformed, or not keeping the module's
// contract. The message names the file and the first rule it breaks.
class ModuleRefused : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// ---- What a module file says about itself ----------------------------------------------------

enum class BinaryFormat
{
    Elf64,             // an ELF 64-bit object (the Linux module)
    PortableExecutable // a PE32+ image (the Windows module)
};

// The format this platform's loader takes: the only one Module opens here.
#if defined(_WIN32)
inline constexpr BinaryFormat NativeFormat = BinaryFormat::PortableExecutable;
#else
inline constexpr BinaryFormat NativeFormat = BinaryFormat::Elf64;
#endif

// The architecture this platform's loader takes (as BinaryFacts::architecture names it): the
// only one Module opens here. The Linux module is built for x86-64 and for AArch64, the Windows
// module for x86-64.
#if defined(__aarch64__)
inline constexpr const char* NativeArchitecture = "AArch64";
#else
inline constexpr const char* NativeArchitecture = "x86-64";
#endif

// Read from the file's bytes alone, without loading it, so either artifact can be inspected on
// either platform. The reader never reads past the bytes it is given: a truncated or corrupted
// file is refused with ModuleRefused, never read out of bounds.
struct BinaryFacts
{
    BinaryFormat format = BinaryFormat::Elf64;
    bool isPortableExecutable = false;
    std::uint16_t machine = 0;                  // ELF e_machine or PE Machine
    std::string architecture;                   // "x86-64", "AArch64", or the number for any other
    std::uint16_t elfType = 0;                  // ELF e_type (3: shared object)
    bool isDll = false;                         // PE: the image is marked a DLL, not an executable
    std::vector<std::string> exports;           // ELF: defined global dynamic symbols; PE: export names
    std::vector<std::string> imports;           // ELF: undefined dynamic symbols; PE: imported DLL names
    std::uint32_t entryPoint = 0;               // PE AddressOfEntryPoint
    std::uint32_t importDirectorySize = 0;      // PE import data directory size
    std::vector<std::uint32_t> exportAddresses; // PE: the RVA of each export, in order
    std::vector<std::pair<std::uint32_t, std::uint32_t>> unwindRanges; // PE .pdata: [begin, end) RVAs

    // PE: whether the function at rva has unwind information.
    bool HasUnwindInformation(std::uint32_t rva) const;
};

BinaryFacts ReadBinaryFacts(const std::string& path);
BinaryFacts ReadBinaryFacts(const unsigned char* bytes, std::size_t size);

// Every name a module exports: kinema.initialize, kinema.setup_extra, and for every kernel its
// hash and its two initialisers (218 names).
std::vector<std::string> ExpectedExportNames();

// The engine names a module's start-up asks the resolver for, in order: for each kernel, in the
// order of KernelList, the engine's abort, then the array checks or the slerp it uses (90 names).
std::vector<std::string> ExpectedEngineNames();

// How a file measures against the module's contract: an x86-64 or AArch64 ELF shared object or
// an x86-64 PE32+ DLL exporting exactly the expected names; a DLL also imports nothing, has no entry point
// and unwind information for every export.
struct ContractReport
{
    std::vector<std::string> missingExports;
    std::vector<std::string> extraExports;
    std::vector<std::string> violations; // one line each, in the order above

    bool Kept() const { return violations.empty(); }
};

ContractReport CheckContract(const BinaryFacts& facts);

// What Module checks before the platform loader sees a file: reads its facts and refuses it,
// with ModuleRefused naming the file and the rule, when it cannot be read, breaks the contract,
// is the other platform's module or is built for another architecture than this host's. For tools that load a
// module their own way.
BinaryFacts CheckModuleFile(const std::string& path);

// ---- The kernels ---------------------------------------------------------------------------

// One per kernel export, in the order the module starts them. name is the kernel's name, with
// "_2" appended for the second export of a name (ApproximatelyEqual3_2).
struct KernelInfo
{
    const char* name;
    const char* hash;
};

const std::vector<KernelInfo>& KernelList();

// The kernel called nameOrHash (a name as in KernelList, or a 32-digit hash), or nullptr.
const KernelInfo* FindKernel(std::string_view nameOrHash);

// Every kernel's export, typed.
struct KernelTable
{
#define KINEMA_HOST_KERNEL_MEMBER(name, hash) Kinema##name##Fn name;
    KINEMA_KERNEL_EXPORTS(KINEMA_HOST_KERNEL_MEMBER)
#undef KINEMA_HOST_KERNEL_MEMBER
};

// ---- Loading -------------------------------------------------------------------------------

// A module file loaded by the platform loader (dlopen, LoadLibrary) and nothing more: no
// check, no start-up. For tools that drive start-up themselves; everyone else uses Module.
class ModuleFile
{
  public:
    // Throws std::runtime_error when the loader refuses the file.
    explicit ModuleFile(const std::string& path);
    // Unloads the module; a private copy's file is deleted with it.
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    const std::string& Path() const { return path_; }
    void* Handle() const { return handle_; }

    // The address exported under name, or nullptr.
    void* Find(const char* name) const;

    // As Find, but throws std::runtime_error when the name is not exported.
    template <typename Function> Function Get(const char* name) const
    {
        return reinterpret_cast<Function>(FindOrThrow(name));
    }

  private:
    void* FindOrThrow(const char* name) const;

    std::string path_;
    void* handle_;
    bool ownsFile_ = false;

    friend std::unique_ptr<ModuleFile> LoadPrivateCopy(const std::string& path);
};

// Loads a copy of the module file under a new name: an instance with its own, untouched
// start-up state, whatever the process did with other instances.
std::unique_ptr<ModuleFile> LoadPrivateCopy(const std::string& path);

// The module a caller gets without naming one: the file the environment variable KINEMA_MODULE
// names when it is set (and not empty), else the first that exists of the places beside this
// host library's own file (the shared library or DLL, or the program it is linked into): on Linux
// <dir>/kinema_kernels/libkinema_kernels.so (an installed tree: the library in <prefix>/<libdir>),
// <dir>/libkinema_kernels.so (a build tree, a Python wheel) and, for a program linking the static
// library, <dir>/../<libdir>/kinema_kernels/libkinema_kernels.so (the program in <prefix>/bin);
// on Windows <dir>\kinema_kernels.dll. Found from the library's file, so a moved
// tree still works. Throws ModuleRefused naming both, the variable and the places, when neither
// gives a file.
std::string DefaultModulePath();

// The places DefaultModulePath looks beside the host library, in order.
std::vector<std::string> ModulePlacesBesideHostLibrary();

// The directory of the running executable.
std::string ExecutableDirectory();

struct EngineFunctions;

// A module file, checked and started: kinema.initialize with this library's resolver, then
// kinema.setup_extra with its chain accessor. Opening a file that is already open in the process
// shares the started instance (the module must be started once). Close every Module before the
// threads that call it are gone; kernels may be called from any number of threads at once.
class Module
{
  public:
    // Refuses, with ModuleRefused naming the rule broken, a file that is missing or unreadable,
    // is not an ELF or PE file, is for another architecture or the other platform, does not
    // export exactly the module's names, is a DLL with imports, an entry point or an export
    // without unwind information, or asks the engine for a function this library does not have.
    explicit Module(const std::string& path);
    // The default module (DefaultModulePath): the one KINEMA_MODULE names, else the one installed
    // beside this library. Refuses with ModuleRefused naming both places when there is none.
    Module();
    // The same checks, then a private copy of the file (LoadPrivateCopy) loaded and started with
    // engine's functions instead of this library's: an instance no other Module shares, for
    // tools and tests that stand in for part of the engine.
    Module(const std::string& path, const EngineFunctions& engine);
    ~Module();
    Module(Module&&) noexcept;
    Module& operator=(Module&&) noexcept;

    const std::string& Path() const;
    const BinaryFacts& Facts() const;

    // The engine names the module resolved during its start-up, in the order it asked.
    const std::vector<std::string>& ResolvedNames() const;

    const KernelTable& Kernels() const;

    // The export address of the kernel called nameOrHash; throws std::invalid_argument for a
    // name that is no kernel's.
    void* KernelAddress(std::string_view nameOrHash) const;
    template <typename Function> Function Kernel(std::string_view nameOrHash) const
    {
        return reinterpret_cast<Function>(KernelAddress(nameOrHash));
    }

    // The export addresses in the order of KernelList.
    void* const* KernelAddresses() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// ---- Engine arrays -------------------------------------------------------------------------

// A whole-range view of length elements at elements, with a safety handle issued against
// versionWord: accesses go ahead without a check while the word keeps its value; set bit 0 of
// the word to send every read to the safety check, bit 1 every write, or move it on by 8 to
// send both. Without a word the library's own applies, which never changes. The elements and
// the word must outlive every call that gets the view.
KinemaArrayView ViewOf(void* elements, std::int32_t length, const std::uint32_t* versionWord = nullptr);

template <typename Element>
KinemaArrayView ViewOf(std::vector<Element>& elements, const std::uint32_t* versionWord = nullptr)
{
    if (elements.size() > 0x7FFFFFFFu)
        throw std::length_error("an engine array holds at most 2^31 - 1 elements");
    return ViewOf(elements.data(), static_cast<std::int32_t>(elements.size()), versionWord);
}

// The same view with its allowed range narrowed to [minIndex, maxIndex].
KinemaArrayView Narrowed(KinemaArrayView view, std::int32_t minIndex, std::int32_t maxIndex);

// ---- Engine functions ------------------------------------------------------------------------

enum class Access
{
    Read,
    Write
};

// Called when an access test finds the array's safety handle out of date. Return true to let
// the access go ahead (what happens without a handler), false to refuse it: the kernel then
// leaves with KernelAbort "System.InvalidOperationException", its chain record unlinked.
// Process-wide; called on the kernel's thread; set it before the calls it should see.
using SafetyCheckHandler = std::function<bool(Access access, const KinemaSafetyHandle& handle)>;
void SetSafetyCheckHandler(SafetyCheckHandler handler);

// The kinema_kernels release this library belongs to, e.g. "1.0.0" (KinemaVersion in C).
const char* Version();

// The engine functions this library supplies.
[[noreturn]] void Abort(const char* typeName, const char* message); // throws KernelAbort
void CheckRead(const void* safetyHandleCopy);
void CheckWrite(const void* safetyHandleCopy);
void Vector3Slerp(const KinemaFloat3* a, const KinemaFloat3* b, float t, KinemaFloat3* result);
void** ThreadChainHead(); // the calling thread's chain-head slot

// The engine a module is started with: the four functions its start-up resolves by name, and
// the accessor of the calling thread's chain head. The defaults are this library's own; a
// caller that needs other behaviour (recording the checks, throwing from them) replaces some.
// The functions may be called from any thread, and must stay callable while the module is.
struct EngineFunctions
{
    void (*abort)(const char* typeName, const char* message) = &Abort; // must not return
    void (*checkWrite)(const void* safetyHandleCopy) = &CheckWrite;
    void (*checkRead)(const void* safetyHandleCopy) = &CheckRead;
    void (*vector3Slerp)(const KinemaFloat3* a, const KinemaFloat3* b, float t,
                         KinemaFloat3* result) = &Vector3Slerp;
    void** (*chainHead)() = &ThreadChainHead;
};

// What engine hands a module for the engine name name, or nullptr for a name it does not know.
void* EngineFunction(const EngineFunctions& engine, const char* name);

// The engine's start-up of a loaded module file, which must run once per loaded instance:
// kinema.initialize with a resolver that hands out engine's functions by name, then
// kinema.setup_extra with engine.chainHead. Returns the names the module asked for, in order.
// A module that asks for a name the engine does not know is refused with ModuleRefused before
// kinema.setup_extra runs. Module does this for its files; tools that load a file themselves
// (ModuleFile, LoadPrivateCopy) call it.
std::vector<std::string> StartModule(const ModuleFile& file, const EngineFunctions& engine = {});

} // namespace kinema::host
