// The transcendental functions kernels use, all from SLEEF (3.5-ULP variants). Their
// results are defined by SLEEF's code, so both artifacts run the very same machine code:
// the Linux module links the system library, the Windows module embeds that library's
// code verbatim. That code follows the System V convention on both platforms, hence the
// explicit sysv_abi (on Windows the compiler then saves XMM6-XMM15 around each call). The
// arm64 module links the arm64 build of the same library, under the one AArch64 convention.
#pragma once

#if defined(__x86_64__)
#define KINEMA_SLEEF_ABI __attribute__((sysv_abi))
#else
#define KINEMA_SLEEF_ABI
#endif

extern "C"
{
    KINEMA_SLEEF_ABI float Sleef_sinf_u35(float);
    KINEMA_SLEEF_ABI float Sleef_cosf_u35(float);
    KINEMA_SLEEF_ABI float Sleef_acosf_u35(float);
    KINEMA_SLEEF_ABI float Sleef_logf_u35(float);
    KINEMA_SLEEF_ABI double Sleef_acos_u35(double);
}

namespace kinema
{

inline float SinF(float x)
{
    return Sleef_sinf_u35(x);
}
inline float CosF(float x)
{
    return Sleef_cosf_u35(x);
}
inline float AcosF(float x)
{
    return Sleef_acosf_u35(x);
}
inline float LogF(float x)
{
    return Sleef_logf_u35(x);
}
inline double AcosD(double x)
{
    return Sleef_acos_u35(x);
}

// Radians to degrees, as a single-precision product with this constant.
constexpr float DegreesPerRadian = 57.29578f;

} // namespace kinema
