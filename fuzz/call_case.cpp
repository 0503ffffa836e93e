#include "fuzz/call_harness.h"

#include "core/report_names.h"
#include "support/kernel_registry.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace fuzz
{

namespace
{

// ---- The fuzzer's engine ---------------------------------------------------------------------

struct KernelAborted
{
    std::string typeName, message;
};
struct RefusedByCheck
{
};

// The call being observed on this thread, and which of its checks throws.
thread_local Observed* observing = nullptr;
thread_local int throwAtCheck = -1;

// The chain starts at an older record whose previous link is a poison value, so a record unlinked
// twice shows as a wrong head.
struct alignas(16) OlderRecord
{
    void* previous = reinterpret_cast<void*>(std::uintptr_t{0xBAD0BAD0});
    unsigned char rest[168] = {};
};
thread_local OlderRecord olderRecord;
thread_local void* chainHead = nullptr;

void** ChainHead()
{
    return &chainHead;
}

void Check(bool write, const void* safetyHandleCopy)
{
    if (observing == nullptr) return;
    ObservedCheck check{write, {}};
    std::memcpy(&check.handle, safetyHandleCopy, sizeof check.handle);
    observing->checks.push_back(check);
    if (static_cast<int>(observing->checks.size()) - 1 == throwAtCheck) throw RefusedByCheck{};
}

void CheckRead(const void* safetyHandleCopy)
{
    Check(false, safetyHandleCopy);
}
void CheckWrite(const void* safetyHandleCopy)
{
    Check(true, safetyHandleCopy);
}

[[noreturn]] void Abort(const char* typeName, const char* message)
{
    throw KernelAborted{typeName, message};
}

void Slerp(const KinemaFloat3*, const KinemaFloat3*, float, KinemaFloat3* result)
{
    *result = {0, 0, 1};
}

const kinema::host::EngineFunctions engine{
    .abort = &Abort,
    .checkWrite = &CheckWrite,
    .checkRead = &CheckRead,
    .vector3Slerp = &Slerp,
    .chainHead = &ChainHead,
};

LoadedModule* Load(const char* label, const char* fileName)
{
    auto* module = new LoadedModule{label, nullptr, {}};
    const std::string path = (std::filesystem::path(kinema::host::ExecutableDirectory()) / fileName).string();
    module->file = std::make_unique<kinema::host::ModuleFile>(path);
    kinema::host::StartModule(*module->file, engine);
#define FUZZ_FILL(kernelName, kernelHash)                                                                    \
    module->kernels.kernelName = kinema::exports::CKernel<kinema::exports::kernelName>(*module->file);
    KINEMA_KERNEL_EXPORTS(FUZZ_FILL)
#undef FUZZ_FILL
    return module;
}

// The engine's identifier in each array's handle: tells the arrays apart in the checks' log.
std::uint32_t SafetyId(std::size_t array)
{
    return 0x5AFE0000u + static_cast<std::uint32_t>(array);
}

std::int32_t WrappedLastIndex(std::int32_t length)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(length) - 1u);
}

std::atomic<std::uint64_t> callsChecked{0};

void PrintCallsChecked()
{
    std::fprintf(stderr, "fuzz: %llu kernel calls checked, each on the module and its reference build\n",
                 static_cast<unsigned long long>(callsChecked.load()));
}

[[noreturn]] void Finding(const std::string& what, const std::function<std::string()>& describe)
{
    std::fprintf(stderr, "\n==== fuzz finding ====\n%s\n---- call ----\n%s\n", what.c_str(),
                 describe().c_str());
    std::fflush(stderr);
    std::abort();
}

const char* OutcomeName(Outcome outcome)
{
    switch (outcome)
    {
    case Outcome::Returned:
        return "returned";
    case Outcome::Aborted:
        return "aborted";
    case Outcome::Refused:
        return "left through the throwing check";
    }
    return "?";
}

} // namespace

const LoadedModule& RealModule()
{
    static const LoadedModule* module = Load("module", "libkinema_kernels.so");
    return *module;
}

const LoadedModule& ReferenceModule()
{
    static const LoadedModule* module = Load("reference build", "libkinema_kernels_reference.so");
    return *module;
}

