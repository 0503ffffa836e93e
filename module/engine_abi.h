// Two calling conventions meet in the module.
//
// The engine calls, and is called, in the platform's standard convention: Windows x64 on
// Windows, System V on Linux. Everything the engine touches is marked BURST_ENGINE_ABI:
// the exports, the initialisers, the engine's own functions.
//
// All other module code, the kernel bodies above all, follows the Windows x64 convention on
// both platforms (-mabi=ms on Linux). The two compilers then see the same functions under
// the same register rules and emit the same arithmetic instructions, down to which operand
// of an addition comes first, and so which NaN an operation on two NaNs passes on: the
// artifacts agree on every bit, NaN payloads and signs included. A generated
// engine-convention entry per export (EngineEntry) hands the engine's arguments to the body.
//
// SLEEF's functions follow System V on both platforms (BURST_SLEEF_ABI).
#pragma once

#if defined(_WIN32)
#define BURST_ENGINE_ABI __attribute__((ms_abi))
#else
#define BURST_ENGINE_ABI __attribute__((sysv_abi))
#endif
