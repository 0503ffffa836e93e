// The module frame: the export set, start-up, and the entry wrapper around every kernel.

#include "jobs/animate_jobs.h"
#include "kinema/host.hpp"
#include "module/engine_names.h"
#include "tests/initialisation_order.h"
#include "tests/support/vector_registers.h"
#include "tests/test_support.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>

namespace
{

using kinema::Float3;

using test::InitialisationOrder;

// The names a kernel's externals initialiser resolves, by the engine's side of the contract.
std::vector<std::string> NamesResolvedBy(test::EngineNeeds needs)
{
    // Every row resolves the abort first, then its extras in a fixed order. This gives 1, 2 or 3
    // names, matching what test::NamesResolved counts independently.
    std::vector<std::string> names{KINEMA_ABORT_NAME};
    // Both write-checking rows ask for the write check before the read check. The tests compare
    // whole name lists, so swapping the two appends would fail them.
    if (needs == test::WriteCheck || needs == test::WriteAndReadChecks)
        names.emplace_back(KINEMA_CHECK_WRITE_NAME);
    if (needs == test::WriteAndReadChecks) names.emplace_back(KINEMA_CHECK_READ_NAME);
    if (needs == test::Vector3Slerp) names.emplace_back(KINEMA_VECTOR3_SLERP_NAME);
    return names;
}

using Initializer = void* (*)(void* (*)(const char*));
using StaticsInitializer = void (*)();
using SetupExtra = void* (*)(void** (*)());
// The row for DistanceSquared3 resolves only the abort, which lets a later test rerun its
// externals initialiser to change the abort slot alone.
constexpr const char* DistanceSquared3Hash = exports::Traits<exports::DistanceSquared3>::hash;

// A resolver that only records, for modules whose kernels the test never calls.
std::vector<std::string> recordedNames;
// Answers each name with a distinct non-null fake address: 0x1000 plus the count of names recorded
// so far, so the first name gets 0x1001 and the 90th gets 0x105A. A result can then be traced back
// to the name it answered. The addresses are never called.
void* RecordingResolver(const char* name)
{
    recordedNames.emplace_back(name);
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000 + recordedNames.size()));
}

// A chain accessor that counts its calls.
thread_local void* countedHead = nullptr;
// Thread-local, so calls from other threads do not disturb the count. The accessor hands the
// module the address of countedHead as the chain head it links records into.
thread_local int accessorCalls = 0;
void** CountingAccessor()
{
    ++accessorCalls;
    return &countedHead;
}

// Reads the facts of the module file on disk and compares its export names, as sets, with the
// names the host library expects.
TEST(ExportSet, IsExactlyTheModulesNames)
{
    const kinema::host::BinaryFacts facts = kinema::host::ReadBinaryFacts(kinema::host::DefaultModulePath());
    std::vector<std::string> expected = kinema::host::ExpectedExportNames();
    std::vector<std::string> actual = facts.exports;
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(expected, actual);
    // InitialisationOrder has 72 rows, so the module must export 3 * 72 + 2 = 218 names.
    EXPECT_EQ(actual.size(), 3 * std::size(InitialisationOrder) + 2)
        << "each kernel's hash and its two initialisers, kinema.initialize, kinema.setup_extra";
#if defined(_WIN32)
    // The checks in this block apply only to Windows builds.
    EXPECT_TRUE(facts.isPortableExecutable);
    EXPECT_EQ(facts.entryPoint, 0u) << "the DLL must have no entry point";
    EXPECT_EQ(facts.importDirectorySize, 0u) << "the DLL must import nothing";
    EXPECT_TRUE(facts.imports.empty());
    // An exception the engine raises in its abort unwinds through every export's frames.
    for (std::size_t i = 0; i < facts.exports.size(); ++i)
        EXPECT_TRUE(facts.HasUnwindInformation(facts.exportAddresses[i])) << facts.exports[i];
#endif
}

TEST(ExportTable, FollowsTheInitialisationOrder)
{
    // An ASSERT rather than an EXPECT, so the loop below never indexes past the end of either
    // array.
    ASSERT_EQ(std::size(exports::Table), std::size(InitialisationOrder));
    for (std::size_t i = 0; i < std::size(exports::Table); ++i)
        EXPECT_STREQ(exports::Table[i].hash, InitialisationOrder[i].hash) << "row " << i;
}

