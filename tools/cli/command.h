// The tool's commands. Each has a one-line summary, a help text and a function that runs it
// on its arguments (those after the command's name). A command returns 0 on success and 1
// when what it was asked to establish does not hold; bad input throws UsageError (status 2)
// and any other failure throws std::runtime_error (status 1), reported as one line on stderr.
#pragma once

#include "tools/cli/module_contract.h"
#include "tools/cli/module_seam.h"

#include <memory>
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

// Checks that path holds one of our modules that this platform can load, then loads and
// starts it. Throws with the first rule the file breaks.
std::unique_ptr<LoadedModule> LoadCheckedModule(const std::string& path);

// A text on one line: line breaks written as \n.
std::string OneLine(const std::string& text);

} // namespace cli
