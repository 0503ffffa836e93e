// Opening a module: the file is checked before the platform loader sees it, then loaded and
// started once per process, then its kernels are looked up once.

#include "kinema/host.hpp"
#include "module/engine_names.h"

#include <array>
#include <map>
#include <mutex>

namespace kinema::host
{

void* UnknownEngineFunctionAddress();

namespace
{

// The engine and the list of asked names of the start-up running on this thread: the resolver
// the module calls is a plain function, with no argument to carry them.
thread_local const EngineFunctions* startingEngine = nullptr;
thread_local std::vector<std::string>* askedNames = nullptr;

void* ResolveForStart(const char* name)
{
    askedNames->emplace_back(name != nullptr ? name : "");
    void* const function = EngineFunction(*startingEngine, name);
    return function != nullptr ? function : UnknownEngineFunctionAddress();
}

} // namespace

std::vector<std::string> StartModule(const ModuleFile& file, const EngineFunctions& engine)
{
    using Initialize = void* (*)(void* (*)(const char*));
    using SetupExtra = void* (*)(void** (*)());
    const auto initialize = file.Get<Initialize>(KINEMA_INITIALIZE_NAME);
    const auto setupExtra = file.Get<SetupExtra>(KINEMA_SETUP_EXTRA_NAME);

    std::vector<std::string> names;
    struct Starting
    {
        Starting(const EngineFunctions& engine, std::vector<std::string>& names)
        {
            startingEngine = &engine;
            askedNames = &names;
        }
        ~Starting()
        {
            startingEngine = nullptr;
            askedNames = nullptr;
        }
    };
    {
        const Starting starting(engine, names);
        initialize(&ResolveForStart);
    }
    for (const std::string& name : names)
        if (EngineFunction(engine, name.c_str()) == nullptr)
            throw ModuleRefused(file.Path() + ": asks the engine for " + name +
                                ", which this host does not supply");
    setupExtra(engine.chainHead);
    return names;
}

namespace
{

// A module loaded by the platform loader is one instance per file, whoever loaded it; its
// start-up runs once, by the first Module that opens it.
struct StartedInstance
{
    std::unique_ptr<ModuleFile> file;
    std::vector<std::string> resolvedNames;
    std::array<void*, KINEMA_KERNEL_COUNT> kernels{};
    int users = 0;
};

std::mutex instancesMutex;
std::map<void*, std::shared_ptr<StartedInstance>>& Instances()
{
    static std::map<void*, std::shared_ptr<StartedInstance>> instances;
    return instances;
}

constexpr const char* NativeFormatRefusal =
    NativeFormat == BinaryFormat::Elf64 ? "a Windows DLL; on Linux the host loads the ELF shared object"
                                        : "an ELF shared object; on Windows the host loads the DLL";

} // namespace

BinaryFacts CheckModuleFile(const std::string& path)
{
    BinaryFacts facts = ReadBinaryFacts(path);
    const ContractReport report = CheckContract(facts);
    if (!report.Kept())
    {
        // Every rule broken, so that a file of another name set is refused naming the names it
        // lacks and the names it has instead.
        std::string reasons;
        for (const std::string& violation : report.violations)
            reasons += (reasons.empty() ? "" : "; ") + violation;
        throw ModuleRefused(path + ": not a kinema_kernels module: " + reasons);
    }
    if (facts.format != NativeFormat) throw ModuleRefused(path + ": " + NativeFormatRefusal);
    if (facts.architecture != NativeArchitecture)
        throw ModuleRefused(path + ": built for " + facts.architecture + ", not " + NativeArchitecture +
                            ", the architecture this host runs");
    return facts;
}

struct Module::State
{
    std::string path;
    BinaryFacts facts;
    std::shared_ptr<StartedInstance> instance;
    KernelTable table;

    void Use(std::shared_ptr<StartedInstance> started)
    {
        ++started->users;
        instance = std::move(started);
        std::size_t i = 0;
#define KINEMA_HOST_FILL(name, hash) table.name = reinterpret_cast<Kinema##name##Fn>(instance->kernels[i++]);
        KINEMA_KERNEL_EXPORTS(KINEMA_HOST_FILL)
#undef KINEMA_HOST_FILL
    }

    // The last Module of a shared instance unloads it; a private copy goes with its Module.
    ~State()
    {
        if (!instance) return;
        std::lock_guard lock(instancesMutex);
        const auto shared = Instances().find(instance->file->Handle());
        if (--instance->users == 0 && shared != Instances().end() && shared->second == instance)
            Instances().erase(shared);
    }
};

namespace
{

template <typename Load> std::unique_ptr<ModuleFile> Loaded(const std::string& path, Load load)
{
    try
    {
        return load();
    }
    catch (const std::runtime_error& error)
    {
        throw ModuleRefused(path + ": the platform loader refused it: " + error.what());
    }
}

std::shared_ptr<StartedInstance> Started(std::unique_ptr<ModuleFile> file, const EngineFunctions& engine)
{
    auto started = std::make_shared<StartedInstance>();
    started->file = std::move(file);
    for (std::size_t i = 0; i < KernelList().size(); ++i)
        started->kernels[i] = started->file->Find(KernelList()[i].hash);
    started->resolvedNames = StartModule(*started->file, engine);
    return started;
}

} // namespace

Module::Module(const std::string& path) : state_(std::make_unique<State>())
{
    state_->path = path;
    state_->facts = CheckModuleFile(path);
    std::unique_ptr<ModuleFile> file = Loaded(path, [&] { return std::make_unique<ModuleFile>(path); });

    std::lock_guard lock(instancesMutex);
    std::shared_ptr<StartedInstance>& instance = Instances()[file->Handle()];
    if (!instance)
    {
        void* const handle = file->Handle();
        try
        {
            instance = Started(std::move(file), EngineFunctions{});
        }
        catch (...)
        {
            Instances().erase(handle);
            throw;
        }
    }
    // else: the loader handed out the instance already started; this extra load is dropped.
    state_->Use(instance);
}

Module::Module() : Module(DefaultModulePath()) {}

Module::Module(const std::string& path, const EngineFunctions& engine) : state_(std::make_unique<State>())
{
    state_->path = path;
    state_->facts = CheckModuleFile(path);
    // A copy of its own: no other Module shares it, so it stays out of the shared instances.
    state_->Use(Started(Loaded(path, [&] { return LoadPrivateCopy(path); }), engine));
}

Module::~Module() = default;

Module::Module(Module&&) noexcept = default;
Module& Module::operator=(Module&&) noexcept = default;

const std::string& Module::Path() const
{
    return state_->path;
}

const BinaryFacts& Module::Facts() const
{
    return state_->facts;
}

const std::vector<std::string>& Module::ResolvedNames() const
{
    return state_->instance->resolvedNames;
}

const KernelTable& Module::Kernels() const
{
    return state_->table;
}

void* const* Module::KernelAddresses() const
{
    return state_->instance->kernels.data();
}

void* Module::KernelAddress(std::string_view nameOrHash) const
{
    const KernelInfo* kernel = FindKernel(nameOrHash);
    if (kernel == nullptr) throw std::invalid_argument("no kernel is called " + std::string(nameOrHash));
    return state_->instance->kernels[static_cast<std::size_t>(kernel - KernelList().data())];
}

} // namespace kinema::host
