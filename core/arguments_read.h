// How many of a kernel body's leading parameters the body reads. The entry wrapper keeps
// only those across its own calls and hands the body nothing beyond them; the export still
// takes every parameter the body declares, which is the engine's signature.
#pragma once

#include <cstdint>

namespace kinema
{

// Every parameter, unless the body's family header specialises this for it.
template <auto Body> inline constexpr std::uint32_t ArgumentsRead = UINT32_MAX;

} // namespace kinema
