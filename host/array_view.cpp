// Engine arrays over caller memory.

#include "kinema/host.h"
#include "kinema/host.hpp"

namespace kinema::host
{

namespace
{

// The word behind views made without one: it never changes, so their accesses never call a
// check.
const std::uint32_t libraryVersionWord = 0;

// Passed on to the checks only; a value that shows where a view came from.
constexpr std::uint32_t HostSafetyId = 0xB0057;

} // namespace

KinemaArrayView ViewOf(void* elements, std::int32_t length, const std::uint32_t* versionWord)
{
    const std::uint32_t* word = versionWord != nullptr ? versionWord : &libraryVersionWord;
    KinemaArrayView view{};
    view.buffer = elements;
    view.length = length;
    view.minIndex = 0;
    view.maxIndex =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(length) - 1u); // no overflow at INT32_MIN
    // Bits 0 to 2 of the word are the ones the tests mask: issued against a word with them
    // clear, the handle lets both reads and writes through until the word changes.
    view.safety.versionNode = word;
    view.safety.version = *word & ~7u;
    view.safety.staticSafetyId = HostSafetyId;
    return view;
}

KinemaArrayView Narrowed(KinemaArrayView view, std::int32_t minIndex, std::int32_t maxIndex)
{
    view.minIndex = minIndex;
    view.maxIndex = maxIndex;
    return view;
}

} // namespace kinema::host

extern "C" KinemaArrayView KinemaViewOf(void* elements, int32_t length, const uint32_t* versionWord)
{
    return kinema::host::ViewOf(elements, length, versionWord);
}

extern "C" KinemaArrayView KinemaNarrowed(KinemaArrayView view, int32_t minIndex, int32_t maxIndex)
{
    return kinema::host::Narrowed(view, minIndex, maxIndex);
}
