// The module's fast paths (whole ranges decided at once, points computed side by side) are
// optimisations of the simple per-element, per-point code, never second definitions of it.
// Built with KINEMA_REFERENCE_PATHS=1 the module compiles every fast path out; the tests load
// that build beside the real one and require identical bits, writes, reports and engine calls.
#pragma once

namespace kinema
{

#if defined(KINEMA_REFERENCE_PATHS) && KINEMA_REFERENCE_PATHS
inline constexpr bool FastPaths = false;
#else
inline constexpr bool FastPaths = true;
#endif

} // namespace kinema
