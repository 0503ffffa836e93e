// Loads a module file the way the engine does: the platform loader (dlopen, LoadLibrary),
// and every entry point found by its exported name.
#pragma once

#include <memory>
#include <string>

namespace standin
{

class ModuleFile
{
  public:
    // Loads the file; throws std::runtime_error when the loader refuses it.
    explicit ModuleFile(const std::string& path);
    // Unloads the module; a private copy's file is deleted with it.
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    const std::string& Path() const { return path_; }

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

// The module built beside the running executable, unless BURST_MODULE names another file.
std::string DefaultModulePath();

// The reference build of the module (every fast path compiled out), beside the running
// executable.
std::string ReferenceModulePath();

// Loads a copy of the module file under a new name: an instance with its own, untouched
// start-up state, whatever the process did with other instances.
std::unique_ptr<ModuleFile> LoadPrivateCopy(const std::string& path);

} // namespace standin
