// The batched C calls over any kernel row, count, strides and element bytes, through the typed
// Kinema<Name>Batch and the generic KinemaCallBatch, on the module started with the library's
// engine or with a stand-in whose slerp refuses one t (so that batches fail part way).
//
// A call whose arguments the batched calls document as refused (a null module, a row without a
// batched call, a null or misaligned array, NULL arguments or strides) must return
// KINEMA_INVALID_ARGUMENT with nothing run and nothing written. Any other call, its arrays laid
// anywhere in one buffer (overlapping, broadcast, reversed, unaligned truths), must leave the
// buffer exactly as the single calls do when made one element after another at the same
// addresses, with the same status, failing element and report. A crash, a sanitizer report,
// another status or any difference is a finding.

#include <iterator> // std::size, which fuzz_input.h uses

#include "core/values.h"
#include "fuzz/fuzz_input.h"
#include "host/c_call.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// ---- The kernels with a batched call ----------------------------------------------------------

using SingleCall = KinemaStatus (*)(const KinemaModule* module, void* const* arguments);
using TypedBatch = KinemaStatus (*)(const KinemaModule* module, std::size_t count, void* const* arguments,
                                    const std::ptrdiff_t* strides, std::size_t* completed);

struct Array
{
    int size;     // of one element, in bytes
    bool integer; // an int32_t taken by value: a count or a mode
    std::string_view name;
};

struct BatchKernel
{
    const char* name;
    SingleCall single;
    TypedBatch typed;
    std::vector<Array> arrays; // the parameters', then the result's
};

#define KINEMA_FUZZ_COMMA() ,
#define KINEMA_FUZZ_SINGLE_VALUE(element, position) *static_cast<const element*>(arguments[position])
#define KINEMA_FUZZ_SINGLE_POINTER(element, position) static_cast<element*>(arguments[position])
#define KINEMA_FUZZ_SINGLE_RESULT(element, position) static_cast<element*>(arguments[position])
#define KINEMA_FUZZ_SINGLE(kind, element, name, position) KINEMA_FUZZ_SINGLE_##kind(element, position)
#define KINEMA_FUZZ_BATCH_VALUE(element, position)                                                           \
    static_cast<const element*>(arguments[position]), strides[position]
#define KINEMA_FUZZ_BATCH_POINTER(element, position)                                                         \
    static_cast<element*>(arguments[position]), strides[position]
#define KINEMA_FUZZ_BATCH_RESULT(element, position)                                                          \
    static_cast<element*>(arguments[position]), strides[position]
#define KINEMA_FUZZ_BATCH(kind, element, name, position) KINEMA_FUZZ_BATCH_##kind(element, position)
#define KINEMA_FUZZ_ARRAY(kind, element, name, position)                                                     \
    Array                                                                                                    \
    {                                                                                                        \
        static_cast<int>(sizeof(element)),                                                                   \
            std::string_view(#kind) == "VALUE" && std::string_view(#element) == "int32_t", #name             \
    }

#define KINEMA_FUZZ_CALLS(Name, PARAMETERS)                                                                  \
    KinemaStatus Single##Name(const KinemaModule* module, void* const* arguments)                            \
    {                                                                                                        \
        return Kinema##Name(module, PARAMETERS(KINEMA_FUZZ_SINGLE, KINEMA_FUZZ_COMMA));                      \
    }                                                                                                        \
    KinemaStatus Batch##Name(const KinemaModule* module, std::size_t count, void* const* arguments,          \
                             const std::ptrdiff_t* strides, std::size_t* completed)                          \
    {                                                                                                        \
        return Kinema##Name##Batch(module, count, PARAMETERS(KINEMA_FUZZ_BATCH, KINEMA_FUZZ_COMMA),          \
                                   completed);                                                               \
    }
KINEMA_BATCH_KERNELS(KINEMA_FUZZ_CALLS)

