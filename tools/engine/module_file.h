// Loading a module file the way the engine does: the host library's loader, and the module
// files the tests load from beside their executable.
#pragma once

#include "burst/host.hpp"

#include <string>

namespace standin
{

using burst::host::DefaultModulePath;
using burst::host::LoadPrivateCopy;
using burst::host::ModuleFile;

// The reference build of the module (every fast path compiled out), beside the running
// executable.
std::string ReferenceModulePath();

} // namespace standin
