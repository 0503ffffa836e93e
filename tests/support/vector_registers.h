// Calls with chosen values in XMM6-XMM15, for tests of what the module's abort path hands the
// engine.
#pragma once

// Calls fn(arg0, 0, 0, 0, 0), a job body's five arguments, with XMM6-XMM15 loaded from
// vectors (160 bytes); the registers are restored afterwards as the platform requires.
extern "C" void CallWithVectorRegisters(const void* fn, void* arg0, const unsigned char* vectors);
