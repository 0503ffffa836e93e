// Engine arrays: the engine's view record, the two tests every element access makes, and
// element reads and writes built from them.
//
// An element read is BoundsCheck(view, i), then ReadCheck(view), then the load; an element
// write is BoundsCheck(view, i), then WriteCheck(view), then the store. A bounds fault
// therefore leaves (through the abort path) before any access test of that element.
#pragma once

#include "core/fast_paths.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kinema
{

// The engine's safety token for one array, 16 bytes. A read goes ahead without asking the
// engine when version equals the word at versionNode with bits 1 and 2 cleared; a write when it
// equals the word with bits 0 and 2 cleared. Otherwise the engine's read or write check decides.
struct SafetyHandle
{
    const std::uint32_t* versionNode; // a version word the engine owns and updates
    std::uint32_t version;            // the version this handle was issued with
    std::uint32_t staticSafetyId;     // only handed on to the engine's checks
};

static_assert(sizeof(SafetyHandle) == 16);
static_assert(offsetof(SafetyHandle, version) == 8 && offsetof(SafetyHandle, staticSafetyId) == 12);

// The engine's array record, 48 bytes: element i lies at buffer + i * element size. A kernel
// touches only indices in [minIndex, maxIndex] and reports any other as out of range.
struct ArrayView
{
    void* buffer;          // element 0
    std::int32_t length;   // number of elements
    std::int32_t minIndex; // lowest index the holder may touch
    std::int32_t maxIndex; // highest index the holder may touch
    std::uint32_t filler0;
    SafetyHandle safety;
    std::uint32_t hostTag; // the engine's own; copied with the record, never read
    std::uint32_t filler1;
};

static_assert(sizeof(ArrayView) == 48);
static_assert(offsetof(ArrayView, length) == 8 && offsetof(ArrayView, minIndex) == 12);
static_assert(offsetof(ArrayView, maxIndex) == 16 && offsetof(ArrayView, safety) == 24);
static_assert(offsetof(ArrayView, hostTag) == 40);

// A read ignores bits 1 and 2 of the version word, a write bits 0 and 2: bit 0 bears only
// on reads, bit 1 only on writes.
constexpr std::uint32_t ReadVersionMask = 0xFFFFFFF9u;
constexpr std::uint32_t WriteVersionMask = 0xFFFFFFFAu;

// length - 1, wrapping instead of overflowing for a (never valid) length of INT32_MIN.
inline std::int32_t LastIndex(std::int32_t length)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(length) - 1u);
}

// The failure paths, out of line: an index outside the range reports and never returns;
// a version mismatch hands a copy of the safety handle to the engine's check, which returns
// when the access may go ahead.
[[noreturn, gnu::cold]] void ReportIndexOutOfRange(const ArrayView* view, std::int32_t index);
[[gnu::cold]] void CallEngineReadCheck(const SafetyHandle& safety);
[[gnu::cold]] void CallEngineWriteCheck(const SafetyHandle& safety);

// The engine updates the version word concurrently; a relaxed atomic load is the plain 32-bit
// load the test needs, without a data race in the language's sense.
inline std::uint32_t VersionWord(const SafetyHandle& safety)
{
    return __atomic_load_n(safety.versionNode, __ATOMIC_RELAXED);
}

// Whether the handle lets a read or a write through without asking the engine, given the
// version word as read.
inline bool ReadAllowed(const SafetyHandle& safety, std::uint32_t word)
{
    return safety.version == (word & ReadVersionMask);
}
inline bool WriteAllowed(const SafetyHandle& safety, std::uint32_t word)
{
    return safety.version == (word & WriteVersionMask);
}

// Index outside [minIndex, maxIndex]: reports and never returns.
inline void BoundsCheck(const ArrayView* view, std::int32_t index)
{
    if (index < view->minIndex || index > view->maxIndex) [[unlikely]]
        ReportIndexOutOfRange(view, index);
}

// Version mismatch: the engine's check decides, and the access goes ahead when it returns.
inline void ReadCheck(const ArrayView* view)
{
    if (!ReadAllowed(view->safety, VersionWord(view->safety))) [[unlikely]]
        CallEngineReadCheck(view->safety);
}
inline void WriteCheck(const ArrayView* view)
{
    if (!WriteAllowed(view->safety, VersionWord(view->safety))) [[unlikely]]
        CallEngineWriteCheck(view->safety);
}

