// The pictures `kinema plot` draws, each computed by calling the kernels through a loaded
// module: nothing plotted is computed by the tool itself except the sample positions.
#pragma once

#include "kinema/host.hpp"
#include "tools/cli/svg_writer.h"

namespace cli
{

struct Plot
{
    const char* name;
    const char* summary;
    SvgChart (*draw)(const kinema::host::Module& module);
};

const std::vector<Plot>& Plots();

} // namespace cli
