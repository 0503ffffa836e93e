#include "tools/engine/exports.h"

namespace standin
{

std::vector<std::string> ExpectedExportNames()
{
    std::vector<std::string> names{"burst.initialize", "burst.setup_extra"};
    for (const KernelRow& row : KernelRows)
    {
        names.push_back(std::string("burst.initialize.externals.") + row.hash);
        names.push_back(std::string("burst.initialize.statics.") + row.hash);
        names.emplace_back(row.hash);
    }
    return names;
}

std::vector<std::string> HashesOf(const std::string& name)
{
    std::vector<std::string> hashes;
    for (const KernelRow& row : KernelRows)
        if (name == row.name) hashes.emplace_back(row.hash);
    return hashes;
}

} // namespace standin