// Whether a loop may store elements first..last of view (or load them) without testing each
// one: every index lies in the view's range and the version word lets the access through, so
// each per-element test would pass without calling the engine. An empty range, last < first,
// needs no test. When this is false the loop takes the per-element path, which fails or calls
// the engine at exactly the element where the tests do. The reference build never skips a
// test.
inline bool WritesNeedNoTests(const ArrayView* view, std::int32_t first, std::int32_t last)
{
    if (!FastPaths) return false;
    if (last < first) return true;
    return first >= view->minIndex && last <= view->maxIndex &&
           WriteAllowed(view->safety, VersionWord(view->safety));
}
inline bool ReadsNeedNoTests(const ArrayView* view, std::int32_t first, std::int32_t last)
{
    if (!FastPaths) return false;
    if (last < first) return true;
    return first >= view->minIndex && last <= view->maxIndex &&
           ReadAllowed(view->safety, VersionWord(view->safety));
}

// A copy whose range is the whole array: minIndex 0, maxIndex length - 1, zero fillers.
ArrayView WholeRangeView(const ArrayView* view);

// Elements are packed without gaps: element i lies i * sizeof(Element) bytes from buffer.
template <typename Element> unsigned char* ElementAddress(const ArrayView* view, std::int32_t index)
{
    return static_cast<unsigned char*>(view->buffer) + static_cast<std::ptrdiff_t>(sizeof(Element)) * index;
}

// The load or the store alone, for an element whose tests have passed: one by one, or for a
// whole index range at once (WritesNeedNoTests, ReadsNeedNoTests). Elements are records of
// floats (float, Float2, Float3, Float4) and move float by float: a single copy of 12 bytes
// would travel through integer registers and the stack before the arithmetic could use it.
template <typename Element> using ElementFloats = std::array<float, sizeof(Element) / sizeof(float)>;

template <typename Element> Element LoadElement(const ArrayView* view, std::int32_t index)
{
    static_assert(sizeof(Element) % sizeof(float) == 0);
    const unsigned char* at = ElementAddress<Element>(view, index);
    ElementFloats<Element> floats;
    for (std::size_t k = 0; k < floats.size(); ++k)
        std::memcpy(&floats[k], at + sizeof(float) * k, sizeof(float));
    return std::bit_cast<Element>(floats);
}

template <typename Element>
void StoreElement(const ArrayView* view, std::int32_t index, const Element& element)
{
    static_assert(sizeof(Element) % sizeof(float) == 0);
    unsigned char* at = ElementAddress<Element>(view, index);
    const auto floats = std::bit_cast<ElementFloats<Element>>(element);
    for (std::size_t k = 0; k < floats.size(); ++k)
        std::memcpy(at + sizeof(float) * k, &floats[k], sizeof(float));
}

// Inlined into every caller: the tests are two compares and a load, cheaper than the call and the
// element passed through memory that an out-of-line copy costs.
template <typename Element>
[[gnu::always_inline]] inline Element ReadElement(const ArrayView* view, std::int32_t index)
{
    BoundsCheck(view, index);
    ReadCheck(view);
    return LoadElement<Element>(view, index);
}

template <typename Element>
[[gnu::always_inline]] inline void WriteElement(const ArrayView* view, std::int32_t index, const Element& element)
{
    BoundsCheck(view, index);
    WriteCheck(view);
    StoreElement(view, index, element);
}

// Element accesses for code laid out twice, once per kind. TestedAccess makes each access the
// full element read or write (bounds test, access test, then the load or the store); with
// UntestedAccess the same code makes the loads and stores alone, for a call whose every
// access was decided to pass before it began (WritesNeedNoTests, ReadsNeedNoTests).
// TestWrite is the write's tests on their own, for code that tests an element long before it
// stores it.
template <typename Element> struct TestedAccess
{
    static constexpr bool Tested = true;
    static Element Read(const ArrayView* view, std::int32_t index)
    {
        return ReadElement<Element>(view, index);
    }
    static void TestWrite(const ArrayView* view, std::int32_t index)
    {
        BoundsCheck(view, index);
        WriteCheck(view);
    }
    static void Write(const ArrayView* view, std::int32_t index, const Element& element)
    {
        WriteElement(view, index, element);
    }
};

template <typename Element> struct UntestedAccess
{
    static constexpr bool Tested = false;
    static Element Read(const ArrayView* view, std::int32_t index)
    {
        return LoadElement<Element>(view, index);
    }
    static void TestWrite(const ArrayView*, std::int32_t) {}
    static void Write(const ArrayView* view, std::int32_t index, const Element& element)
    {
        StoreElement(view, index, element);
    }
};

} // namespace kinema
