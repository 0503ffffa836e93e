// Today's engine is the stand-in of tools/engine; the host library takes its place here.

#include "tools/cli/module_seam.h"

#include "tools/engine/engine.h"
#include "tools/engine/module_file.h"

namespace cli
{

// Resets the shared log first, so that once StartModule returns, resolvedNames holds only the
// names this start resolved. They are copied into startUpNames_ before any later call can reset or
// extend the log.
LoadedModule::LoadedModule(const std::string& path) : file_(std::make_unique<standin::ModuleFile>(path))
{
    standin::ResetLog();
    standin::StartModule(*file_);
    startUpNames_ = standin::Log().resolvedNames;
}

LoadedModule::~LoadedModule() = default;

void* LoadedModule::Find(const std::string& name) const
{
    return file_->Find(name.c_str());
}

// Only standin::EngineAbort is turned into a report; any other exception passes through to the
// caller.
std::optional<KernelAbort> RunGuarded(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const standin::EngineAbort& abort)
    {
        return KernelAbort{abort.typeName, abort.message};
    }
    return std::nullopt;
}

void ResetEngineActivity()
{
    standin::ResetLog();
}

// Reads the shared log as it stands since the last reset; slerpCalls is reported as the number of
// recorded calls, narrowed to int.
EngineActivity CurrentEngineActivity()
{
    const standin::EngineLog& log = standin::Log();
    return {log.resolvedNames, log.readChecks, log.writeChecks, static_cast<int>(log.slerpCalls.size())};
}

std::string DefaultModulePath()
{
    return standin::DefaultModulePath();
}

} // namespace cli
