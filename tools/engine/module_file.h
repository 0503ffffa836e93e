// Loading a module file the way the engine does: the host library's loader, and the module
// files the tests load from beside their executable.
#pragma once

#include "kinema/host.hpp"

#include <string>

namespace standin
{

using kinema::host::DefaultModulePath;
using kinema::host::LoadPrivateCopy;
using kinema::host::ModuleFile;

// The reference build of the module (every fast path compiled out), beside the running
// executable.
std::string ReferenceModulePath();

} // namespace standin
