// Reads and writes of caller records in the order a kernel's steps are written.
//
// The transform kernels take several writable records that a caller may lay over one another
// or over an input (a scale over a pose's position, say), and each step must see what the
// steps before it stored. Typed loads and stores of different record types could be reordered
// by the compiler, which may assume that a Quat and a Float3 never share storage; copying
// bytes forbids that, so every access through a caller's pointer goes through these two.
#pragma once

#include "core/quat_store.h"

#include <cstring>

namespace kinema::transform_detail
{

template <typename Record> inline Record ReadRecord(const Record* source)
{
    Record value;
    std::memcpy(&value, static_cast<const void*>(source), sizeof value);
    return value;
}

template <typename Record> inline void WriteRecord(Record* destination, const Record& value)
{
    std::memcpy(static_cast<void*>(destination), &value, sizeof value);
}

// A quaternion leaves as one 16-byte store (core/quat_store.h).
inline void WriteRecord(Quat* destination, const Quat& value)
{
    StoreQuat(destination, value);
}

} // namespace kinema::transform_detail
