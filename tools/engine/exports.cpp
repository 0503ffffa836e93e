/*
 * Returns the hash of every kernel row named name, in table order, or an empty list when none
 * match.
 */
#include "tools/engine/exports.h"

namespace standin
{

std::vector<std::string> HashesOf(const std::string& name)
{
    std::vector<std::string> hashes;
    for (const KernelRow& row : KernelRows)
        if (name == row.name) hashes.emplace_back(row.hash);
    return hashes;
}

} // namespace standin
