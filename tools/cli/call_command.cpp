// kinema call [MODULE] KERNEL ARGUMENTS...: one kernel call, with every result and written
// record printed as decimals and bits.

#include "tools/cli/command.h"
#include "tools/cli/kernel_catalog.h"
#include "tools/cli/value_text.h"

#include <cstdio>
#include <filesystem>

namespace cli
{

namespace
{

// The fixed head of the help text. Its last line introduces the job fields, which FullHelp appends
// from JobFieldsHelp directly after it.
const char CallHelp[] =
    "usage: kinema call [MODULE] KERNEL ARGUMENTS...\n"
    "\n"
    "Loads MODULE, starts it as the engine does and calls one kernel export, named by its kernel\n"
    "name (the first export of a name that has two) or by its 32-hex-digit hash. Prints the\n"
    "result and every record, array element and job output the kernel may have written, as\n"
    "\"name = decimal [bits]\"; an abort prints its exception type and message and exits 1.\n"
    "\n"
    "Arguments, one per parameter in order:\n"
    "  float      a decimal (1.5, -2e-3, inf, -inf, nan) or the bits (0x3FC00000). Decimals round\n"
    "             to nearest; printed decimals read back to the same bits (a NaN's bits are in\n"
    "             its hex only)\n"
    "  int32      a decimal integer\n"
    "  truth      true, false or a byte 0 to 255 (only bit 0 counts: 2 is false, 3 is true)\n"
    "  Float3     x,y,z     Quat x,y,z,w     Pose x,y,z,qx,qy,qz,qw (position, then rotation)\n"
    "  TYPE*      a record the kernel may write: its starting value, or - for zeros\n"
    "  Float3[]   an engine array of Float3, with a safety handle that lets every access through:\n"
    "               x,y,z/x,y,z/...   the elements, or zeros:N for N zero elements\n"
    "               @MIN:MAX          optional: narrows the range the kernel may touch, within\n"
    "                                 the array (MIN > MAX: an empty range)\n"
    "               #WORD             optional: the engine's version word (the handle's version\n"
    "                                 is 8; a word that differs makes the kernel call the\n"
    "                                 engine's check, which lets the access through)\n"
    "\n"
    "A job takes its record as field=value arguments in any order:\n";

// Printed after the job fields and before the default-module paragraph; the last example shows the
// kernel name standing first, with no module.
const char CallExamples[] =
    "\n"
    "Examples:\n"
    "  kinema call libkinema_kernels.so DistanceSquared3 1,2,3 4,6,3\n"
    "  kinema call libkinema_kernels.so StepToward3 0,0,0 0,0,10 3 -\n"
    "  kinema call libkinema_kernels.so SampleTrimmedSegment 0,0,0 10,0,0 1 2 zeros:3\n"
    "  kinema call libkinema_kernels.so AnimateFloatJob from=10 to=20 progress=51 smoothing=1\n"
    "  kinema call DistanceSquared3 1,2,3 4,6,3             (the default module)\n"
    "\n";

// Builds the whole help text on each call: the head, the job fields, the examples, the
// default-module paragraph, and then one entry for each catalog kernel, in catalog order.
std::string FullHelp()
{
    std::string text = std::string(CallHelp) + JobFieldsHelp() + CallExamples + DefaultModuleHelp +
                       "A first argument that names a file is the MODULE, as it always was.\n\nKernels:\n";
    for (const KernelEntry& entry : KernelCatalog())
    {
        // Each kernel gets two lines: its signature, then its hash indented below it.
        text += "  " + SignatureText(entry) + "\n      " + entry.hash;
        // An empty purpose adds nothing, so that entry's second line holds only the hash.
        if (entry.purpose[0] != '\0') text += "  " + std::string(entry.purpose);
        text += "\n";
    }
    return text;
}

// Returns 0 when the kernel returns and 1 when it aborts. A bad kernel name or a missing kernel
// throws UsageError before any module is opened.
int RunCall(const std::vector<std::string>& arguments)
{
    // A first argument that names a kernel and no file is the kernel, called in the default
    // module; anything else names the module, as before there was a default.
    std::error_code ignored;
    // A first argument counts as the module when it names no kernel, or when a file by that name
    // exists. For example, DistanceSquared3 1,2,3 with no such file in the working directory takes
    // DistanceSquared3 as the kernel, but a file called DistanceSquared3 would be taken as the
    // module instead.
    const bool moduleGiven = !arguments.empty() && (FindKernels(arguments[0]).empty() ||
                                                    std::filesystem::exists(arguments[0], ignored));
    // Either nothing was given, or a module was given with no kernel name after it. Whether the
    // kernel got the right number of arguments is left to entry.call.
    if (arguments.empty() || (moduleGiven && arguments.size() < 2))
        throw UsageError("expected [MODULE] KERNEL ARGUMENTS... (see kinema call --help)");
    const std::size_t kernelAt = moduleGiven ? 1 : 0;
    const std::vector<const KernelEntry*> found = FindKernels(arguments[kernelAt]);
    if (found.empty())
        throw UsageError("no kernel is called '" + arguments[kernelAt] +
                         "' (kinema call --help lists the kernels)");
    // When two exports share a name, the first one the catalog returns is called, as the help
    // says.
    const KernelEntry& entry = *found.front();
    // The module is opened only after the kernel name has resolved, so a mistyped kernel fails as
    // bad input without the file being loaded.
    const kinema::host::Module module = OpenModule(moduleGiven ? arguments[0] : DefaultModule());
    // The kernel's address is looked up by its hash. The kernel receives every argument after the
    // kernel name, in order.
    const CallReport report = entry.call(module.KernelAddress(entry.hash),
                                         {arguments.begin() + kernelAt + 1, arguments.end()}, entry);
    // The kernel line comes first, so the output names the export even when the call aborts.
    std::printf("kernel = %s %s\n", entry.name, entry.hash);
    for (const std::string& line : report.lines)
        std::printf("%s\n", line.c_str());
    if (!report.abort) return 0;
    // OneLine keeps a message with line breaks on a single abort line.
    const std::string abort = report.abort->typeName + ": " + OneLine(report.abort->message);
    std::printf("abort = %s\n", abort.c_str());
    // Flushing stdout first keeps the stdout lines ahead of the stderr line when both go to the
    // same terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "kinema call: %s aborted with %s\n", entry.name, abort.c_str());
    return 1;
}

} // namespace

// A const object at namespace scope has internal linkage by default; this extern declaration makes
// the definition below visible to the command table.
extern const Command CallCommand;
const Command CallCommand = {"call", "run one kernel and print what it returns and writes", &FullHelp,
                             &RunCall};

} // namespace cli