TEST(Initialize, ResolvesEveryKernelsNamesInTheFixedOrder)
{
    // A private copy starts uninitialised, apart from the copy that recording:: has already
    // started, so its start-up can be observed from the beginning.
    const auto module = kinema::host::LoadPrivateCopy(kinema::host::DefaultModulePath());
    std::vector<std::string> expected;
    for (const auto& [hash, needs] : InitialisationOrder)
    {
        const std::vector<std::string> names = NamesResolvedBy(needs);
        expected.insert(expected.end(), names.begin(), names.end());
    }
    // Cross-checks the two derivations of the count. The rows give 60 with the abort only, 5 with
    // the write check, 6 with both checks and 1 with slerp: 60 + 10 + 18 + 2 = 90.
    ASSERT_EQ(expected.size(), test::NamesResolvedAtStartUp());

    // recordedNames is shared by every test in this file, so it is emptied before each observed
    // run.
    recordedNames.clear();
    void* const last = module->Get<Initializer>(KINEMA_INITIALIZE_NAME)(&RecordingResolver);
    EXPECT_EQ(recordedNames, expected);
    // The result register holds the answer for the last name resolved.
    EXPECT_EQ(last, reinterpret_cast<void*>(std::uintptr_t{0x1000 + test::NamesResolvedAtStartUp()}));
}

TEST(Initialize, EachExternalsInitialiserResolvesOnlyItsRow)
{
    const auto module = kinema::host::LoadPrivateCopy(kinema::host::DefaultModulePath());
    for (const auto& [hash, needs] : InitialisationOrder)
    {
        recordedNames.clear();
        // Each externals initialiser is exported under the externals prefix followed by its row's
        // hash.
        module->Get<Initializer>((std::string(KINEMA_EXTERNALS_PREFIX) + hash).c_str())(&RecordingResolver);
        EXPECT_EQ(recordedNames, NamesResolvedBy(needs)) << hash;
    }
}

TEST(Initialize, StaticsInitialisersDoNothing)
{
    const auto module = kinema::host::LoadPrivateCopy(kinema::host::DefaultModulePath());
    recordedNames.clear();
    // Three rounds show that repeated calls, in any number, leave no trace in the resolver's log.
    for (int round = 0; round < 3; ++round)
        for (const auto& kernel : InitialisationOrder)
            module->Get<StaticsInitializer>((std::string(KINEMA_STATICS_PREFIX) + kernel.hash).c_str())();
    EXPECT_TRUE(recordedNames.empty());

    // The module still starts and runs as if they had never been called.
    module->Get<Initializer>(KINEMA_INITIALIZE_NAME)(&recording::Resolve);
    module->Get<SetupExtra>(KINEMA_SETUP_EXTRA_NAME)(&CountingAccessor);
    const Float3 a{1, 2, 3}, b{4, 6, 3};
    // (4 - 1)^2 + (6 - 2)^2 + (3 - 3)^2 = 9 + 16 + 0 = 25.
    EXPECT_EQ(exports::Kernel<exports::DistanceSquared3>(*module)(&a, &b), 25.0f);
}

TEST(SetupExtra, ReturnsTheAbortEntryItReplaced)
{
    const auto module = kinema::host::LoadPrivateCopy(kinema::host::DefaultModulePath());
    recordedNames.clear();
    // Start-up runs through RecordingResolver, so every slot holds a known fake address.
    module->Get<Initializer>(KINEMA_INITIALIZE_NAME)(&RecordingResolver);
    // The abort entry holds the answer to the last kernel's abort, the first of the names that
    // kernel resolves: setup_extra returns it as the entry it replaced.
    void* const replaced = module->Get<SetupExtra>(KINEMA_SETUP_EXTRA_NAME)(&CountingAccessor);
    // Gives the 1-based position of the last row's first name. The last row resolves the abort
    // only, so this is 90 - 1 + 1 = 90 and the expected entry is 0x105A.
    const std::size_t lastAbort =
        test::NamesResolvedAtStartUp() - test::NamesResolved(std::end(InitialisationOrder)[-1].needs) + 1;
    EXPECT_EQ(replaced, reinterpret_cast<void*>(std::uintptr_t{0x1000 + lastAbort}));
}

TEST(EntryWrapper, LinksAndUnlinksItsRecordThroughTheAccessor)
{
    const auto module = kinema::host::LoadPrivateCopy(kinema::host::DefaultModulePath());
    module->Get<Initializer>(KINEMA_INITIALIZE_NAME)(&recording::Resolve);
    module->Get<SetupExtra>(KINEMA_SETUP_EXTRA_NAME)(&CountingAccessor);
    const auto kernel = exports::Kernel<exports::DistanceSquared3>(*module);

    // A recognisable marker for the chain head; the test only compares it and never follows it.
    void* const before = reinterpret_cast<void*>(std::uintptr_t{0x5EA1ED0});
    countedHead = before;
    accessorCalls = 0;
    const Float3 a{1, 2, 3}, b{4, 6, 3};
    EXPECT_EQ(kernel(&a, &b), 25.0f);
    // The wrapper must ask the accessor for the head once when linking and once when unlinking.
    EXPECT_EQ(accessorCalls, 2) << "one call to link, one to unlink";
    EXPECT_EQ(countedHead, before) << "the chain head is restored after a normal return";
}

