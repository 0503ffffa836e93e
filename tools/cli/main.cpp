// kinema: the kernel module outside the engine. Inspects a module file, calls its kernels,
// checks it against the golden digests and draws what its kernels compute.

#include "kinema/host.hpp"
#include "module/engine_names.h"
#include "tools/cli/command.h"
#include "tools/cli/value_text.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace cli
{

#ifdef KINEMA_SERVE
// Declared only in builds with KINEMA_SERVE, which keep the serve command in its own directory.
extern const Command ServeCommand; // tools/serve/, where the build has an HTTP library
#endif

namespace
{

// The order here is the order of the help listing and of the command names in error messages.
const Command* const Commands[] = {&InfoCommand, &CallCommand, &CheckCommand, &PlotCommand,
#ifdef KINEMA_SERVE
                                   &ServeCommand
#endif
};

void PrintOverview(std::FILE* stream = stdout)
{
    std::fputs("usage: kinema COMMAND [ARGUMENTS...]\n"
               "       kinema COMMAND --help\n"
               "       kinema --version\n"
               "\n"
               "The kernel module outside the engine: each command loads a module file as the engine\n"
               "does (" KINEMA_INITIALIZE_NAME ", then " KINEMA_SETUP_EXTRA_NAME
               ") and works with its exports. Without a\n"
               "MODULE, a command takes the file KINEMA_MODULE names, else the module installed beside\n"
               "this tool.\n"
               "\n"
               "commands:\n",
               stream);
    // "%-7s" pads each name to seven columns so the summaries line up.
    for (const Command* command : Commands)
        std::fprintf(stream, "  %-7s %s\n", command->name, command->summary);
    std::fputs("\n"
               "Exit status: 0 on success, 1 when the command ran and what it checked does not hold (or a\n"
               "kernel aborted), 2 for bad arguments. Errors are one line on stderr.\n",
               stream);
}

// "info, call, check, plot" and serve where this build has it: the errors name what this tool runs.
std::string CommandNames()
{
    std::string names;
    // Joins with ", " only between names, giving "info, call, check, plot" with no trailing
    // separator.
    for (const Command* command : Commands)
        names += (names.empty() ? "" : ", ") + std::string(command->name);
    return names;
}

} // namespace

// Escapes line breaks so every error stays one line on stderr: "bad\nvalue" prints as bad\nvalue
// with a literal backslash.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (char c : text)
    {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    return line;
}

void RequireRegularFile(const std::string& path)
{
    std::error_code error;
    // With an error_code, status does not throw; a path that cannot be examined reads as not
    // existing and is reported as "no such file".
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) throw UsageError(path + ": no such file");
    if (!std::filesystem::is_regular_file(status)) throw UsageError(path + ": not a regular file");
}

kinema::host::Module OpenModule(const std::string& path)
{
    // Checked first so a missing path is a usage error, which exits 2, before the module loader
    // sees it.
    RequireRegularFile(path);
    return kinema::host::Module(path);
}

std::string DefaultModule()
{
    return kinema::host::DefaultModulePath();
}

const char DefaultModuleHelp[] =
    "Without MODULE: the file the environment variable KINEMA_MODULE names, else the module\n"
    "installed beside this tool (in its directory, or in <prefix>/<libdir>/kinema_kernels/ for a\n"
    "tool in <prefix>/bin); with neither, the command fails naming both places.\n";

} // namespace cli

int main(int argc, char** argv)
{
    using namespace cli;
    // argv[0] is left out, so arguments[0] is the command.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty())
    {
        std::fprintf(stderr, "kinema: expected a COMMAND: %s (see kinema --help)\n", CommandNames().c_str());
        return 2;
    }
    // Help and version are answered only as the first argument, before any command lookup.
    if (arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "help")
    {
        PrintOverview(stdout);
        return 0;
    }
    if (arguments[0] == "--version")
    {
        std::printf("kinema %s\n", kinema::host::Version());
        return 0;
    }
    const Command* command = nullptr;
    // If two commands shared a name, the later one in Commands would win.
    for (const Command* candidate : Commands)
        if (arguments[0] == candidate->name) command = candidate;
    if (command == nullptr)
    {
        std::fprintf(stderr, "kinema: unknown command '%s' (commands: %s; see kinema --help)\n",
                     OneLine(arguments[0]).c_str(), CommandNames().c_str());
        return 2;
    }
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    // --help or -h anywhere after the command shows that command's help and skips running it, even
    // after other arguments.
    for (const std::string& argument : rest)
        if (argument == "--help" || argument == "-h")
        {
            std::fputs(command->help().c_str(), stdout);
            return 0;
        }
    try
    {
        const int status = command->run(rest);
        // Flushing before returning, and before writing to stderr in the handlers, keeps the
        // command's output ahead of the error line.
        std::fflush(stdout);
        return status;
    }
    catch (const UsageError& error)
    {
        std::fflush(stdout);
        std::fprintf(stderr, "kinema %s: %s\n", command->name, OneLine(error.what()).c_str());
        return 2;
    }
    catch (const std::exception& error)
    {
        std::fflush(stdout);
        std::fprintf(stderr, "kinema %s: %s\n", command->name, OneLine(error.what()).c_str());
        return 1;
    }
}
