// Engine arrays: the engine's view record, the two tests every element access makes, and
// element reads and writes built from them.
//
// An element read is BoundsCheck(view, i), then ReadCheck(view), then the load; an element
// write is BoundsCheck(view, i), then WriteCheck(view), then the store. A bounds fault
// therefore leaves (through the abort path) before any access test of that element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace burst
{

// The engine's safety token for one array.
struct SafetyHandle
{
    const std::uint32_t* versionNode; // a version word the engine owns and updates
    std::uint32_t version;            // the version this handle was issued with
    std::uint32_t staticSafetyId;     // only handed on to the engine's checks
};

static_assert(sizeof(SafetyHandle) == 16);
static_assert(offsetof(SafetyHandle, version) == 8 && offsetof(SafetyHandle, staticSafetyId) == 12);

// The engine's array record, 48 bytes.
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

// Index outside [minIndex, maxIndex]: reports and never returns.
void BoundsCheck(const ArrayView* view, std::int32_t index);

// Version mismatch: hands a copy of the safety handle to the engine's check, which
// returns when the access may go ahead.
void ReadCheck(const ArrayView* view);
void WriteCheck(const ArrayView* view);

// A copy whose range is the whole array: minIndex 0, maxIndex length - 1, zero fillers.
ArrayView WholeRangeView(const ArrayView* view);

// Elements are packed without gaps: element i lies i * sizeof(Element) bytes from buffer.
template <typename Element> unsigned char* ElementAddress(const ArrayView* view, std::int32_t index)
{
    return static_cast<unsigned char*>(view->buffer) + static_cast<std::ptrdiff_t>(sizeof(Element)) * index;
}

template <typename Element> Element ReadElement(const ArrayView* view, std::int32_t index)
{
    BoundsCheck(view, index);
    ReadCheck(view);
    Element element;
    std::memcpy(&element, ElementAddress<Element>(view, index), sizeof(Element));
    return element;
}

template <typename Element>
void WriteElement(const ArrayView* view, std::int32_t index, const Element& element)
{
    BoundsCheck(view, index);
    WriteCheck(view);
    std::memcpy(ElementAddress<Element>(view, index), &element, sizeof(Element));
}

} // namespace burst
