// The pictures `burst plot` draws, each computed by calling the kernels through a loaded
// module: nothing plotted is computed by the tool itself except the sample positions.
#pragma once

#include "burst/host.hpp"
#include "tools/cli/svg_writer.h"

namespace cli
{

struct Plot
{
    const char* name;
    const char* summary;
    SvgChart (*draw)(const burst::host::Module& module);
};

const std::vector<Plot>& Plots();

} // namespace cli
