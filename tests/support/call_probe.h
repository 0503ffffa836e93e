// Calls a kernel export with arguments given as 64-bit slots and with the registers the calling
// convention says a callee preserves loaded with chosen values, and reports what those registers
// held when the call returned: the callee-saved general registers (Windows x64: rbx, rbp, rdi,
// rsi, r12-r15; System V: rbx, rbp, r12-r15; AAPCS64: x19-x28) and, on Windows, XMM6-XMM15
// (on AArch64 d8-d15, the low halves of v8-v15). The probe saves and
// restores the caller's own values, with unwind information, so an exception the engine raises
// inside the call passes through it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace test
{

struct KernelArgument
{
    std::uint64_t bits; // an integer sign-extended, a pointer, or a float's bits in the low 32
    bool isFloat;
};

inline KernelArgument IntArgument(std::int64_t value)
{
    return {static_cast<std::uint64_t>(value), false};
}
inline KernelArgument PointerArgument(const void* pointer)
{
    return {reinterpret_cast<std::uintptr_t>(pointer), false};
}
KernelArgument FloatArgument(float value);

// The callee-saved state, as loaded before the call and as found after it.
#if defined(__aarch64__)
inline constexpr int GeneralRegisterSlots = 10; // x19-x28
inline constexpr int VectorRegisterSlots = 8;   // v8-v15, of which d8-d15 are kept
#else
inline constexpr int GeneralRegisterSlots = 8; // rbx, rbp, rdi, rsi, r12, r13, r14, r15
inline constexpr int VectorRegisterSlots = 10; // XMM6-XMM15 (kept on Windows x64 only)
#endif
struct CalleeSavedState
{
    std::uint64_t generalRegisters[GeneralRegisterSlots];
    unsigned char vectorRegisters[VectorRegisterSlots][16];
};

struct ProbedCall
{
    std::uint64_t integerResult; // rax (x0)
    std::uint32_t floatResult;   // the low 32 bits of xmm0 (v0)
    // Empty, or the registers that the call did not preserve.
    std::string registerFault;
};

// Calls function with arguments (at most 12) after loading state into the callee-saved
// registers; returns its results and whether every one of them still held its value.
ProbedCall CallPreservingRegisters(const void* function, std::initializer_list<KernelArgument> arguments,
                                   const CalleeSavedState& state);

// The forwarding probe: one address that stands in for a function of any signature whose
// arguments are scalars and pointers (at most 16 of them on the stack), so that code calling a
// typed function pointer, such as the digest corpus, can be routed through it. Each call through
// ForwardingProbeAddress() reaches the function set here with the same arguments, after the
// probe has loaded the state last set into the callee-saved registers; when the call returns,
// the probe notes which of them no longer hold their values. The probe saves and restores its
// own caller's registers, with unwind information, so a call that ends in an engine exception
// passes through it (and is noted as neither returned nor faulty). One thread at a time.
void ForwardThroughProbe(const void* function);
const void* ForwardingProbeAddress();
void SetForwardedState(const CalleeSavedState& state);
const CalleeSavedState& ForwardedState();

struct ForwardedCalls
{
    std::uint64_t returned = 0; // calls that returned through the probe
    std::string registerFault;  // empty, or the registers the first faulty call did not preserve
};
// What the calls since the last TakeForwardedCalls() (or ForwardThroughProbe) did.
ForwardedCalls TakeForwardedCalls();

// A function that changes rbx (and on Windows XMM6; on AArch64 x19 and v8) without restoring
// them: the probe's own test.
extern "C" void ClobberCalleeSaved();

} // namespace test
