// A quaternion written to a caller's record as one 16-byte store. Computed one lane at a
// time, its four floats would otherwise leave as four 4-byte (or two 8-byte) stores, and a
// caller that reads the record back at once as a whole (one 16-byte load, as code that
// copies quaternions does) waits a dozen cycles for the stores to drain instead of having the
// value forwarded. The store is a byte-wise access, as memcpy is: it may lie over a record of
// another type without the compiler reordering it.
#pragma once

#include "core/values.h"

#if defined(__aarch64__)
#include <arm_neon.h>
#else
#include <xmmintrin.h>
#endif

namespace kinema
{

#if defined(__aarch64__)
inline void StoreQuat(void* destination, Quat q)
{
    const float32x4_t lanes = {q.x, q.y, q.z, q.w};
    vst1q_f32(static_cast<float*>(destination), lanes);
}
#else
inline void StoreQuat(void* destination, Quat q)
{
    _mm_storeu_ps(static_cast<float*>(destination), _mm_setr_ps(q.x, q.y, q.z, q.w));
}
#endif

} // namespace kinema