const std::vector<BatchKernel>& Kernels()
{
#define KINEMA_FUZZ_ROW(Name, PARAMETERS)                                                                    \
    BatchKernel{#Name, Single##Name, Batch##Name, {PARAMETERS(KINEMA_FUZZ_ARRAY, KINEMA_FUZZ_COMMA)}},
    static const std::vector<BatchKernel> kernels{KINEMA_BATCH_KERNELS(KINEMA_FUZZ_ROW)};
#undef KINEMA_FUZZ_ROW
    return kernels;
}

const BatchKernel* KernelAtRow(std::int32_t row)
{
    if (row < 0 || row >= KINEMA_KERNEL_COUNT) return nullptr;
    for (const BatchKernel& kernel : Kernels())
        if (KinemaKernelIndex(kernel.name) == row) return &kernel;
    return nullptr;
}

// ---- The modules ---------------------------------------------------------------------------

constexpr float RefusedSlerpT = 0.625f;

// Typed with the module's records, as the module calls it (UBSan checks the type of the function
// an indirect call reaches).
void RefusingSlerp(const kinema::Float3* a, const kinema::Float3* b, float t, kinema::Float3* result)
{
    if (std::bit_cast<std::uint32_t>(t) == std::bit_cast<std::uint32_t>(RefusedSlerpT))
        throw kinema::host::KernelAbort("Fuzz.SlerpRefused", "the stand-in engine's slerp refuses t = 0.625");
    kinema::host::Vector3Slerp(reinterpret_cast<const KinemaFloat3*>(a),
                               reinterpret_cast<const KinemaFloat3*>(b), t,
                               reinterpret_cast<KinemaFloat3*>(result));
}

const KinemaModule* LibraryEngineModule()
{
    static KinemaModule* const module = []
    {
        KinemaModule* opened = nullptr;
        if (KinemaOpenModule(kinema::host::DefaultModulePath().c_str(), &opened) != KINEMA_OK)
        {
            std::fprintf(stderr, "fuzz: %s\n", KinemaLastErrorMessage());
            std::abort();
        }
        return opened;
    }();
    return module;
}

const KinemaModule* StandInEngineModule()
{
    static KinemaModule* const module = []
    {
        kinema::host::EngineFunctions engine;
        engine.vector3Slerp = reinterpret_cast<decltype(engine.vector3Slerp)>(&RefusingSlerp);
        return new KinemaModule(kinema::host::Module(kinema::host::DefaultModulePath(), engine));
    }();
    return module;
}

// ---- One call --------------------------------------------------------------------------------

constexpr std::size_t ArenaBytes = 8192;
constexpr std::size_t MaxCount = 40;

[[noreturn]] void Finding(const std::string& what)
{
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::abort();
}

// The arena's words from the input's seed: the values where kernels branch, small steps and any
// bits; then the input's own pokes (with the stand-in's refused t among them).
void FillArena(fuzz::FuzzInput& in, std::vector<unsigned char>& arena)
{
    fuzz::SplitMix64 bits(in.Seed());
    for (std::size_t at = 0; at < arena.size(); at += 4)
    {
        const std::uint32_t word = bits.Next32();
        std::uint32_t value = word;
        if (word % 4 == 0)
            value = std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<int>(word >> 8) % 33 - 16) *
                                                 0.25f);
        std::memcpy(&arena[at], &value, 4);
    }
    for (int pokes = in.Byte() % 16; pokes > 0 && in.Remaining() > 0; --pokes)
    {
        const std::size_t at = in.Word() % (arena.size() / 4) * 4;
        const float value = in.Byte() % 4 == 0 ? RefusedSlerpT : in.Float();
        std::memcpy(&arena[at], &value, 4);
    }
}

struct Outcome
{
    KinemaStatus status = KINEMA_OK;
    std::size_t completed = 0;
    std::string report;
};

