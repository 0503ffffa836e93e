// kinema plot WHAT --out FILE: pictures of what the kernels compute, as SVG, or all of them on
// one HTML page.

#include "tools/cli/command.h"
#include "tools/cli/plots.h"
#include "tools/cli/value_text.h"

#include <cstdio>
#include <fstream>

namespace cli
{

namespace
{

// The list is built from Plots(), so a new plot shows up here without edits. Each name is padded
// with spaces to a ten-character column before its summary. gallery is added by hand after the
// loop because it is not an entry of Plots().
std::string PlotHelp()
{
    std::string text = "usage: kinema plot WHAT --out FILE [--module MODULE]\n"
                       "\n"
                       "Calls the kernels of MODULE (by default the module beside this executable, or the\n"
                       "file KINEMA_MODULE names) and draws what they compute as an SVG file. Each line's\n"
                       "exact values are in its data-points attribute. WHAT is one of:\n";
    for (const Plot& plot : Plots())
        text += "  " + std::string(plot.name) + std::string(10 - std::string(plot.name).size(), ' ') +
                plot.summary + "\n";
    text += "  gallery   all of them on one HTML page (FILE is the page)\n";
    return text;
}

// Binary mode writes the text byte for byte, with no newline translation. A failure to open, to
// write or to flush becomes a runtime_error that names the path.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    if (!file || !(file << text) || !file.flush()) throw std::runtime_error(path + ": cannot be written");
}

// Runs draw with an abort turned into an error: the plots pass valid inputs, so an abort
// means the module is faulty.
SvgChart Drawn(const Plot& plot, const kinema::host::Module& module)
{
    try
    {
        return plot.draw(module);
    }
    catch (const kinema::host::KernelAbort& abort)
    {
        throw std::runtime_error(std::string("plotting ") + plot.name + ", a kernel aborted with " +
                                 abort.what());
    }
}

// Each plot is drawn in Plots() order and inlined as an SVG fragment inside a figure whose id is
// the plot's name. The module path is escaped because --module can set it to any text. An abort in
// any kernel stops the whole page through Drawn.
std::string Gallery(const kinema::host::Module& module, const std::string& modulePath)
{
    std::string page = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
                       "<meta charset=\"utf-8\"/>\n<title>kinema_kernels plot gallery</title>\n"
                       "<style>body { font-family: sans-serif; margin: 2em; } figure { margin: 0 0 2em 0; }"
                       " figcaption { color: #555; }</style>\n</head>\n<body>\n"
                       "<h1>kinema_kernels plot gallery</h1>\n<p>Computed by the kernels of " +
                       XmlEscaped(modulePath) + ".</p>\n";
    for (const Plot& plot : Plots())
        page += "<figure id=\"" + std::string(plot.name) + "\">\n" + Drawn(plot, module).Fragment() +
                "<figcaption>" + plot.name + ": " + XmlEscaped(plot.summary) + "</figcaption>\n</figure>\n";
    // kinema serve's page, as scripts/run.sh photographs it beside this page.
    page += "<figure id=\"serve\">\n<a href=\"serve.png\"><img src=\"serve.png\" width=\"700\" alt=\"kinema serve's page\"/></a>\n"
            "<figcaption>kinema serve: choose a kernel's parameters against the exact bits (run kinema serve "
            "and open the address it prints)</figcaption>\n</figure>\n";
    return page + "</body>\n</html>\n";
}

// Arguments are parsed in one pass. --out and --module take the next argument as their value, any
// other word starting with '-' is rejected, and the single remaining word is WHAT. A repeated
// option keeps its last value, so plot --out a.svg easing --out b.svg writes b.svg.
int RunPlot(const std::vector<std::string>& arguments)
{
    std::string what, out, modulePath;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument == "--out" || argument == "--module")
        {
            // Checked before ++i, so an option given as the last argument is reported instead of
            // reading past the end.
            if (i + 1 == arguments.size()) throw UsageError(argument + " needs a value");
            (argument == "--out" ? out : modulePath) = arguments[++i];
        }
        else if (!argument.empty() && argument[0] == '-')
            throw UsageError("unknown option " + argument + " (see kinema plot --help)");
        else if (what.empty())
            what = argument;
        else
            throw UsageError("expected one WHAT, got " + what + " and " + argument);
    }
    if (what.empty()) throw UsageError("expected WHAT to plot (see kinema plot --help)");
    // chosen stays null for gallery, and that null later selects the HTML page instead of a single
    // SVG.
    const Plot* chosen = nullptr;
    for (const Plot& plot : Plots())
        if (what == plot.name) chosen = &plot;
    if (chosen == nullptr && what != "gallery")
        throw UsageError("nothing to plot called '" + what +
                         "' (easing, bezier, polyline, ballistic, falloff or gallery)");
    // Checked after WHAT, so an unknown plot name is reported before a missing output file.
    if (out.empty()) throw UsageError("expected --out FILE");
    if (modulePath.empty()) modulePath = kinema::host::DefaultModulePath();

    // The module is opened only after every argument check has passed, so a usage error never
    // opens a file.
    const kinema::host::Module module = OpenModule(modulePath);
    WriteFile(out, chosen ? Drawn(*chosen, module).Document() : Gallery(module, modulePath));
    std::printf("wrote %s\n", out.c_str());
    return 0;
}

} // namespace

// Declaring it extern first gives this namespace-scope const object external linkage, which it
// would otherwise lack, so other files can refer to it.
extern const Command PlotCommand;
const Command PlotCommand = {"plot", "draw what the kernels compute, as SVG", &PlotHelp, &RunPlot};

} // namespace cli
