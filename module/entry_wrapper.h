// The entry wrapper around every kernel export, and what it needs from C++.
//
// Each export is a two-instruction trampoline (generated from the export table in
// entry_wrappers.S) that loads its kernel's EntryDescriptor and jumps to one shared
// wrapper. The wrapper links a ContextRecord into the calling thread's chain, stores
// XMM6-XMM15 as they were at entry, calls the body with the export's arguments unchanged
// (copying exactly the descriptor's count of stack-passed ones), unlinks and returns the
// body's result. AbortHook, the other half, restores those registers and unlinks the record
// before handing a failure to the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace burst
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
    unsigned char savedVectors[10][16];
};

static_assert(sizeof(ContextRecord) == 176);
static_assert(offsetof(ContextRecord, savedVectors) == 16);

// What a trampoline hands the shared wrapper: the body to call (at offset 0) and how many
// 8-byte argument slots the caller passed on the stack (at offset 8). Typed by the body so
// that it is initialised at compile time: the Windows module runs no constructors.
template <typename Body> struct EntryDescriptor
{
    Body body;
    std::uint64_t stackArgumentSlots;
};

static_assert(offsetof(EntryDescriptor<void (*)()>, stackArgumentSlots) == 8);

namespace detail
{

template <typename T>
constexpr bool IsRegisterSized = (std::is_pointer_v<T> || std::is_integral_v<T> ||
                                  std::is_floating_point_v<T>)&&sizeof(T) <= 8;

constexpr std::uint64_t Excess(std::uint64_t count, std::uint64_t inRegisters)
{
    return count > inRegisters ? count - inRegisters : 0;
}

} // namespace detail

// Stack-passed argument slots of a body under this platform's convention. Every kernel
// parameter is a scalar or a pointer, so each one takes one register or one 8-byte slot.
// Windows x64: the first four parameters go in registers whatever their type.
// System V: the first six integer-class and the first eight float parameters do.
template <typename Result, typename... Params>
constexpr std::uint64_t StackArgumentSlots(Result (*)(Params...))
{
    static_assert((detail::IsRegisterSized<Params> && ...), "kernel parameters are scalars or pointers");
#if defined(_WIN32)
    return detail::Excess(sizeof...(Params), 4);
#else
    constexpr std::uint64_t floats = (std::uint64_t{std::is_floating_point_v<Params>} + ... + 0);
    return detail::Excess(sizeof...(Params) - floats, 6) + detail::Excess(floats, 8);
#endif
}

template <typename Result, typename... Params>
constexpr EntryDescriptor<Result (*)(Params...)> MakeEntryDescriptor(Result (*body)(Params...))
{
    static_assert(std::is_void_v<Result> || std::is_same_v<Result, float> ||
                      std::is_same_v<Result, std::int32_t> || std::is_same_v<Result, std::uint32_t>,
                  "a kernel returns nothing, a float or a 32-bit integer");
    return {body, StackArgumentSlots(body)};
}

} // namespace burst

extern "C" void AbortHook(const char* typeName, const char* message);