Outcome Reported(KinemaStatus status, std::size_t completed)
{
    Outcome outcome{status, completed, ""};
    if (status != KINEMA_OK)
        outcome.report = std::string(KinemaLastErrorType()) + ": " + KinemaLastErrorMessage();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const KinemaModule* module = in.Flag() ? StandInEngineModule() : LibraryEngineModule();
    const bool generic = in.Flag();

    // Mostly a kernel with a batched call; sometimes any row, which the generic call must refuse
    // unless it has one.
    const std::uint8_t pick = in.Byte();
    std::int32_t row = pick < 240 ? KinemaKernelIndex(Kernels()[pick % Kernels().size()].name) : in.Int32();
    const BatchKernel* kernel = KernelAtRow(row);
    if (kernel == nullptr && !generic) return 0; // the typed calls exist only for these

    const std::uint8_t countKind = in.Byte();
    std::size_t count = countKind % 8 == 0 ? 0 : in.Byte() % (MaxCount + 1);
    const bool huge = countKind % 8 == 7; // only ever run when a refusal must stop it
    if (in.Byte() == 0xFF) module = nullptr;
    const std::uint8_t genericArrays = in.Byte(); // 0: NULL arguments, 1: NULL strides

    std::vector<unsigned char> arena(ArenaBytes), integers(4 * MaxCount + 8);
    const std::size_t arrays = kernel != nullptr ? kernel->arrays.size() : 0;
    std::vector<std::size_t> offsets(arrays);
    std::vector<std::ptrdiff_t> strides(arrays);
    std::vector<bool> nulls(arrays);
    bool misaligned = false, null = false;
    for (std::size_t a = 0; a < arrays; ++a)
    {
        const Array& shape = kernel->arrays[a];
        nulls[a] = in.Byte() % 32 == 0;
        strides[a] = in.Offset();
        offsets[a] = in.Word() % ArenaBytes;
        const std::size_t alignment = shape.size == 1 ? 1 : 4;
        if (shape.integer) // apart, so that no written float becomes a count
            offsets[a] = offsets[a] % integers.size(), strides[a] = strides[a] % 8;
        misaligned = misaligned || (offsets[a] | static_cast<std::size_t>(strides[a])) % alignment != 0;
        null = null || nulls[a];
    }
    const bool refused = module == nullptr || kernel == nullptr ||
                         (count > 0 && (null || misaligned || (generic && genericArrays < 2)));
    if (huge && refused) count = std::size_t{in.Word()} << 24 | 1u;

    // A run must stay inside its buffer: each array's offset moved to where all its elements fit.
    for (std::size_t a = 0; a < arrays && !refused && count > 0; ++a)
    {
        const std::size_t limit = kernel->arrays[a].integer ? integers.size() : arena.size();
        const std::ptrdiff_t span = strides[a] * static_cast<std::ptrdiff_t>(count - 1);
        const std::size_t low = span < 0 ? static_cast<std::size_t>(-span) : 0;
        const std::size_t high = limit - static_cast<std::size_t>(kernel->arrays[a].size) -
                                 (span > 0 ? static_cast<std::size_t>(span) : 0);
        if (high < low || high > limit) return 0; // a stride too long for this count
        if (offsets[a] < low || offsets[a] > high)
        {
            const std::size_t alignment = kernel->arrays[a].size == 1 ? 1 : 4;
            offsets[a] = (low + offsets[a] % (high - low + 1)) / alignment * alignment;
        }
    }
    // A kernel's records may alias exactly or not at all (a record copied onto one it partly
    // overlaps is undefined): within an element, no two arrays may partly overlap. Elements may
    // overlap one another as they like.
    for (std::size_t i = 0; i < count && !refused; ++i)
        for (std::size_t a = 0; a < arrays; ++a)
            for (std::size_t b = a + 1; b < arrays; ++b)
            {
                if (kernel->arrays[a].integer != kernel->arrays[b].integer) continue; // apart
                const auto start = [&](std::size_t k) {
                    return static_cast<std::ptrdiff_t>(offsets[k]) +
                           strides[k] * static_cast<std::ptrdiff_t>(i);
                };
                const std::ptrdiff_t sa = start(a), sb = start(b);
                const std::ptrdiff_t ea = sa + kernel->arrays[a].size, eb = sb + kernel->arrays[b].size;
                const bool exact = sa == sb && ea == eb;
                if (sa < eb && sb < ea && !exact) return 0;
            }
    FillArena(in, arena);
    // The stand-in's refused t in one element's t, where a kernel hands its t to the slerp.
    const std::uint8_t refuseAt = in.Byte();
    for (std::size_t a = 0; a < arrays && count > 0 && !refused && refuseAt % 2 == 0; ++a)
        if (kernel->arrays[a].name == "t")
        {
            const std::ptrdiff_t element = refuseAt / 2 % static_cast<std::ptrdiff_t>(count);
            std::memcpy(&arena[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offsets[a]) +
                                                        strides[a] * element)],
                        &RefusedSlerpT, 4);
        }
    for (std::size_t at = 0; at + 4 <= integers.size(); at += 4)
    {
        const std::int32_t value = std::min(in.Int32(), 4096); // a count is work: keep it small
        std::memcpy(&integers[at], &value, 4);
    }

    // The arrays of a copy of the buffers.
    auto argumentsIn =
        [&](std::vector<unsigned char>& floats, std::vector<unsigned char>& counts, std::size_t element)
    {
        std::vector<void*> arguments(arrays);
        for (std::size_t a = 0; a < arrays; ++a)
        {
            unsigned char* base = kernel->arrays[a].integer ? counts.data() : floats.data();
            arguments[a] =
                nulls[a] ? nullptr : base + offsets[a] + strides[a] * static_cast<std::ptrdiff_t>(element);
        }
        return arguments;
    };
    auto batch = [&](std::vector<unsigned char>& floats, std::vector<unsigned char>& counts, bool viaGeneric)
    {
        std::vector<void*> arguments = argumentsIn(floats, counts, 0);
        std::size_t completed = 12345;
        if (!viaGeneric)
            return Reported(kernel->typed(module, count, arguments.data(), strides.data(), &completed),
                            completed);
        const KinemaStatus status =
            KinemaCallBatch(module, row, count, genericArrays == 0 ? nullptr : arguments.data(),
                            genericArrays == 1 ? nullptr : strides.data(), &completed);
        return Reported(status, completed);
    };

    const std::string what = (kernel != nullptr ? std::string(kernel->name) : "row " + std::to_string(row)) +
                             (generic ? " through KinemaCallBatch" : "Batch") + ", " + std::to_string(count) +
                             " elements";
    std::vector<unsigned char> floats = arena, counts = integers;
    if (refused || count == 0)
    {
        const Outcome outcome = batch(floats, counts, generic);
        const KinemaStatus expected = refused ? KINEMA_INVALID_ARGUMENT : KINEMA_OK;
        if (outcome.status != expected || outcome.completed != 0)
            Finding(what + ": status " + std::to_string(outcome.status) + " after " +
                    std::to_string(outcome.completed) + " elements, expected " + std::to_string(expected) +
                    " before any (" + outcome.report + ")");
        if (floats != arena || counts != integers) Finding(what + ": nothing may run, yet memory changed");
        return 0;
    }

    // The single calls, element after element, up to the first that fails.
    std::vector<unsigned char> singleFloats = arena, singleCounts = integers;
    Outcome expected{KINEMA_OK, count, ""};
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::vector<void*> arguments = argumentsIn(singleFloats, singleCounts, i);
        const KinemaStatus status = kernel->single(module, arguments.data());
        if (status != KINEMA_OK)
        {
            expected = Reported(status, i);
            break;
        }
    }
    if (expected.status != KINEMA_OK && expected.status != KINEMA_ABORTED)
        Finding(what + ": a single call returned " + std::to_string(expected.status) + " (" +
                expected.report + ")");
    const Outcome outcome = batch(floats, counts, generic);
    if (outcome.status != expected.status || outcome.completed != expected.completed ||
        outcome.report != expected.report)
        Finding(what + ": status " + std::to_string(outcome.status) + " after " +
                std::to_string(outcome.completed) + " elements (" + outcome.report + "), the single calls " +
                std::to_string(expected.status) + " after " + std::to_string(expected.completed) + " (" +
                expected.report + ")");
    if (floats != singleFloats || counts != singleCounts)
        Finding(what + ": memory differs from what the single calls left");
    return 0;
}