TEST(EntryWrapper, KeepsEachThreadsChainApart)
{
    // Both threads share the kernel of the module instance already started by recording::.
    const auto kernel = recording::Kernel<exports::DistanceSquared3>();
    // Each thread sets its own marker and then checks, after every call, that the head it sees is
    // still that marker. A record linked into the wrong thread's chain would show up here.
    auto run = [kernel](float offset, bool* ok)
    {
        void* const before = reinterpret_cast<void*>(std::uintptr_t{0xC0FFEE0});
        *recording::ChainHead() = before;
        bool good = true;
        // Many iterations give the two threads time to run their calls interleaved.
        for (int i = 0; i < 20000; ++i)
        {
            // Whatever the offset, the difference between a and b is (3, 4, 0), so the expected
            // distance is always 25. Different offsets keep the two threads' inputs apart.
            const Float3 a{offset, 0, 0}, b{offset + 3, 4, 0};
            // Once good turns false, && stops any further kernel calls in this thread.
            good = good && kernel(&a, &b) == 25.0f && *recording::ChainHead() == before;
        }
        *recording::ChainHead() = nullptr;
        *ok = good;
    };
    bool first = false, second = false;
    std::thread one(run, 1.0f, &first), two(run, -7.0f, &second);
    one.join();
    two.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

// A float job whose output is empty: it fails at its output bounds test.
struct FailingJob
{
    // Views are taken in the constructor body, after the member arrays are built. The empty output
    // makes the job fail its bounds test at index 0.
    FailingJob()
    {
        record.curve.samples = samples.View();
        record.output = output.View();
    }
    test::TestArray<float> samples{2, 0.5f};
    test::TestArray<float> output{0};
    kinema::AnimateJobRecord<float> record{};
};

TEST(AbortPath, HandsTheEngineTheChainAndVectorRegistersOfTheKernelsEntry)
{
    const auto job = recording::Kernel<exports::AnimateFloatJob>();
    FailingJob failing;
    // Ten 16-byte register images filled with 0x60 + 16r + b, so all 160 bytes are distinct, from
    // 0x60 to 0xFF. A register copied from the wrong slot or byte would then compare unequal.
    unsigned char vectors[10][16];
    for (int r = 0; r < 10; ++r)
        for (int b = 0; b < 16; ++b)
            vectors[r][b] = static_cast<unsigned char>(0x60 + 16 * r + b);
    void* const before = reinterpret_cast<void*>(std::uintptr_t{0xC4A10});
    *recording::ChainHead() = before;
    recording::ResetLog();

    EXPECT_TRUE(test::AbortsWith(
        [&] { CallWithVectorRegisters(reinterpret_cast<const void*>(job), &failing.record, &vectors[0][0]); },
        KINEMA_INDEX_OUT_OF_RANGE_NAME, test::OutOfRange(0, 0)));
    // The abort must see the head from before the call, meaning the failing call's record was
    // unlinked before the engine was entered.
    EXPECT_EQ(recording::Log().chainHeadAtAbort, before) << "the failing call's record is unlinked first";
    EXPECT_EQ(*recording::ChainHead(), before);
    // Only the registers the platform's convention preserves for the caller are compared.
    for (int r = 0; r < test::KeptVectorRegisters; ++r)
        EXPECT_EQ(std::memcmp(recording::Log().abortVectors[r], vectors[r], 16), 0)
            << test::KeptVectorName(r);
    *recording::ChainHead() = nullptr;
}

// An accessor that changes every vector register its convention lets it change: all of them
// under System V; under Windows x64 the compiler keeps XMM6-XMM15 for its caller; under AAPCS64
// it keeps the low halves d8-d15 of v8-v15, and the upper halves change.
void** ClobberingAccessor()
{
#if defined(__aarch64__)
    // movi writes all ones to the full 128 bits of v8-v15. Because of the clobber list, the
    // compiler restores only what AAPCS64 makes it keep (the low halves), so the upper halves stay
    // changed on return.
    asm volatile("movi v8.2d, #0xffffffffffffffff\n\tmovi v9.2d, #0xffffffffffffffff\n\t"
                 "movi v10.2d, #0xffffffffffffffff\n\tmovi v11.2d, #0xffffffffffffffff\n\t"
                 "movi v12.2d, #0xffffffffffffffff\n\tmovi v13.2d, #0xffffffffffffffff\n\t"
                 "movi v14.2d, #0xffffffffffffffff\n\tmovi v15.2d, #0xffffffffffffffff"
                 :
                 :
                 : "v8", "v9", "v10", "v11", "v12", "v13", "v14", "v15");
#else
    // pcmpeqd of a register with itself sets every bit. Under Windows x64 the clobber list makes
    // the compiler restore XMM6-XMM15, while under System V they return changed.
    asm volatile("pcmpeqd %%xmm6, %%xmm6\n\tpcmpeqd %%xmm7, %%xmm7\n\tpcmpeqd %%xmm8, %%xmm8\n\t"
                 "pcmpeqd %%xmm9, %%xmm9\n\tpcmpeqd %%xmm10, %%xmm10\n\tpcmpeqd %%xmm11, %%xmm11\n\t"
                 "pcmpeqd %%xmm12, %%xmm12\n\tpcmpeqd %%xmm13, %%xmm13\n\tpcmpeqd %%xmm14, %%xmm14\n\t"
                 "pcmpeqd %%xmm15, %%xmm15"
                 :
                 :
                 : "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
#endif
    // Returns the head shared with recording:: so that linking still works after the clobbering.
    return recording::ChainHead();
}

TEST(AbortPath, TakesTheVectorRegistersBeforeTheAccessorMayChangeThem)
{
    const auto module = kinema::host::LoadPrivateCopy(kinema::host::DefaultModulePath());
    module->Get<Initializer>(KINEMA_INITIALIZE_NAME)(&recording::Resolve);
    // The module is started with the clobbering accessor, so it is called between the kernel's
    // entry and the engine's abort.
    module->Get<SetupExtra>(KINEMA_SETUP_EXTRA_NAME)(&ClobberingAccessor);
    const auto job = exports::Kernel<exports::AnimateFloatJob>(*module);
    FailingJob failing;
    unsigned char vectors[10][16];
    for (int r = 0; r < 10; ++r)
        for (int b = 0; b < 16; ++b)
            vectors[r][b] = static_cast<unsigned char>(0x11 * r + b);
    recording::ResetLog();

    EXPECT_TRUE(test::AbortsWith(
        [&] { CallWithVectorRegisters(reinterpret_cast<const void*>(job), &failing.record, &vectors[0][0]); },
        KINEMA_INDEX_OUT_OF_RANGE_NAME, test::OutOfRange(0, 0)));
    for (int r = 0; r < test::KeptVectorRegisters; ++r)
        EXPECT_EQ(std::memcmp(recording::Log().abortVectors[r], vectors[r], 16), 0)
            << test::KeptVectorName(r);
    *recording::ChainHead() = nullptr;
}

TEST(AbortPath, ChecksSeeTheCallsRecordLinked)
{
    const auto job = recording::Kernel<exports::AnimateFloatJob>();
    test::TestArray<float> samples(2, 0.5f), output(1);
    // With handle version 8, word 10 sets bit 1, which a read masks and a write does not. The
    // output write therefore calls the engine once, and the two curve reads do not.
    output.SetVersionWord(10); // the write test calls the engine
    kinema::AnimateJobRecord<float> record{};
    record.curve.samples = samples.View();
    record.output = output.View();
    void* const before = reinterpret_cast<void*>(std::uintptr_t{0xC4A10});
    *recording::ChainHead() = before;
    recording::ResetLog();
    // This call succeeds: the engine's write check records the chain state and returns.
    job(&record, nullptr, nullptr, nullptr, 0);
    // The record itself is gone with the call's frame: the engine noted its link in time.
    const void* linked = recording::Log().chainHeadDuringCheck;
    ASSERT_NE(linked, nullptr);
    // The check sees the record linked at the head while the call is running, and the record's own
    // previous-link points at the head from before the call.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(linked) % 16, 0u) << "the record is 16-byte aligned";
    EXPECT_EQ(recording::Log().previousDuringCheck, before);
    EXPECT_EQ(*recording::ChainHead(), before);
    *recording::ChainHead() = nullptr;
}

struct OtherAbort
{
};
[[noreturn]] void OtherAbortFunction(const char*, const char*)
{
    throw OtherAbort{};
}
// Answers only the abort, with a function that throws a type of its own; every other name gets
// nullptr.
void* ResolveOtherAbort(const char* name)
{
    return std::string(name) == KINEMA_ABORT_NAME ? reinterpret_cast<void*>(&OtherAbortFunction) : nullptr;
}

// Engine breaches of the start-up order that would otherwise corrupt a thread's chain.
TEST(StartUpBreach, SetupExtraTwiceStillHandsEachFailureToTheEngineOnce)
{
    const auto module = kinema::host::LoadPrivateCopy(kinema::host::DefaultModulePath());
    module->Get<Initializer>(KINEMA_INITIALIZE_NAME)(&recording::Resolve);
    // setup_extra is run twice; the failure below must still reach the engine's abort exactly
    // once, with the chain unchanged.
    module->Get<SetupExtra>(KINEMA_SETUP_EXTRA_NAME)(&recording::ChainHead);
    module->Get<SetupExtra>(KINEMA_SETUP_EXTRA_NAME)(&recording::ChainHead);
    const auto job = exports::Kernel<exports::AnimateFloatJob>(*module);

    FailingJob failing;
    void* const before = reinterpret_cast<void*>(std::uintptr_t{0xC4A10});
    *recording::ChainHead() = before;
    recording::ResetLog();
    EXPECT_TRUE(test::AbortsWith([&] { job(&failing.record, nullptr, nullptr, nullptr, 0); },
                                 KINEMA_INDEX_OUT_OF_RANGE_NAME, test::OutOfRange(0, 0)));
    EXPECT_EQ(recording::Log().aborts, 1);
    EXPECT_EQ(recording::Log().chainHeadAtAbort, before);
    EXPECT_EQ(*recording::ChainHead(), before);
    *recording::ChainHead() = nullptr;
}

TEST(StartUpBreach, AnExternalsInitialiserAfterSetupExtraLeavesNoRecordLinked)
{
    const auto module = kinema::host::LoadPrivateCopy(kinema::host::DefaultModulePath());
    module->Get<Initializer>(KINEMA_INITIALIZE_NAME)(&recording::Resolve);
    module->Get<SetupExtra>(KINEMA_SETUP_EXTRA_NAME)(&recording::ChainHead);
    const std::string hash = exports::Traits<exports::AnimateFloatJob>::hash;
    // Reruns one kernel's externals initialiser after setup_extra, which rewrites that row's abort
    // slot behind setup_extra's back.
    module->Get<Initializer>((KINEMA_EXTERNALS_PREFIX + hash).c_str())(&recording::Resolve);
    const auto job = exports::Kernel<exports::AnimateFloatJob>(*module);

    FailingJob failing;
    void* const before = reinterpret_cast<void*>(std::uintptr_t{0xC4A10});
    *recording::ChainHead() = before;
    recording::ResetLog();
    EXPECT_TRUE(test::AbortsWith([&] { job(&failing.record, nullptr, nullptr, nullptr, 0); },
                                 KINEMA_INDEX_OUT_OF_RANGE_NAME, test::OutOfRange(0, 0)));
    // The engine's abort is called past AbortHook, with the failing call's record linked...
    EXPECT_NE(recording::Log().chainHeadAtAbort, before);
    // ...and its exception unlinks it on the way out.
    EXPECT_EQ(*recording::ChainHead(), before);
    *recording::ChainHead() = nullptr;
}

TEST(Initialize, AnExternalsInitialiserAloneRefillsOnlyItsOwnSlots)
{
    const auto module = kinema::host::LoadPrivateCopy(kinema::host::DefaultModulePath());
    module->Get<Initializer>(KINEMA_INITIALIZE_NAME)(&recording::Resolve);
    // DistanceSquared3's row resolves the abort alone.
    module->Get<Initializer>((std::string(KINEMA_EXTERNALS_PREFIX) + DistanceSquared3Hash).c_str())(
        &ResolveOtherAbort);
    module->Get<SetupExtra>(KINEMA_SETUP_EXTRA_NAME)(&recording::ChainHead);
    const auto job = exports::Kernel<exports::AnimateFloatJob>(*module);

    FailingJob failing;
    // The failing job's abort now reaches OtherAbortFunction: setup_extra took the abort entry
    // that this row had just rewritten.
    EXPECT_THROW(job(&failing.record, nullptr, nullptr, nullptr, 0), OtherAbort) << "its own slot: replaced";

    recording::ResetLog();
    test::TestArray<float> samples(2, 0.5f), output(1);
    // Word 10 triggers the write check only, as in ChecksSeeTheCallsRecordLinked. That slot was
    // filled at start-up and never re-resolved, so the check still reaches recording::.
    output.SetVersionWord(10);
    kinema::AnimateJobRecord<float> record{};
    record.curve.samples = samples.View();
    record.output = output.View();
    job(&record, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(recording::Log().writeChecks, 1) << "another row's slot: kept";
}

} // namespace
