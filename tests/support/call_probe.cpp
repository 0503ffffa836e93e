#include "tests/support/call_probe.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace
{

// Shared with call_probe.S: offsets are fixed there.
#if defined(__aarch64__)
struct ProbeFrame
{
    const void* function;                 // 0
    std::uint64_t integerArguments[8];    // 8: x0-x7
    std::uint64_t floatArguments[8];      // 72: v0-v7
    std::uint64_t stackArguments[8];      // 136: beyond the registers, in order
    std::uint64_t reserved;               // 200
    std::uint64_t generalRegisters[10];   // 208: x19-x28
    unsigned char vectorRegisters[8][16]; // 288: q8-q15
};
static_assert(offsetof(ProbeFrame, generalRegisters) == 208 && offsetof(ProbeFrame, vectorRegisters) == 288);

struct ProbeResult
{
    std::uint64_t generalRegisters[10];   // 0
    unsigned char vectorRegisters[8][16]; // 80
    std::uint64_t integerResult;          // 208
    std::uint64_t floatResult;            // 216
};
static_assert(offsetof(ProbeResult, integerResult) == 208 && offsetof(ProbeResult, floatResult) == 216);
#else
struct ProbeFrame
{
    const void* function;                  // 0
    std::uint64_t integerArguments[6];     // 8: Windows rcx, rdx, r8, r9; System V rdi, rsi, rdx, rcx, r8, r9
    std::uint64_t floatArguments[8];       // 56: xmm0-xmm3 (Windows), xmm0-xmm7 (System V)
    std::uint64_t stackArguments[8];       // 120: beyond the registers, in order
    std::uint64_t reserved;                // 184
    std::uint64_t generalRegisters[8];     // 192
    unsigned char vectorRegisters[10][16]; // 256
};
static_assert(offsetof(ProbeFrame, generalRegisters) == 192 && offsetof(ProbeFrame, vectorRegisters) == 256);

struct ProbeResult
{
    std::uint64_t generalRegisters[8];     // 0
    unsigned char vectorRegisters[10][16]; // 64
    std::uint64_t integerResult;           // 224
    std::uint64_t floatResult;             // 232
};
static_assert(offsetof(ProbeResult, integerResult) == 224 && offsetof(ProbeResult, floatResult) == 232);
#endif
static_assert(sizeof(ProbeFrame::generalRegisters) == sizeof(test::CalleeSavedState::generalRegisters) &&
              sizeof(ProbeFrame::vectorRegisters) == sizeof(test::CalleeSavedState::vectorRegisters));

} // namespace

extern "C" void ProbeCall(const ProbeFrame* frame, ProbeResult* result);

namespace test
{

KernelArgument FloatArgument(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return {bits, true};
}

ProbedCall CallPreservingRegisters(const void* function, std::initializer_list<KernelArgument> arguments,
                                   const CalleeSavedState& state)
{
    ProbeFrame frame{};
    frame.function = function;
    std::memcpy(frame.generalRegisters, state.generalRegisters, sizeof frame.generalRegisters);
    std::memcpy(frame.vectorRegisters, state.vectorRegisters, sizeof frame.vectorRegisters);
    std::size_t stack = 0;
#if defined(_WIN32)
    // Windows x64 assigns by position: the first four go in rcx, rdx, r8, r9 or xmm0-xmm3.
    std::size_t position = 0;
    for (const KernelArgument& argument : arguments)
    {
        if (position < 4)
            (argument.isFloat ? frame.floatArguments : frame.integerArguments)[position] = argument.bits;
        else
            frame.stackArguments[stack++] = argument.bits;
        ++position;
    }
    constexpr int preserved[] = {0, 1, 2, 3, 4, 5, 6, 7};
    constexpr int vectorsPreserved = 10;
#else
    // System V assigns each class in order: six integer registers, eight vector registers;
    // AAPCS64 likewise with eight integer registers.
    constexpr std::size_t integerRegisters = std::size(ProbeFrame{}.integerArguments);
    std::size_t integers = 0, floats = 0;
    for (const KernelArgument& argument : arguments)
    {
        if (argument.isFloat && floats < 8)
            frame.floatArguments[floats++] = argument.bits;
        else if (!argument.isFloat && integers < integerRegisters)
            frame.integerArguments[integers++] = argument.bits;
        else
            frame.stackArguments[stack++] = argument.bits;
    }
#if defined(__aarch64__)
    constexpr int preserved[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    constexpr int vectorsPreserved = 8;
#else
    constexpr int preserved[] = {0, 1, 4, 5, 6, 7}; // rdi and rsi carry arguments here
    constexpr int vectorsPreserved = 0;
#endif
#endif
    if (stack > 8) throw std::invalid_argument("the probe passes at most eight arguments on the stack");

    ProbeResult result{};
    ProbeCall(&frame, &result);

#if defined(__aarch64__)
    static const char* const names[] = {"x19", "x20", "x21", "x22", "x23", "x24", "x25", "x26", "x27", "x28"};
    // The convention keeps the low 64 bits of v8-v15 (d8-d15); their upper halves are free.
    const std::string vectorName = " d";
    constexpr int firstVector = 8;
    constexpr std::size_t vectorBytesKept = 8;
#else
    static const char* const names[] = {"rbx", "rbp", "rdi", "rsi", "r12", "r13", "r14", "r15"};
    const std::string vectorName = " xmm";
    constexpr int firstVector = 6;
    constexpr std::size_t vectorBytesKept = 16;
#endif
    ProbedCall call{result.integerResult, static_cast<std::uint32_t>(result.floatResult), {}};
    for (int r : preserved)
        if (result.generalRegisters[r] != state.generalRegisters[r])
            call.registerFault += std::string(" ") + names[r];
    for (int v = 0; v < vectorsPreserved; ++v)
        if (std::memcmp(result.vectorRegisters[v], state.vectorRegisters[v], vectorBytesKept) != 0)
            call.registerFault += vectorName + std::to_string(firstVector + v);
    return call;
}

} // namespace test
