// The tool's commands. Each has a one-line summary, a help text and a function that runs it
// on its arguments (those after the command's name). A command returns 0 on success and 1
// when what it was asked to establish does not hold; bad input throws UsageError (status 2)
// and any other failure throws std::runtime_error (status 1), reported as one line on stderr.
#pragma once

#include "kinema/host.hpp"

#include <string>
#include <vector>

namespace cli
{

struct Command
{
    const char* name;
    const char* summary;
    std::string (*help)();
    int (*run)(const std::vector<std::string>& arguments);
};

extern const Command InfoCommand;
extern const Command CallCommand;
extern const Command CheckCommand;
extern const Command PlotCommand;

// Throws UsageError when path does not name a regular file: a wrong path is bad input, while a
// file that is not one of our modules is refused by the host library (status 1).
void RequireRegularFile(const std::string& path);

// The module at path, checked and started by the host library (ModuleRefused naming the rule the
// file breaks, or that it is the other platform's module).
kinema::host::Module OpenModule(const std::string& path);

// The module a command works with when it is given none: the file KINEMA_MODULE names, else the
// module installed beside this tool (kinema::host::DefaultModulePath); ModuleRefused naming both
// places when there is neither.
std::string DefaultModule();

// The help's paragraph on that default.
extern const char DefaultModuleHelp[];

// A text on one line: line breaks written as \n.
std::string OneLine(const std::string& text);

} // namespace cli
