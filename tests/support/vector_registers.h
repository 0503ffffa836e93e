// Calls with chosen values in XMM6-XMM15 (AArch64: v8-v15), for tests of what the module's
// abort path hands the engine.
#pragma once

#include <string>

namespace test
{

// The vector registers the module's record keeps, one 16-byte slot each from the first:
// XMM6-XMM15 on x86-64, v8-v15 whole on AArch64.
#if defined(__aarch64__)
inline constexpr int KeptVectorRegisters = 8;
inline std::string KeptVectorName(int slot)
{
    return "v" + std::to_string(8 + slot);
}
#else
inline constexpr int KeptVectorRegisters = 10;
inline std::string KeptVectorName(int slot)
{
    return "XMM" + std::to_string(6 + slot);
}
#endif

} // namespace test

// Calls fn(arg0, 0, 0, 0, 0), a job body's five arguments, with the kept vector registers loaded
// from vectors (160 bytes, the first KeptVectorRegisters slots read); the registers are
// restored afterwards as the platform requires.
extern "C" void CallWithVectorRegisters(const void* fn, void* arg0, const unsigned char* vectors);

#if defined(_WIN32)
// Calls fn(arg) with XMM6-XMM15 loaded from vectors and stores what they hold when it returns
// into after (160 bytes each); the caller's own registers are kept as the convention requires.
extern "C" void CallReportingVectorRegisters(void (*fn)(void*), void* arg, const unsigned char* vectors,
                                             unsigned char* after);
#endif