void RunOnBothBuilds(CallCase& call, const CallCase::Invoke& invoke, const ExpectedFor& expectedFor,
                     const std::function<std::string()>& describe)
{
    static const bool registered = (std::atexit(&PrintCallsChecked), true);
    (void)registered;
    Observed results[2];
    const LoadedModule* modules[2] = {&RealModule(), &ReferenceModule()};
    for (int m = 0; m < 2; ++m)
    {
        results[m] = call.Run(*modules[m], invoke);
        CheckAgainstOracle(call, expectedFor(results[m], *modules[m]), results[m], *modules[m], describe);
    }
    CheckSameAsReference(results[0], results[1], describe);
    ++callsChecked;
}

std::string Hex(std::uint32_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", word);
    return text;
}

std::string FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::ostringstream text;
    text << Hex(bits) << " (" << value << ")";
    return text.str();
}

std::string ViewText(const KinemaArrayView& view, std::uint32_t word)
{
    std::ostringstream text;
    text << "length " << view.length << ", range [" << view.minIndex << ", " << view.maxIndex << "], version "
         << Hex(view.safety.version) << ", word " << Hex(word);
    return text.str();
}

// ---- Arrays ------------------------------------------------------------------------------------

int CallCase::AddArray(FuzzInput& input, const char* name, int elementFloats, bool writable, bool wholeRange)
{
    ArrayState array;
    array.name = name;
    array.elementFloats = elementFloats;
    array.writable = writable;
    KinemaArrayView& view = array.view;
    view.length = input.Int32();
    switch (input.Byte() % 6)
    {
    case 0: // the whole array
        view.minIndex = 0;
        view.maxIndex = WrappedLastIndex(view.length);
        break;
    case 1: // a few elements anywhere
        view.minIndex = input.Int32();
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
        view.safety.version = input.Word() & ~7u;
        array.versionWord = view.safety.version | (input.Byte() & 7u);
        break;
    case 2: // one bit differs, any bit
        view.safety.version = input.Word();
        array.versionWord = view.safety.version ^ (1u << (input.Byte() % 32));
        break;
    default:
        view.safety.version = input.Word();
        array.versionWord = input.Word();
        break;
    }
    view.safety.staticSafetyId = SafetyId(arrays_.size());
    view.hostTag = input.Word();
    view.filler0 = 0xF111E700u;
    view.filler1 = 0xF111E701u;

    ViewFacts& facts = array.facts;
    facts.length = view.length;
    facts.minIndex = wholeRange ? 0 : view.minIndex;
    facts.maxIndex = wholeRange ? std::int64_t{view.length} - 1 : view.maxIndex;
    facts.readMismatch = view.safety.version != (array.versionWord & 0xFFFFFFF9u);
    facts.writeMismatch = view.safety.version != (array.versionWord & 0xFFFFFFFAu);

    arrays_.push_back(std::move(array));
    return static_cast<int>(arrays_.size()) - 1;
}

std::vector<ViewFacts> CallCase::Facts() const
{
    std::vector<ViewFacts> facts;
    for (const ArrayState& array : arrays_)
        facts.push_back(array.facts);
    return facts;
}

