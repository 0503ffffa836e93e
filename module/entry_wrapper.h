// The entry wrapper around every kernel export, and what it needs from C++.
//
// Each export is its own wrapper, assembled in entry_wrappers.S from the shape of its body's
// signature and of the arguments it reads (EntryShapeOfBody below; entry_shapes.cpp hands the
// shapes to the assembler). The wrapper stores XMM6-XMM15 (on AArch64 v8-v15) as they were at
// entry into a ContextRecord in its frame, keeps exactly the argument registers its body reads
// across the chain accessor call, links the record into the calling thread's chain, copies its
// body's stack-passed arguments, calls the body directly, reloads XMM6-XMM15 from the record on
// Windows (the kernels' code there keeps none of them), calls the accessor again, unlinks and
// returns the body's result. AbortHook, the other half, restores those registers and unlinks
// the record before handing a failure to the engine. An exception unwinding through a wrapper
// whose record is still linked unlinks it (entry_unwinding.cpp).
#pragma once

#include "core/arguments_read.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kinema
{

// One per active kernel call, in the wrapper's frame, 16-byte aligned.
struct alignas(16) ContextRecord
{
    ContextRecord* previous; // the chain head before this record was linked
    void* reserved;          // neither written nor read
    // XMM6-XMM15 at kernel entry. Under Windows x64 these are the callee-saved vector
    // registers that AbortHook must hand back to the engine intact. The System V
    // convention saves no vector register, so there the slots hold whatever the ten
    // registers held at entry, and restoring them on abort is harmless.
    // On AArch64 the first eight slots hold v8-v15 whole, of which AAPCS64 has the callee
    // keep the low halves d8-d15; the last two slots are neither written nor read.
    unsigned char savedVectors[10][16];
};

static_assert(sizeof(ContextRecord) == 176);
static_assert(offsetof(ContextRecord, savedVectors) == 16);

// Every wrapper's frame has room for this many stack-passed arguments of its body, whatever
// its body takes, so that every wrapper keeps its record at the same offset from its stack
// pointer: there the unwinding hook finds it, given the wrapper's stack pointer alone.
inline constexpr std::uint32_t MaxStackArgumentSlots = 16;
#if defined(_WIN32)
// Above the 32-byte home area of the calls the wrapper makes, and the stack arguments.
inline constexpr std::uint32_t RecordAboveStackPointer = 32 + 8 * MaxStackArgumentSlots;
#else
// Above the stack arguments.
inline constexpr std::uint32_t RecordAboveStackPointer = 8 * MaxStackArgumentSlots;
#endif
static_assert(RecordAboveStackPointer % 16 == 0, "the record is 16-byte aligned");

// What a body returns in the platform's result registers.
enum class ResultKind : std::uint32_t
{
    None = 0,
    Integer = 1, // eax (w0): a signed or unsigned 32-bit integer (truth results included)
    Float = 2,   // xmm0 (s0)
};

// How a body's arguments arrive, under this platform's convention. Every kernel parameter is
// a scalar or a pointer, so each one takes one register or one 8-byte stack slot.
struct EntryShape
{
#if defined(_WIN32)
    // Windows x64: parameter i < 4 travels in rcx, rdx, r8, r9 by position, or in xmm i when
    // it is a float; bit i of one of the two masks says which. The rest go on the stack.
    std::uint32_t integerPositions;
    std::uint32_t floatPositions;
#else
    // System V: the first six integer-class parameters travel in rdi, rsi, rdx, rcx, r8, r9,
    // the first eight floats in xmm0-xmm7, in order; the rest go on the stack.
    // AAPCS64: the first eight integer-class parameters travel in x0-x7, the first eight
    // floats in v0-v7, in order; the rest go on the stack, one 8-byte slot each.
    std::uint32_t integerRegisters;
    std::uint32_t floatRegisters;
#endif
    std::uint32_t stackSlots;
    ResultKind result;
};

namespace detail
{

template <typename T>
constexpr bool IsRegisterSized = (std::is_pointer_v<T> || std::is_integral_v<T> ||
                                  std::is_floating_point_v<T>)&&sizeof(T) <= 8;

constexpr std::uint32_t Excess(std::uint32_t count, std::uint32_t inRegisters)
{
    return count > inRegisters ? count - inRegisters : 0;
}

constexpr std::uint32_t AtMost(std::uint32_t count, std::uint32_t limit)
{
    return count < limit ? count : limit;
}

} // namespace detail

// The shape of a body that reads its first argumentsRead parameters (all of them when it
// reads more than it declares). A prefix of the parameters takes a prefix of the registers of
// each kind and of the stack slots, so the wrapper keeps exactly what the body reads.
template <typename Result, typename... Params>
constexpr EntryShape EntryShapeOf(Result (*)(Params...), std::uint32_t argumentsRead)
{
    static_assert((detail::IsRegisterSized<Params> && ...), "kernel parameters are scalars or pointers");
    static_assert(std::is_void_v<Result> || std::is_same_v<Result, float> ||
                      std::is_same_v<Result, std::int32_t> || std::is_same_v<Result, std::uint32_t>,
                  "a kernel returns nothing, a float or a 32-bit integer");
    constexpr bool isFloat[] = {std::is_floating_point_v<Params>..., false};
    const std::uint32_t count = detail::AtMost(argumentsRead, sizeof...(Params));
    constexpr ResultKind result = std::is_void_v<Result>             ? ResultKind::None
                                  : std::is_floating_point_v<Result> ? ResultKind::Float
                                                                     : ResultKind::Integer;
#if defined(_WIN32)
    static_assert(detail::Excess(sizeof...(Params), 4) <= MaxStackArgumentSlots,
                  "the wrapper frames have no room for so many arguments");
    std::uint32_t integerPositions = 0, floatPositions = 0;
    for (std::uint32_t i = 0; i < detail::AtMost(count, 4); ++i)
        (isFloat[i] ? floatPositions : integerPositions) |= 1u << i;
    return {integerPositions, floatPositions, detail::Excess(count, 4), result};
#else
#if defined(__aarch64__)
    constexpr std::uint32_t integerArgumentRegisters = 8;
#else
    constexpr std::uint32_t integerArgumentRegisters = 6;
#endif
    constexpr std::uint32_t allFloats = (std::uint32_t{std::is_floating_point_v<Params>} + ... + 0u);
    static_assert(detail::Excess(sizeof...(Params) - allFloats, integerArgumentRegisters) +
                          detail::Excess(allFloats, 8) <=
                      MaxStackArgumentSlots,
                  "the wrapper frames have no room for so many arguments");
    std::uint32_t floats = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        floats += isFloat[i] ? 1 : 0;
    const std::uint32_t integers = count - floats;
    return {detail::AtMost(integers, integerArgumentRegisters), detail::AtMost(floats, 8),
            detail::Excess(integers, integerArgumentRegisters) + detail::Excess(floats, 8), result};
#endif
}

template <auto Body> constexpr EntryShape EntryShapeOfBody()
{
    return EntryShapeOf(Body, ArgumentsRead<Body>);
}

} // namespace kinema

extern "C" void AbortHook(const char* typeName, const char* message);
