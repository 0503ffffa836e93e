#include "tools/cli/command.h"
namespace cli
{
namespace
{
std::string PlotHelp()
{
    return "";
}
int RunPlot(const std::vector<std::string>&)
{
    return 0;
}
} // namespace
extern const Command PlotCommand;
const Command PlotCommand = {"plot", "draw what the kernels compute, as SVG", &PlotHelp, &RunPlot};
} // namespace cli
