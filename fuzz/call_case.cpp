/*
 * Turns fuzzer bytes into engine array views, lays each array out in a small guarded allocation,
 * and runs a kernel call over fresh copies of it. AddArray reads a length, a range shape and a
 * version word per array, appends it to arrays_ and precomputes the facts the oracle's tests see,
 * which Facts hands over. Lay needs the oracle's longest access list to size each allocation
 * around the touched in-range indices and to choose the fill. Run must follow Lay: it copies each
 * array's initial words into new storage, records the call's checks and returns every allocation's
 * final words.
 */
#include "fuzz/call_case.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace fuzz
{

namespace
{

// The engine's identifier in each array's handle: tells the arrays apart in the checks' log.
std::uint32_t SafetyId(std::size_t array)
{
    // The array's position in arrays_ makes each view of one call carry a distinct id, which
    // CheckAgainstOracle compares with the handle of each recorded check.
    return 0x5AFE0000u + static_cast<std::uint32_t>(array);
}

std::int32_t WrappedLastIndex(std::int32_t length)
{
    // Subtracting in unsigned arithmetic avoids signed overflow: a length of 0 gives -1, an empty
    // range, and INT32_MIN wraps to INT32_MAX.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(length) - 1u);
}

} // namespace

// ---- Decoding ----------------------------------------------------------------------------------

int CallCase::AddArray(FuzzInput& input, const char* name, int elementFloats, bool writable, bool wholeRange)
{
    ArrayState array;
    array.name = name;
    array.elementFloats = elementFloats;
    array.writable = writable;
    KinemaArrayView& view = array.view;
    view.length = input.Int32();
    // Each shape reads a different number of bytes, so every later field and array decodes from
    // wherever this shape stopped.
    switch (input.Byte() % 6)
    {
    case 0: // the whole array
        view.minIndex = 0;
        view.maxIndex = WrappedLastIndex(view.length);
        break;
    case 1: // a few elements anywhere
        view.minIndex = input.Int32();
        // Adding unsigned lets a min near INT32_MAX with a positive offset wrap to a negative max;
        // a negative offset such as -3 gives a max below the min, an empty range.
        view.maxIndex = static_cast<std::int32_t>(static_cast<std::uint32_t>(view.minIndex) +
                                                  static_cast<std::uint32_t>(input.Offset()));
        break;
    case 2: // any two numbers
        view.minIndex = input.Int32();
        view.maxIndex = input.Int32();
        break;
    case 3: // from 0
        view.minIndex = 0;
        view.maxIndex = input.Int32();
        break;
    case 4: // straddling either end of the array
        view.minIndex = input.Offset();
        // The last index plus an offset of -128 to 127 lets the range end inside the array or past
        // its end, while the min may start below 0.
        view.maxIndex = static_cast<std::int32_t>(static_cast<std::uint32_t>(WrappedLastIndex(view.length)) +
                                                  static_cast<std::uint32_t>(input.Offset()));
        break;
    default: // small bounds
        view.minIndex = input.Offset();
        view.maxIndex = input.Offset();
        break;
    }
    switch (input.Byte() % 4)
    {
    case 0:
    case 1: // issued against the word; bits 0 to 2 of the word may have moved on
        // Clearing bits 0 to 2 here and setting any of them in the word gives eight words that
        // differ from the version only there, so the masks below decide which of them still match.
        view.safety.version = input.Word() & ~7u;
        array.versionWord = view.safety.version | (input.Byte() & 7u);
        break;
    case 2: // one bit differs, any bit
        view.safety.version = input.Word();
        // One bit, chosen by the byte mod 32, reaches every position, including the bits that the
        // read and write masks ignore.
        array.versionWord = view.safety.version ^ (1u << (input.Byte() % 32));
        break;
    default:
        view.safety.version = input.Word();
        array.versionWord = input.Word();
        break;
    }
    view.safety.staticSafetyId = SafetyId(arrays_.size());
    view.hostTag = input.Word();
    // Fixed values, so any change the kernel makes to them shows in Run's comparison of the
    // records before and after the call.
    view.filler0 = 0xF111E700u;
    view.filler1 = 0xF111E701u;

    ViewFacts& facts = array.facts;
    facts.length = view.length;
    // For a whole-array kernel the bounds are computed in 64 bits: a length of 0 gives max -1, and
    // INT32_MIN gives -2147483649 instead of wrapping as WrappedLastIndex does.
    facts.minIndex = wholeRange ? 0 : view.minIndex;
    facts.maxIndex = wholeRange ? std::int64_t{view.length} - 1 : view.maxIndex;
    // A read matches when the word with bits 1 and 2 cleared equals the version, and a write when
    // it does with bits 0 and 2 cleared: version 0x10 with word 0x16 matches for reads (0x16 &
    // 0xF9 = 0x10) but not for writes (0x16 & 0xFA = 0x12).
    facts.readMismatch = view.safety.version != (array.versionWord & 0xFFFFFFF9u);
    facts.writeMismatch = view.safety.version != (array.versionWord & 0xFFFFFFFAu);

    arrays_.push_back(std::move(array));
    // The returned index is the array's position, which the access lists' array fields and Array()
    // address.
    return static_cast<int>(arrays_.size()) - 1;
}

std::vector<ViewFacts> CallCase::Facts() const
{
    // One entry per array in AddArray order, so an access's array index addresses both lists
    // alike.
    std::vector<ViewFacts> facts;
    for (const ArrayState& array : arrays_)
        facts.push_back(array.facts);
    return facts;
}

// ---- Layout ------------------------------------------------------------------------------------

bool CallCase::Lay(const AccessList& longest, std::uint64_t seed,
                   const std::vector<std::uint32_t>& inputWords, const std::vector<std::int64_t>& keepBelow)
{
    // The in-range indices the longest sequence touches before its first bounds fault.
    std::vector<std::int64_t> lo(arrays_.size(), 0), hi(arrays_.size(), -1);
    // An array no access touches keeps lo 0 and hi -1, so its window holds only the guards.
    std::vector<bool> any(arrays_.size(), false);
    bool ended = false;
    for (const Access& access : longest.accesses)
    {
        const ViewFacts& facts = arrays_[static_cast<std::size_t>(access.array)].facts;
        // The first out-of-range access ends the walk, since the call is expected to abort there;
        // that index and every later access stay out of the windows.
        if (access.index < facts.minIndex || access.index > facts.maxIndex)
        {
            ended = true;
            break;
        }
        const auto a = static_cast<std::size_t>(access.array);
        lo[a] = any[a] ? std::min<std::int64_t>(lo[a], access.index) : access.index;
        hi[a] = any[a] ? std::max<std::int64_t>(hi[a], access.index) : access.index;
        any[a] = true;
    }
    // A list that neither faults nor is complete may go on past what it records, so the windows
    // could miss touched indices and the layout is refused.
    if (!ended && !longest.complete) return false;

    // A signalling NaN that no input holds (a quiet one could be made by the arithmetic).
    std::vector<std::uint32_t> avoid = inputWords;
    // Sorted so that binary_search can test each candidate fill.
    std::sort(avoid.begin(), avoid.end());
    fill_ = 0x7F8A5A5Au;
    // Stepping past each input word that matches keeps the fill distinct from every input, so a
    // fill left in an element can only mean the element was not written.
    while (std::binary_search(avoid.begin(), avoid.end(), fill_))
        ++fill_;

    // Seeded from the input, so both builds' runs and any replay of the input lay the same bits.
    SplitMix64 random(seed);
    for (std::size_t a = 0; a < arrays_.size(); ++a)
    {
        ArrayState& array = arrays_[a];
        // A window over MaxWindowElements fails the whole layout: touched indices 0 to 4095 give
        // 4096 and pass, 0 to 4096 give 4097 and fail.
        if (hi[a] - lo[a] + 1 > MaxWindowElements) return false;
        // Touched indices 10 to 12 give an allocation from index 2 to 20: 3 elements plus 8 guards
        // on each side, 19 in all.
        array.firstIndex = lo[a] - GuardElements;
        const std::int64_t elements = hi[a] - lo[a] + 1 + 2 * GuardElements;
        array.initial.assign(static_cast<std::size_t>(elements * array.elementFloats), fill_);
        // INT64_MIN when no bound is given, so every element of a written array passes the test
        // below and keeps the fill; elements of a written array below the bound get random bits
        // like a read-only array.
        const std::int64_t below = a < keepBelow.size() ? keepBelow[a] : std::int64_t{INT64_MIN};
        for (std::int64_t k = 0; k < elements; ++k)
        {
            if (array.writable && array.firstIndex + k >= below) continue;
            for (int f = 0; f < array.elementFloats; ++f)
            {
                std::uint32_t word = random.Next32();
                // Flipping bit 0 of a random word equal to the fill keeps any random element from
                // looking unwritten.
                if (word == fill_) word ^= 1u;
                array.initial[static_cast<std::size_t>(k * array.elementFloats + f)] = word;
            }
        }
    }
    return true;
}

// ---- Running -----------------------------------------------------------------------------------

Observed CallCase::Run(const LoadedModule& module, const Invoke& invoke)
{
    // Owns each allocation until the final words are copied out below.
    std::vector<std::unique_ptr<std::uint32_t[]>> live;
    std::vector<KinemaArrayView> views;
    for (ArrayState& array : arrays_)
    {
        auto storage = std::make_unique<std::uint32_t[]>(array.initial.size());
        std::memcpy(storage.get(), array.initial.data(), array.initial.size() * 4);
        KinemaArrayView view = array.view;
        // Element index i lies at storage + (i - firstIndex) elements; index 0 may lie outside the
        // allocation, which only matters if the kernel touches it.
        const std::int64_t offsetBytes = -array.firstIndex * array.elementFloats * 4;
        // The offset is applied in unsigned address arithmetic: a negative firstIndex moves the
        // base above the allocation, a positive one below it.
        view.buffer = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(storage.get()) +
                                              static_cast<std::uintptr_t>(offsetBytes));
        // Pointing at the ArrayState's own word lets CheckAgainstOracle compare it with each
        // recorded handle's versionNode.
        view.safety.versionNode = &array.versionWord;
        views.push_back(view);
        live.push_back(std::move(storage));
    }
    // Copied before the call, so the comparison below can tell whether the kernel wrote into the
    // records it was handed.
    const std::vector<KinemaArrayView> viewsBefore = views;

    recording::RecordingOptions options;
    // -1 when DecodeThrowingCheck chose no check to throw.
    options.refuseAtCheck = throwAtCheck_;
    recording::RecordedCall recorded =
        recording::RecordCall([&] { return invoke(module.kernels, views.data()); }, options);

    Observed observed;
    switch (recorded.ending)
    {
    case recording::Ending::Returned:
        observed.outcome = Outcome::Returned;
        break;
    case recording::Ending::Aborted:
        observed.outcome = Outcome::Aborted;
        break;
    case recording::Ending::Refused:
        observed.outcome = Outcome::Refused;
        break;
    }
    observed.result = recorded.result;
    observed.abortType = std::move(recorded.abortType);
    observed.abortMessage = std::move(recorded.abortMessage);
    observed.checks = std::move(recorded.checks);
    observed.chainRestored = recorded.chainRestored;
    // A kernel never changes a view record.
    if (std::memcmp(views.data(), viewsBefore.data(), views.size() * sizeof(KinemaArrayView)) != 0)
        observed.viewsUnchanged = false;
    for (std::size_t a = 0; a < arrays_.size(); ++a)
        observed.finals.emplace_back(live[a].get(), live[a].get() + arrays_[a].initial.size());
    return observed;
}

} // namespace fuzz