bool CallCase::Lay(const AccessList& longest, std::uint64_t seed,
                   const std::vector<std::uint32_t>& inputWords, const std::vector<std::int64_t>& keepBelow)
{
    // The in-range indices the longest sequence touches before its first bounds fault.
    std::vector<std::int64_t> lo(arrays_.size(), 0), hi(arrays_.size(), -1);
    std::vector<bool> any(arrays_.size(), false);
    bool ended = false;
    for (const Access& access : longest.accesses)
    {
        const ViewFacts& facts = arrays_[static_cast<std::size_t>(access.array)].facts;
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
    if (!ended && !longest.complete) return false;

    // A signalling NaN that no input holds (a quiet one could be made by the arithmetic).
    std::vector<std::uint32_t> avoid = inputWords;
    std::sort(avoid.begin(), avoid.end());
    fill_ = 0x7F8A5A5Au;
    while (std::binary_search(avoid.begin(), avoid.end(), fill_))
        ++fill_;

    SplitMix64 random(seed);
    for (std::size_t a = 0; a < arrays_.size(); ++a)
    {
        ArrayState& array = arrays_[a];
        if (hi[a] - lo[a] + 1 > MaxWindowElements) return false;
        array.firstIndex = lo[a] - GuardElements;
        const std::int64_t elements = hi[a] - lo[a] + 1 + 2 * GuardElements;
        array.initial.assign(static_cast<std::size_t>(elements * array.elementFloats), fill_);
        const std::int64_t below = a < keepBelow.size() ? keepBelow[a] : std::int64_t{INT64_MIN};
        for (std::int64_t k = 0; k < elements; ++k)
        {
            if (array.writable && array.firstIndex + k >= below) continue;
            for (int f = 0; f < array.elementFloats; ++f)
            {
                std::uint32_t word = random.Next32();
                if (word == fill_) word ^= 1u;
                array.initial[static_cast<std::size_t>(k * array.elementFloats + f)] = word;
            }
        }
    }
    return true;
}

Observed CallCase::Run(const LoadedModule& module, const Invoke& invoke)
{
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
        view.buffer = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(storage.get()) +
                                              static_cast<std::uintptr_t>(offsetBytes));
        view.safety.versionNode = &array.versionWord;
        views.push_back(view);
        live.push_back(std::move(storage));
    }
    const std::vector<KinemaArrayView> viewsBefore = views;

    Observed observed;
    observing = &observed;
    throwAtCheck = throwAtCheck_;
    chainHead = &olderRecord;
    try
    {
        observed.result = invoke(module.kernels, views.data());
        observed.outcome = Outcome::Returned;
    }
    catch (const KernelAborted& abort)
    {
        observed.outcome = Outcome::Aborted;
        observed.abortType = abort.typeName;
        observed.abortMessage = abort.message;
    }
    catch (const RefusedByCheck&)
    {
        observed.outcome = Outcome::Refused;
    }
    observing = nullptr;
    observed.chainRestored =
        chainHead == &olderRecord && olderRecord.previous == reinterpret_cast<void*>(0xBAD0BAD0);
    // A kernel never changes a view record.
    if (std::memcmp(views.data(), viewsBefore.data(), views.size() * sizeof(KinemaArrayView)) != 0)
        observed.viewsUnchanged = false;
    for (std::size_t a = 0; a < arrays_.size(); ++a)
        observed.finals.emplace_back(live[a].get(), live[a].get() + arrays_[a].initial.size());
    return observed;
}

// ---- Checks ------------------------------------------------------------------------------------

