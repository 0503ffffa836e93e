// The release this library belongs to: the project version, from the build.

#include "kinema/host.h"
#include "kinema/host.hpp"

#include "host/version_string.h"

namespace kinema::host
{

const char* Version()
{
    return KINEMA_VERSION;
}

} // namespace kinema::host

extern "C" const char* KinemaVersion(void)
{
    return KINEMA_VERSION;
}
