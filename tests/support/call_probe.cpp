#include "tests/support/call_probe.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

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

// The forwarding probe's state, shared with call_probe.S (offsets fixed there): the function
// it forwards to, the registers it loads before each call and what it found after the last.
struct alignas(16) ForwardingFrame
{
    const void* function;          // 0
    std::uint64_t reserved;        // 8
    test::CalleeSavedState loaded; // 16
    test::CalleeSavedState found;  // 16 + sizeof(CalleeSavedState)
};
#if defined(__aarch64__)
static_assert(offsetof(ForwardingFrame, loaded.vectorRegisters) == 96 &&
              offsetof(ForwardingFrame, found) == 224 &&
              offsetof(ForwardingFrame, found.vectorRegisters) == 304);
#else
static_assert(offsetof(ForwardingFrame, loaded.vectorRegisters) == 80 &&
              offsetof(ForwardingFrame, found) == 240 &&
              offsetof(ForwardingFrame, found.vectorRegisters) == 304);
#endif

extern "C"
{
    ForwardingFrame forwardingFrame;
    void ForwardingProbe();       // call_probe.S
    void ForwardedCallReturned(); // called by ForwardingProbe after each call that returns
}

namespace
{

test::ForwardedCalls forwarded;

// The registers the platform's convention has a callee preserve, by their slots in
// CalleeSavedState, and how much of each vector register it keeps.
#if defined(_WIN32)
constexpr int preserved[] = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr int vectorsPreserved = 10;
#elif defined(__aarch64__)
constexpr int preserved[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr int vectorsPreserved = 8;
#else
constexpr int preserved[] = {0, 1, 4, 5, 6, 7}; // rdi and rsi carry arguments here
constexpr int vectorsPreserved = 0;
#endif
#if defined(__aarch64__)
const char* const names[] = {"x19", "x20", "x21", "x22", "x23", "x24", "x25", "x26", "x27", "x28"};
// The convention keeps the low 64 bits of v8-v15 (d8-d15); their upper halves are free.
constexpr const char* vectorName = " d";
constexpr int firstVector = 8;
constexpr std::size_t vectorBytesKept = 8;
#else
const char* const names[] = {"rbx", "rbp", "rdi", "rsi", "r12", "r13", "r14", "r15"};
constexpr const char* vectorName = " xmm";
constexpr int firstVector = 6;
constexpr std::size_t vectorBytesKept = 16;
#endif

// Empty, or the names of the preserved registers whose values after a call differ from loaded.
std::string RegistersNotPreserved(const test::CalleeSavedState& loaded,
                                  const std::uint64_t (&general)[test::GeneralRegisterSlots],
                                  const unsigned char (&vectors)[test::VectorRegisterSlots][16])
{
    std::string fault;
    for (int r : preserved)
        if (general[r] != loaded.generalRegisters[r]) fault += std::string(" ") + names[r];
    for (int v = 0; v < vectorsPreserved; ++v)
        if (std::memcmp(vectors[v], loaded.vectorRegisters[v], vectorBytesKept) != 0)
            fault += vectorName + std::to_string(firstVector + v);
    return fault;
}

} // namespace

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
#endif
    if (stack > 8) throw std::invalid_argument("the probe passes at most eight arguments on the stack");

    ProbeResult result{};
    ProbeCall(&frame, &result);

    ProbedCall call{result.integerResult, static_cast<std::uint32_t>(result.floatResult), {}};
    call.registerFault = RegistersNotPreserved(state, result.generalRegisters, result.vectorRegisters);
    return call;
}

void ForwardThroughProbe(const void* function)
{
    forwardingFrame.function = function;
    forwarded = {};
}

const void* ForwardingProbeAddress()
{
    return reinterpret_cast<const void*>(&ForwardingProbe);
}

void SetForwardedState(const CalleeSavedState& state)
{
    forwardingFrame.loaded = state;
}

const CalleeSavedState& ForwardedState()
{
    return forwardingFrame.loaded;
}

ForwardedCalls TakeForwardedCalls()
{
    return std::exchange(forwarded, {});
}

} // namespace test

extern "C" void ForwardedCallReturned()
{
    using namespace test;
    const std::string fault =
        RegistersNotPreserved(forwardingFrame.loaded, forwardingFrame.found.generalRegisters,
                              forwardingFrame.found.vectorRegisters);
    if (forwarded.registerFault.empty()) forwarded.registerFault = fault;
    ++forwarded.returned;
}