void CheckAgainstOracle(const CallCase& call, const Expected& expected, const Observed& observed,
                        const LoadedModule& module, const std::function<std::string()>& describe)
{
    std::ostringstream what;
    what << module.label << ": ";
    if (!expected.complete) Finding("the oracle's access list ended before the call did", describe);
    if (!observed.chainRestored)
        Finding(what.str() + "the chain head is not what it was before the call", describe);
    if (!observed.viewsUnchanged) Finding(what.str() + "a view record was changed", describe);
    if (observed.outcome != expected.outcome)
    {
        what << "the call " << OutcomeName(observed.outcome) << " (" << observed.abortType << " "
             << observed.abortMessage << "); expected it " << OutcomeName(expected.outcome) << " ("
             << expected.abortMessage << ")";
        Finding(what.str(), describe);
    }
    if (expected.outcome == Outcome::Aborted && (observed.abortType != KINEMA_INDEX_OUT_OF_RANGE_NAME ||
                                                 observed.abortMessage != expected.abortMessage))
    {
        what << "the report is " << observed.abortType << " \"" << observed.abortMessage << "\"; expected \""
             << expected.abortMessage << "\"";
        Finding(what.str(), describe);
    }
    const auto& arrays = call.Arrays();
    bool checksMatch = observed.checks.size() == expected.checks.size();
    for (std::size_t k = 0; checksMatch && k < observed.checks.size(); ++k)
    {
        const ObservedCheck& seen = observed.checks[k];
        const CheckCall& want = expected.checks[k];
        const ArrayState& array = arrays[static_cast<std::size_t>(want.array)];
        checksMatch = seen.write == want.write && seen.handle.versionNode == &array.versionWord &&
                      seen.handle.version == array.view.safety.version &&
                      seen.handle.staticSafetyId == array.view.safety.staticSafetyId;
    }
    if (!checksMatch)
    {
        what << "engine checks called:";
        for (const ObservedCheck& seen : observed.checks)
            what << " " << (seen.write ? "write" : "read") << "@" << Hex(seen.handle.staticSafetyId);
        what << "; expected:";
        for (const CheckCall& want : expected.checks)
            what << " " << (want.write ? "write" : "read") << "@"
                 << arrays[static_cast<std::size_t>(want.array)].name;
        Finding(what.str(), describe);
    }
    for (std::size_t a = 0; a < arrays.size(); ++a)
    {
        const ArrayState& array = arrays[a];
        const std::vector<std::uint32_t>& final = observed.finals[a];
        const std::vector<std::int32_t>& written = expected.written[a];
        const std::size_t elements = array.initial.size() / static_cast<std::size_t>(array.elementFloats);
        std::vector<bool> shouldBeWrittenAt(elements, false);
        for (std::int32_t index : written)
            if (index >= array.firstIndex && index - array.firstIndex < static_cast<std::int64_t>(elements))
                shouldBeWrittenAt[static_cast<std::size_t>(index - array.firstIndex)] = true;
        for (std::size_t k = 0; k < elements; ++k)
        {
            const std::int64_t index = array.firstIndex + static_cast<std::int64_t>(k);
            const bool shouldBeWritten = array.writable && shouldBeWrittenAt[k];
            for (int f = 0; f < array.elementFloats; ++f)
            {
                const std::size_t word =
                    k * static_cast<std::size_t>(array.elementFloats) + static_cast<std::size_t>(f);
                const bool bad =
                    shouldBeWritten ? final[word] == call.Fill() : final[word] != array.initial[word];
                if (bad)
                {
                    what << array.name << " element " << index << " (word " << f << ") "
                         << (shouldBeWritten ? "was not written" : "changed") << ": "
                         << Hex(array.initial[word]) << " -> " << Hex(final[word])
                         << "; elements expected written:";
                    for (std::int32_t i : written)
                        what << " " << i;
                    Finding(what.str(), describe);
                }
            }
        }
    }
}

void CheckSameAsReference(const Observed& real, const Observed& reference,
                          const std::function<std::string()>& describe)
{
    std::ostringstream what;
    if (real.outcome != reference.outcome || real.abortType != reference.abortType ||
        real.abortMessage != reference.abortMessage)
        what << "the module " << OutcomeName(real.outcome) << " (" << real.abortMessage
             << "), the reference build " << OutcomeName(reference.outcome) << " (" << reference.abortMessage
             << ")";
    else if (real.outcome == Outcome::Returned && real.result != reference.result)
        what << "the module returned " << real.result << ", the reference build " << reference.result;
    else if (real.checks.size() != reference.checks.size())
        what << "the module called " << real.checks.size() << " checks, the reference build "
             << reference.checks.size();
    else
    {
        for (std::size_t k = 0; k < real.checks.size(); ++k)
            if (real.checks[k].write != reference.checks[k].write ||
                std::memcmp(&real.checks[k].handle, &reference.checks[k].handle,
                            sizeof(KinemaSafetyHandle)) != 0)
            {
                what << "check " << k << " differs";
                break;
            }
        for (std::size_t a = 0; what.tellp() == 0 && a < real.finals.size(); ++a)
            for (std::size_t w = 0; w < real.finals[a].size(); ++w)
                if (real.finals[a][w] != reference.finals[a][w])
                {
                    what << "array " << a << " word " << w << ": module " << Hex(real.finals[a][w])
                         << ", reference build " << Hex(reference.finals[a][w]);
                    break;
                }
    }
    if (what.tellp() != 0) Finding("module against reference build: " + what.str(), describe);
}

} // namespace fuzz

// Both builds load before the first input, so that no input's run pays for it.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::RealModule();
    fuzz::ReferenceModule();
    return 0;
}
