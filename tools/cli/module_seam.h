// The tool's one seam to a module: loading and starting it as the engine does, finding an
// export, running a kernel with its abort caught, and what the engine functions saw. Every
// command goes through here and nowhere else, so the engine underneath can be exchanged.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace standin
{
class ModuleFile;
}

namespace cli
{

// A kernel that left through the engine's abort: the exception type name and the message.
struct KernelAbort
{
    std::string typeName;
    std::string message;
};

// What the engine's functions were asked to do since the last ResetEngineActivity().
struct EngineActivity
{
    std::vector<std::string> resolvedNames;
    int readChecks = 0;
    int writeChecks = 0;
    int slerpCalls = 0;
};

class LoadedModule
{
  public:
    // Loads the file with the platform's loader and starts it: burst.initialize, then
    // burst.setup_extra. The caller has checked that the file keeps the module contract.
    explicit LoadedModule(const std::string& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // The address exported under name, or nullptr.
    void* Find(const std::string& name) const;

    // The engine names burst.initialize resolved, in the order it asked for them.
    const std::vector<std::string>& StartUpNames() const { return startUpNames_; }

  private:
    std::unique_ptr<standin::ModuleFile> file_;
    std::vector<std::string> startUpNames_;
};

// Runs call; returns the abort report when a kernel inside it left through the engine's abort.
std::optional<KernelAbort> RunGuarded(const std::function<void()>& call);

void ResetEngineActivity();
EngineActivity CurrentEngineActivity();

// The module built beside this executable, unless BURST_MODULE names another file.
std::string DefaultModulePath();

} // namespace cli
