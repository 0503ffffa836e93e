// What a module file says about itself, read from the file's bytes: the host library's reader.
#pragma once

#include "burst/host.hpp"

namespace standin
{

using burst::host::BinaryFacts;
using burst::host::ReadBinaryFacts;

} // namespace standin
