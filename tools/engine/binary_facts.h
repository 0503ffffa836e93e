// What a module file says about itself, read from the file's bytes: the host library's reader.
#pragma once

#include "kinema/host.hpp"

namespace standin
{

using kinema::host::BinaryFacts;
using kinema::host::ReadBinaryFacts;

} // namespace standin
