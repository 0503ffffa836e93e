// One decoded kernel call's engine arrays: decoded from the input, laid out around the indices
// the call may touch, and run on a module over fresh copies of them.
//
// Every array lies in one allocation that covers the indices the call may touch in range and
// GuardElements more on each side; AddressSanitizer watches beyond it. A written array starts
// filled with a signalling NaN that appears nowhere in the call's inputs: the kernels' arithmetic
// only makes quiet NaNs and their copies only copy inputs, so an element still holding it was not
// written, and one that holds anything else was. A read-only array starts with any bits and must
// end with the same ones.
#pragma once

#include "fuzz/access_oracle.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_input.h"
#include "support/reference_recorder.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace fuzz
{

constexpr std::int32_t GuardElements = 8;
constexpr std::int64_t MaxWindowElements = 4096;

struct ArrayState
{
    const char* name = "";
    int elementFloats = 3;
    bool writable = false;
    std::uint32_t versionWord = 0;
    KinemaArrayView view{};      // buffer and versionNode are set per run
    ViewFacts facts;             // what its tests see (the whole range, for a whole-array kernel)
    std::int64_t firstIndex = 0; // the index of the allocation's first element
    std::vector<std::uint32_t> initial;
};

// A check the call asked: read or write, and the handle copy it received.
using ObservedCheck = recording::CheckedAccess;

struct Observed
{
    Outcome outcome = Outcome::Returned;
    std::string abortType, abortMessage;
    std::int64_t result = 0;
    std::vector<ObservedCheck> checks;
    bool chainRestored = true;
    bool viewsUnchanged = true;                     // the view records handed over are as they were
    std::vector<std::vector<std::uint32_t>> finals; // every array's allocation after the call
};

// One call's arrays and engine behaviour, decoded from the input.
class CallCase
{
  public:
    // Decodes a view: length, range (whole, inside, straddling, outside, any bits) and a version
    // word that matches the handle or differs on any bit. wholeRange: the kernel's tests use
    // [0, length - 1] whatever the view says.
    int AddArray(FuzzInput& input, const char* name, int elementFloats, bool writable,
                 bool wholeRange = false);

    // Decodes which engine check throws, if any.
    void DecodeThrowingCheck(FuzzInput& input)
    {
        throwAtCheck_ = input.Byte() >= 232 ? input.Byte() % 8 : -1;
    }
    int ThrowAtCheck() const { return throwAtCheck_; }

    std::vector<ViewFacts> Facts() const;
    ArrayState& Array(int index) { return arrays_[static_cast<std::size_t>(index)]; }
    const std::vector<ArrayState>& Arrays() const { return arrays_; }

    // Lays out every array around the in-range indices that expected (the longest sequence the
    // call may make) touches, with guards. Read-only arrays, and the elements of a written array
    // below keepBelow[array], get any bits; the rest of a written array the fill. inputWords are
    // the call's other inputs, which the fill must differ from. False when a window would be too
    // large to check.
    bool Lay(const AccessList& longest, std::uint64_t seed, const std::vector<std::uint32_t>& inputWords,
             const std::vector<std::int64_t>& keepBelow = {});

    std::uint32_t Fill() const { return fill_; }

    // Runs invoke(kernels, views) on module over fresh copies of the arrays, its checks
    // recorded and the decoded one refusing. invoke returns the kernel's result (0 for none).
    using Invoke = std::function<std::int64_t(const kinema::host::KernelTable&, const KinemaArrayView*)>;
    Observed Run(const LoadedModule& module, const Invoke& invoke);

  private:
    std::vector<ArrayState> arrays_;
    int throwAtCheck_ = -1;
    std::uint32_t fill_ = 0;
};

// Words of a record, for the fill to avoid.
template <typename Record> void AppendWords(std::vector<std::uint32_t>& words, const Record& record)
{
    static_assert(sizeof(Record) % 4 == 0);
    // Grown and copied into rather than a range insert, which gcc 12 misreads as an overflow.
    const std::size_t start = words.size();
    words.resize(start + sizeof(Record) / 4);
    std::memcpy(words.data() + start, &record, sizeof record);
}

} // namespace fuzz
