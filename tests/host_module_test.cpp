// The host library through its public interface: opening and refusing module files, calling
// kernels from C++ and C on many threads, failures as exceptions and as error codes, the
// safety-check handler and the views it makes over caller memory.

#include "kinema/host.h"
#include "module/engine_names.h"
#include "tests/host_test_support.h"
#include "tests/initialisation_order.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <thread>

namespace
{

using kinema::host::KernelAbort;
using kinema::host::Module;
using kinema::host::ModuleRefused;

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector, since
// the stream then reports end of file at once.
std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Writes the bytes to a file in the system temporary directory whose name carries the
// "kinema-host-test-" prefix, overwrites any earlier file of that name, and returns the path. The
// refusal test later deletes only files with this prefix.
std::string WriteTemporary(const std::string& name, const std::vector<unsigned char>& bytes)
{
    const auto path = std::filesystem::temp_directory_path() / ("kinema-host-test-" + name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// Every occurrence of from (NUL included) replaced by to, of the same length.
std::vector<unsigned char> Replaced(std::vector<unsigned char> bytes, const std::string& from,
                                    const std::string& to)
{
    // The comparison covers from.size() + 1 bytes, so it also needs the NUL after from. Only whole
    // names match, not prefixes of longer ones: "abc" matches "abc\0" but not "abcd". Only
    // to.size() bytes are copied, which leaves the original NUL in place. That is why to must be
    // exactly as long as from.
    for (std::size_t i = 0; i + from.size() + 1 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, from.c_str(), from.size() + 1) == 0)
            std::memcpy(bytes.data() + i, to.c_str(), to.size());
    return bytes;
}

// Checks that a kernel found by name, by hash string and through the typed table is the same
// function, and that a name the module does not export is rejected.
TEST(HostModule, FindsEveryKernelByNameByHashAndInItsTable)
{
    const Module module(test::HostModulePath());
    // The differences are (3, 4, 0), so the squared distance is 9 + 16 + 0 = 25, which a float
    // holds exactly and == can compare.
    const KinemaFloat3 a{1, 2, 3}, b{4, 6, 3};
    EXPECT_EQ(module.Kernels().DistanceSquared3(&a, &b), 25.0f);
    // The typed lookup by name must return the very pointer held in the kernel table.
    EXPECT_EQ(module.Kernel<KinemaDistanceSquared3Fn>("DistanceSquared3"), module.Kernels().DistanceSquared3);
    // Looking up the hash string must give the same address as the table entry.
    EXPECT_EQ(module.KernelAddress("a83735b7c0a11424acbbeb20b66fb291"),
              reinterpret_cast<void*>(module.Kernels().DistanceSquared3));
    // Two exports of one name: the second is Name_2.
    EXPECT_EQ(module.KernelAddress("ApproximatelyEqual3_2"),
              module.KernelAddress("8e4a9a898b2d68c6eb815fefaad7e87d"));
    // The suffixed and unsuffixed names must resolve to two different exports.
    EXPECT_NE(module.KernelAddress("ApproximatelyEqual3_2"), module.KernelAddress("ApproximatelyEqual3"));
    // An unknown name throws in C++. The C lookup further down returns null for the same case.
    EXPECT_THROW(module.KernelAddress("DistanceSquared4"), std::invalid_argument);
    // KernelAddresses is indexed in KernelList order. Every entry must be filled, and a failure
    // prints the kernel's name.
    for (std::size_t i = 0; i < kinema::host::KernelList().size(); ++i)
        EXPECT_NE(module.KernelAddresses()[i], nullptr) << kinema::host::KernelList()[i].name;
}

// Checks that opening the same file twice reuses one started instance, and that the engine names
// resolved at start-up match the counts the test support expects.
TEST(HostModule, StartsTheModuleOnceWithTheEngineNamesItAsks)
{
    const Module first(test::HostModulePath());
    const std::vector<std::string>& names = first.ResolvedNames();
    ASSERT_EQ(names.size(), test::NamesResolvedAtStartUp());
    // The abort name must appear once for each entry of test::InitialisationOrder, and it must be
    // the first name resolved.
    EXPECT_EQ(static_cast<std::size_t>(std::count(names.begin(), names.end(), KINEMA_ABORT_NAME)),
              std::size(test::InitialisationOrder));
    EXPECT_EQ(names.front(), KINEMA_ABORT_NAME);
    {
        // The same file again shares the started instance instead of starting it twice.
        const Module second(test::HostModulePath());
        // Equal resolved names and equal kernel addresses are what show that the second Module
        // reuses the first one's instance.
        EXPECT_EQ(second.ResolvedNames(), names);
        EXPECT_EQ(second.Kernels().DistanceSquared3, first.Kernels().DistanceSquared3);
    }
    // (0,0,0) to (3,4,0) gives 9 + 16 = 25. The call runs after the second Module has gone out of
    // scope.
    const KinemaFloat3 a{0, 0, 0}, b{3, 4, 0};
    EXPECT_EQ(first.Kernels().DistanceSquared3(&a, &b), 25.0f) << "closing the second left the first working";
}

// A three-point segment from (0, 0, 0) to (4, 0, 0) with 1 trimmed off each end: (1, 2, 3) on x.
struct Segment
{
    // With both trims 1, the 4-long segment keeps x from 1 to 3, and three evenly spaced points
    // land at x = 1, 2 and 3.
    KinemaFloat3 start{0, 0, 0}, end{4, 0, 0};
    float startTrim = 1, endTrim = 1;
};

// Checks that a kernel's failure arrives as KernelAbort carrying the type and message, and that
// the thread's chain head is put back afterwards.
TEST(HostModule, AKernelsFailureIsAnExceptionWithTheChainRestored)
{
    const Module module(test::HostModulePath());
    const Segment s;
    std::vector<KinemaFloat3> points(3);
    // No version word is passed, so the view carries no safety word to check.
    const KinemaArrayView whole = kinema::host::ViewOf(points);
    // The segment needs exactly three points, which fit the three-element view, so the call
    // succeeds and returns 1.
    EXPECT_EQ(module.Kernels().SampleTrimmedSegment(&s.start, &s.end, s.startTrim, s.endTrim, &whole), 1u);
    EXPECT_EQ(points[0].x, 1.0f);
    EXPECT_EQ(points[1].x, 2.0f);
    EXPECT_EQ(points[2].x, 3.0f);

    // The head is saved before the failing call so it can be compared once the exception has
    // unwound.
    void* const before = *kinema::host::ThreadChainHead();
    // The view is narrowed to the range [0...1], so the kernel's third write, at index 2, fails.
    const KinemaArrayView narrowed = kinema::host::Narrowed(whole, 0, 1);
    try
    {
        module.Kernels().SampleTrimmedSegment(&s.start, &s.end, s.startTrim, s.endTrim, &narrowed);
        ADD_FAILURE() << "returned";
    }
    catch (const KernelAbort& abort)
    {
        EXPECT_EQ(abort.typeName, KINEMA_INDEX_OUT_OF_RANGE_NAME);
        // rfind with position 0 only tests that the message starts with this text; anything after
        // it is ignored.
        EXPECT_EQ(abort.message.rfind("Index 2 is out of restricted parallel-for range [0...1]", 0), 0u)
            << abort.message;
        // what() must be the type name, ": " and the message, in that order.
        EXPECT_EQ(std::string(abort.what()), abort.typeName + ": " + abort.message);
    }
    // The exception must not leave the thread's chain head pointing at the failed call's record.
    EXPECT_EQ(*kinema::host::ThreadChainHead(), before);
}

// A caller's own engine: its abort, its write check and its chain-head slot, not the
// library's, are what the started module calls.
thread_local void* ownChainHead = nullptr;
// Hands the module this thread's own slot. Because the slot is thread_local, each thread links its
// records into a separate chain.
void** OwnChainHead()
{
    return &ownChainHead;
}
// Holds the caller's chain head as it was at each write check, so the test can see that a record
// was linked in during the call.
std::vector<void*> headsAtOwnChecks;
void OwnCheckWrite(const void*)
{
    // Never throws, so every checked write goes ahead.
    headsAtOwnChecks.push_back(ownChainHead);
}
// A type of its own, so that catching it proves the module called ThrowOwnAbort and not the
// library's abort.
struct OwnAbort
{
    std::string message;
};
// The type-name argument is dropped and only the message is carried.
[[noreturn]] void ThrowOwnAbort(const char*, const char* message)
{
    throw OwnAbort{message};
}

// Starts the module by hand with StartModule and the caller's own engine functions, then checks
// that the kernels use those functions and leave the library's chain alone.
TEST(HostModule, StartModuleHandsTheModuleTheCallersEngineFunctions)
{
    // The file from LoadPrivateCopy is started here directly, not through Module.
    const auto file = kinema::host::LoadPrivateCopy(test::HostModulePath());
    const kinema::host::EngineFunctions engine{
        .abort = &ThrowOwnAbort, .checkWrite = &OwnCheckWrite, .chainHead = &OwnChainHead};
    // StartModule returns the engine names the module resolved, which must equal the list the host
    // expects.
    EXPECT_EQ(kinema::host::StartModule(*file, engine), kinema::host::ExpectedEngineNames());

    // The kernel is fetched by hash from the file that was just started.
    const auto sample = file->Get<KinemaSampleTrimmedSegmentFn>(KINEMA_HASH_SampleTrimmedSegment);
    const Segment s;
    std::vector<KinemaFloat3> points(3);
    std::uint32_t versionWord = 0;
    // The view records versionWord's current value, 0, and refers to the word itself.
    const KinemaArrayView whole = kinema::host::ViewOf(points, &versionWord);
    // After this the word differs from the recorded version in bit 2 alone. The safety-handler
    // test shows that such a difference routes each write through the check.
    versionWord |= 2; // every write asks the check
    // The library's head is saved so it can be shown unchanged at the end.
    void* const libraryHead = *kinema::host::ThreadChainHead();
    headsAtOwnChecks.clear();
    EXPECT_EQ(sample(&s.start, &s.end, s.startTrim, s.endTrim, &whole), 1u);
    // Three points are written, so the check runs three times.
    ASSERT_EQ(headsAtOwnChecks.size(), 3u);
    EXPECT_NE(headsAtOwnChecks[0], nullptr) << "the call's record is linked into the caller's chain";
    EXPECT_EQ(ownChainHead, nullptr) << "and unlinked when it returns";

    // The narrowed view makes the third write fail, and the failure now comes through
    // ThrowOwnAbort as OwnAbort.
    const KinemaArrayView narrowed = kinema::host::Narrowed(whole, 0, 1);
    try
    {
        sample(&s.start, &s.end, s.startTrim, s.endTrim, &narrowed);
        ADD_FAILURE() << "returned";
    }
    catch (const OwnAbort& abort)
    {
        EXPECT_EQ(abort.message.rfind("Index 2 is out of restricted parallel-for range [0...1]", 0), 0u)
            << abort.message;
    }
    // The caller's chain must also be unlinked when the call leaves by exception, not only when it
    // returns.
    EXPECT_EQ(ownChainHead, nullptr);
    EXPECT_EQ(*kinema::host::ThreadChainHead(), libraryHead) << "the library's chain was never touched";
}

// Patches one engine name in a copy of the module file and checks that opening the copy is refused
// with a message naming the patched name.
TEST(HostModule, RefusesAModuleThatAsksForAnEngineFunctionItDoesNotHave)
{
    const std::string asked = KINEMA_VECTOR3_SLERP_NAME;
    // Only the last character is replaced, with '?', so the name keeps its length and Replaced can
    // patch it in place without moving the rest of the file.
    const std::string unknown = asked.substr(0, asked.size() - 1) + "?";
    // The temporary file keeps the real module's file extension.
    const std::string path = WriteTemporary(
        "unknown-engine-name" + std::filesystem::path(test::HostModulePath()).extension().string(),
        Replaced(FileBytes(test::HostModulePath()), asked, unknown));
    try
    {
        // Opening must throw ModuleRefused; reaching the next line counts as a failure.
        const Module opened(path);
        ADD_FAILURE() << "opened";
    }
    catch (const ModuleRefused& refused)
    {
        EXPECT_NE(std::string(refused.what())
                      .find("asks the engine for " + unknown + ", which this host does not supply"),
                  std::string::npos)
            << refused.what();
    }
    // Uses the error_code overload, so a failed removal is ignored instead of throwing.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Checks that the C interface reports a kernel failure as KINEMA_ABORTED with readable error text,
// and that it refuses null or empty arguments with KINEMA_INVALID_ARGUMENT before any kernel runs.
TEST(HostModule, CCallsReturnTheFailureAsAStatusAndTheReportAsText)
{
    KinemaModule* module = nullptr;
    ASSERT_EQ(KinemaOpenModule(test::HostModulePath().c_str(), &module), KINEMA_OK)
        << KinemaLastErrorMessage();
    const Segment s;
    KinemaFloat3 points[2];
    // A two-element view with no version word, for a segment that writes three points.
    const KinemaArrayView view = KinemaViewOf(points, 2, nullptr);
    // A sentinel value, so the test can tell whether the failed call stored anything.
    KinemaTruthResult accepted = 7;
    // The third write, at index 2, falls outside the two-element view.
    EXPECT_EQ(KinemaSampleTrimmedSegment(module, &s.start, &s.end, s.startTrim, s.endTrim, &view, &accepted),
              KINEMA_ABORTED);
    EXPECT_STREQ(KinemaLastErrorType(), KINEMA_INDEX_OUT_OF_RANGE_NAME);
    // Must be the helper's text for index 2 in a view of length 2.
    EXPECT_STREQ(KinemaLastErrorMessage(), test::OutOfRange(2, 2).c_str());
    EXPECT_EQ(accepted, 7u) << "no result is stored for a failed call";
    // The first two writes, x = 1 and x = 2, are not rolled back.
    EXPECT_EQ(points[1].x, 2.0f) << "what the kernel wrote before it failed stays written";

    // Arguments the library refuses before the kernel could dereference them.
    float result = 0;
    const KinemaFloat3 a{1, 2, 3};
    // Arguments are counted from 1 and the module is not counted, so argument 2 is b.
    EXPECT_EQ(KinemaDistanceSquared3(module, &a, nullptr, &result), KINEMA_INVALID_ARGUMENT);
    EXPECT_STREQ(KinemaLastErrorMessage(),
                 "DistanceSquared3: argument 2 is a null pointer or an array without elements");
    // A null result pointer and a null module are refused the same way.
    EXPECT_EQ(KinemaDistanceSquared3(module, &a, &a, nullptr), KINEMA_INVALID_ARGUMENT);
    EXPECT_EQ(KinemaDistanceSquared3(nullptr, &a, &a, &result), KINEMA_INVALID_ARGUMENT);
    // A null data pointer is refused even though the element count is 3.
    const KinemaArrayView missing = KinemaViewOf(nullptr, 3, nullptr);
    EXPECT_EQ(KinemaSampleTrimmedSegment(module, &s.start, &s.end, 1, 1, &missing, &accepted),
              KINEMA_INVALID_ARGUMENT);
    // The C lookup returns null for an unknown name, where the C++ KernelAddress throws.
    EXPECT_EQ(KinemaKernelAddress(module, "NoSuchKernel"), nullptr);
    // The name and the hash macro must find the same export.
    EXPECT_EQ(KinemaKernelAddress(module, "DistanceSquared3"),
              KinemaKernelAddress(module, KINEMA_HASH_DistanceSquared3));
    KinemaCloseModule(module);
}

// Runs the animate-float job through the C interface once with a valid record, then checks that an
// empty output and a null record are refused.
TEST(HostModule, RunsAJobFromItsRecord)
{
    // The curve (0, 1) at progress 51 / 255 = 0.2 takes 10 to 12; smoothing 1 from 0 keeps 12.
    KinemaModule* module = nullptr;
    ASSERT_EQ(KinemaOpenModule(test::HostModulePath().c_str(), &module), KINEMA_OK)
        << KinemaLastErrorMessage();
    float samples[2] = {0, 1};
    float output[1] = {-1};
    // Value-initialised, so every field not set below is zero.
    KinemaAnimateFloatJobRecord job{};
    job.from = 10;
    job.to = 20;
    job.progress = 51;
    job.curve.samples = KinemaViewOf(samples, 2, nullptr);
    job.previousValue = 0;
    job.smoothing = 1;
    job.output = KinemaViewOf(output, 1, nullptr);
    EXPECT_EQ(KinemaAnimateFloatJob(module, &job), KINEMA_OK) << KinemaLastErrorMessage();
    // 10 + 0.2 × (20 − 10) = 12, and the stated smoothing keeps it.
    EXPECT_EQ(output[0], 12.0f);

    job.output = KinemaViewOf(output, 0, nullptr); // an empty output fails at index 0
    EXPECT_EQ(KinemaAnimateFloatJob(module, &job), KINEMA_ABORTED);
    // Index 0 is out of range in a view of length 0.
    EXPECT_STREQ(KinemaLastErrorMessage(), test::OutOfRange(0, 0).c_str());
    // A null record is refused before any kernel runs.
    EXPECT_EQ(KinemaAnimateFloatJob(module, nullptr), KINEMA_INVALID_ARGUMENT);
    KinemaCloseModule(module);
}

// Runs successful and failing calls through both C++ and C on several threads at once, counting
// every wrong result or wrong error.
TEST(HostModule, ThreadsCallAndFailAtOnceEachWithItsOwnChainAndError)
{
    const Module module(test::HostModulePath());
    KinemaModule* cModule = nullptr;
    ASSERT_EQ(KinemaOpenModule(test::HostModulePath().c_str(), &cModule), KINEMA_OK);
    // 4 threads × 3000 rounds. Each round makes two successful calls and one failing call,
    // alternating between the C and C++ paths.
    constexpr int Threads = 4, Rounds = 3000;
    // Every thread adds to one atomic count, which is checked once after all threads have been
    // joined.
    std::atomic<int> faults{0};
    auto worker = [&](int id)
    {
        // The segment writes three points; each thread's view is 0, 1 or 2 long, and fails there.
        const Segment s;
        // The ids 0 to 3 give lengths 0, 1, 2 and 0, so two threads share length 0.
        const int length = id % 3;
        std::vector<KinemaFloat3> points(3);
        const KinemaArrayView view = kinema::host::ViewOf(points.data(), length);
        const std::string expected = test::OutOfRange(length, length);
        for (int round = 0; round < Rounds; ++round)
        {
            // a and b always differ by (3, 4, 0), so the result is 25 whatever the id.
            const KinemaFloat3 a{static_cast<float>(id), 0, 0}, b{static_cast<float>(id) + 3, 4, 0};
            float d = 0;
            if (module.Kernels().DistanceSquared3(&a, &b) != 25.0f) ++faults;
            // The C call must both return KINEMA_OK and write 25.
            if (KinemaDistanceSquared3(cModule, &a, &b, &d) != KINEMA_OK || d != 25.0f) ++faults;
            KinemaTruthResult accepted = 0;
            if (round % 2 == 0)
            {
                // Other threads fail with other lengths at the same moment, so a last error shared
                // between threads would show up here as a mismatched message.
                if (KinemaSampleTrimmedSegment(cModule, &s.start, &s.end, 1, 1, &view, &accepted) !=
                        KINEMA_ABORTED ||
                    expected != KinemaLastErrorMessage())
                    ++faults;
            }
            else
            {
                try
                {
                    // This call must throw; reaching the next line counts as a fault.
                    module.Kernels().SampleTrimmedSegment(&s.start, &s.end, 1, 1, &view);
                    ++faults;
                }
                catch (const KernelAbort& abort)
                {
                    if (abort.message != expected) ++faults;
                }
            }
            // After every round, successful or failed, the thread's library chain must be empty
            // again.
            if (*kinema::host::ThreadChainHead() != nullptr) ++faults;
        }
    };
    std::vector<std::thread> threads;
    for (int id = 0; id < Threads; ++id)
        threads.emplace_back(worker, id);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults.load(), 0);
    KinemaCloseModule(cModule);
}

// ---- Refusals --------------------------------------------------------------------------------

TEST(HostModule, RefusesWhatIsNotOneOfOurModulesSayingWhy)
{
    // Tries files that are not valid modules and checks that Module, CheckModuleFile and
    // KinemaOpenModule each refuse them with a reason.
    const std::vector<unsigned char> module = FileBytes(test::HostModulePath());
    // A first byte of 'M' is taken as the PE "MZ" header; anything else is treated as ELF.
    const bool pe = module[0] == 'M';
    std::vector<unsigned char> otherMachine = module;
    if (pe)
    {
        std::uint32_t peHeader;
        // The 4 bytes at 0x3C give the offset of the PE header. Its machine field follows the
        // 4-byte signature, stored little-endian, so these two bytes write 0xAA64.
        std::memcpy(&peHeader, &otherMachine[0x3C], 4);
        otherMachine[peHeader + 4] = 0x64; // 0xAA64
        otherMachine[peHeader + 5] = 0xAA;
    }
    else
        otherMachine[0x12] =
            kinema::host::NativeArchitecture == std::string("AArch64") ? 62 : 183; // x86-64, AArch64
    // The expected reason names the machine just written and the host's own.
    const std::string otherMachineRefusal = kinema::host::NativeArchitecture == std::string("AArch64")
                                                ? "built for x86-64, not AArch64"
                                                : "built for AArch64, not x86-64";

    struct Case
    {
        const char* label;
        std::string path;
        const char* reason;
    };
    // The temporary directory itself serves as the "directory" case.
    const std::string directory = std::filesystem::temp_directory_path().string();
    // The start-up export renamed in place, its last character replaced.
    std::string renamedInitialize = KINEMA_INITIALIZE_NAME;
    // Only the last character changes, so the patched name keeps its length for Replaced.
    renamedInitialize.back() = 'X';
    const std::string missingInitialize = std::string("does not export ") + KINEMA_INITIALIZE_NAME;
    const Case cases[] = {
        {"a missing file", (std::filesystem::path(directory) / "kinema-host-test-no-such-module").string(),
         "no such file"},
        {"a directory", directory, "not a regular file"},
        {"an empty file", WriteTemporary("empty", {}), "neither an ELF nor a PE file"},
        {"a text file", WriteTemporary("text", {'h', 'e', 'l', 'l', 'o', '\n'}),
         "neither an ELF nor a PE file"},
        {"a truncated module",
         WriteTemporary("truncated", std::vector<unsigned char>(module.begin(), module.begin() + 4096)),
         "corrupt"},
        {"a module without its first start-up export",
         WriteTemporary("renamed", Replaced(module, KINEMA_INITIALIZE_NAME, renamedInitialize)),
         missingInitialize.c_str()},
        {"a module for another machine", WriteTemporary("other-machine", otherMachine),
         otherMachineRefusal.c_str()},
    };
    // Each case is tried three ways: through the Module constructor, through CheckModuleFile, and
    // through the C KinemaOpenModule.
    for (const Case& c : cases)
    {
        try
        {
            const Module opened(c.path);
            ADD_FAILURE() << c.label << ": opened";
        }
        catch (const ModuleRefused& refused)
        {
            EXPECT_NE(std::string(refused.what()).find(c.reason), std::string::npos)
                << c.label << ": " << refused.what();
            // The refusal message must begin with the file's path.
            EXPECT_EQ(std::string(refused.what()).rfind(c.path, 0), 0u) << c.label << ": names the file";
        }
        // The same refusal without a Module, for tools that load a module their own way.
        try
        {
            kinema::host::CheckModuleFile(c.path);
            ADD_FAILURE() << c.label << ": checked";
        }
        catch (const ModuleRefused& refused)
        {
            EXPECT_NE(std::string(refused.what()).find(c.reason), std::string::npos)
                << c.label << ": " << refused.what();
        }
        // A non-null sentinel, so the test can see that a refusal writes null to the output.
        KinemaModule* opened = reinterpret_cast<KinemaModule*>(1);
        EXPECT_EQ(KinemaOpenModule(c.path.c_str(), &opened), KINEMA_REFUSED) << c.label;
        EXPECT_EQ(opened, nullptr) << c.label;
        EXPECT_NE(std::string(KinemaLastErrorMessage()).find(c.reason), std::string::npos) << c.label;
        // Only files this test wrote carry the prefix, so the missing file and the directory are
        // left alone.
        if (std::filesystem::path(c.path).filename().string().rfind("kinema-host-test-", 0) == 0)
        {
            std::error_code ignored;
            std::filesystem::remove(c.path, ignored);
        }
    }
}

// KINEMA_MODULE set to value (nullptr: unset) while it lives.
class ModuleVariable
{
  public:
    // Copies the old value before Set overwrites it. A variable that is not set leaves saved_
    // empty.
    explicit ModuleVariable(const char* value)
    {
        if (const char* old = std::getenv("KINEMA_MODULE")) saved_ = old;
        Set(value);
    }
    // Puts back the saved value, or unsets the variable if none was saved.
    ~ModuleVariable() { Set(saved_ ? saved_->c_str() : nullptr); }

  private:
    static void Set(const char* value)
    {
#if defined(_WIN32)
        _putenv_s("KINEMA_MODULE", value != nullptr ? value : ""); // empty removes it
#else
        // The last argument, 1, lets setenv overwrite an existing value.
        if (value != nullptr)
            setenv("KINEMA_MODULE", value, 1);
        else
            unsetenv("KINEMA_MODULE");
#endif
    }
    // Empty when the variable was not set at construction.
    std::optional<std::string> saved_;
};

// Without a path, C++ and C open the file KINEMA_MODULE names, else the module beside the host
// library: here linked into the suite, so the one beside the suite, which the recording engine has
// started and which is therefore only looked up, not opened. tests/default_module_test.py opens it
// through the shared library moved into installed and build-tree layouts, and away from any module.
TEST(HostModule, TheDefaultModuleIsTheOneKinemaModuleNamesElseTheOneBesideTheLibrary)
{
    // The expected default path: the executable's directory plus the library file name for this
    // platform's binary format.
    const std::string beside =
        (std::filesystem::path(kinema::host::ExecutableDirectory()) /
         (kinema::host::NativeFormat == kinema::host::BinaryFormat::Elf64 ? "libkinema_kernels.so"
                                                                          : "kinema_kernels.dll"))
            .string();
    // A missing variable and an empty one must both give the path beside the library.
    for (const char* unset : {static_cast<const char*>(nullptr), ""})
    {
        const ModuleVariable variable(unset);
        EXPECT_EQ(kinema::host::DefaultModulePath(), beside)
            << (unset ? "an empty variable counts as none" : "");
    }

    {
        const ModuleVariable variable(test::HostModulePath().c_str());
        KinemaModule* opened = nullptr;
        // A null path makes KinemaOpenModule use the variable.
        ASSERT_EQ(KinemaOpenModule(nullptr, &opened), KINEMA_OK) << KinemaLastErrorMessage();
        const KinemaFloat3 a{1, 2, 3}, b{4, 6, 3};
        float d = 0;
        EXPECT_EQ(KinemaDistanceSquared3(opened, &a, &b, &d), KINEMA_OK);
        EXPECT_EQ(d, 25.0f);
        KinemaCloseModule(opened);
        // A default-constructed Module follows the same variable, and Path reports the file it
        // chose.
        const Module module;
        EXPECT_EQ(module.Path(), test::HostModulePath());
        EXPECT_EQ(module.Kernels().DistanceSquared3(&a, &b), 25.0f);
    }

    // A variable naming a missing file is refused, with the path in the message. The module beside
    // the library is not used instead.
    const std::string missing = (std::filesystem::temp_directory_path() / "kinema-no-such-module").string();
    const ModuleVariable variable(missing.c_str());
    KinemaModule* opened = reinterpret_cast<KinemaModule*>(1);
    EXPECT_EQ(KinemaOpenModule(nullptr, &opened), KINEMA_REFUSED);
    EXPECT_EQ(opened, nullptr);
    EXPECT_NE(std::string(KinemaLastErrorMessage()).find(missing), std::string::npos)
        << KinemaLastErrorMessage();
    // The C++ default constructor refuses it too, by throwing.
    EXPECT_THROW(Module(), ModuleRefused);
}

// The contract's rules, on the facts of a file that keeps it.
TEST(HostModule, ContractNamesEachRuleAFileBreaks)
{
    using kinema::host::BinaryFacts;
    // Facts of a DLL that keeps the contract: x86-64 machine 0x8664, the expected exports 16 bytes
    // apart from 0x1000, no entry point and no imports. Each case below changes one fact.
    BinaryFacts dll;
    dll.format = kinema::host::BinaryFormat::PortableExecutable;
    dll.isPortableExecutable = true;
    dll.isDll = true;
    dll.machine = 0x8664;
    dll.architecture = "x86-64";
    dll.exports = kinema::host::ExpectedExportNames();
    for (std::uint32_t i = 0; i < dll.exports.size(); ++i)
        dll.exportAddresses.push_back(0x1000 + 16 * i);
    // One unwind range that ends exactly after the last export: with n exports, the last begins at
    // 0x1000 + 16(n − 1) and the range ends at 0x1000 + 16n.
    dll.unwindRanges = {{0x1000, 0x1000 + 16 * static_cast<std::uint32_t>(dll.exports.size())}};
    ASSERT_TRUE(kinema::host::CheckContract(dll).Kept());

    BinaryFacts so = dll;
    so.format = kinema::host::BinaryFormat::Elf64;
    so.isPortableExecutable = false;
    so.isDll = false; // the DLL rule is the PE image's alone
    so.machine = 62;
    // ELF type 3 is a shared object, and 62 is the x86-64 machine.
    so.elfType = 3;
    so.imports = {"Sleef_sinf_u35"}; // a shared object may import
    ASSERT_TRUE(kinema::host::CheckContract(so).Kept());
    BinaryFacts armSo = so; // the Linux module's other architecture
    armSo.machine = 183;
    armSo.architecture = "AArch64";
    ASSERT_TRUE(kinema::host::CheckContract(armSo).Kept());

    struct Case
    {
        const char* label;
        BinaryFacts facts;
        std::string violation;
    };
    std::vector<Case> cases;
    // facts is taken by value, so changing it leaves dll and so untouched for the later cases and
    // for the messages built from them.
    auto add = [&](const char* label, BinaryFacts facts, auto change, std::string violation)
    {
        change(facts);
        cases.push_back({label, std::move(facts), std::move(violation)});
    };
    add(
        "an entry point", dll, [](BinaryFacts& f) { f.entryPoint = 0x1234; }, "has an entry point (0x1234)");
    add(
        "a PE executable", dll, [](BinaryFacts& f) { f.isDll = false; }, "an executable image, not a DLL");
    add(
        "an import", dll, [](BinaryFacts& f) { f.imports = {"KERNEL32.dll"}; }, "imports KERNEL32.dll");
    add(
        "an export without unwind information", dll, [](BinaryFacts& f) { f.unwindRanges[0].second -= 16; },
        "export " + dll.exports.back() + " has no unwind information");
    // The expected exports begin with the first start-up export, so erasing the first one removes
    // it.
    add(
        "no first start-up export", so, [](BinaryFacts& f) { f.exports.erase(f.exports.begin()); },
        std::string("does not export ") + KINEMA_INITIALIZE_NAME);
    // so.exports.back() is read from the untouched so, so the message names the kernel that was
    // removed.
    add(
        "a missing kernel", so, [](BinaryFacts& f) { f.exports.pop_back(); },
        "does not export " + so.exports.back());
    add(
        "an extra export", so, [](BinaryFacts& f) { f.exports.push_back("helper"); },
        "exports what the module does not: helper");
    add(
        "an executable", so, [](BinaryFacts& f) { f.elfType = 2; }, "not a shared object (ELF type 2)");
    add(
        "another machine", so, [](BinaryFacts& f) { f.architecture = "x86"; },
        "built for x86, not x86-64 or AArch64");
    // The DLL contract allows only x86-64, while the shared-object contract allows x86-64 and
    // AArch64.
    add(
        "an AArch64 DLL", dll, [](BinaryFacts& f) { f.architecture = "AArch64"; },
        "built for AArch64, not x86-64");
    for (const Case& c : cases)
    {
        // A case passes if its expected violation appears anywhere in the list; other violations
        // are tolerated.
        const std::vector<std::string> violations = kinema::host::CheckContract(c.facts).violations;
        EXPECT_NE(std::find(violations.begin(), violations.end(), c.violation), violations.end())
            << c.label << ": " << (violations.empty() ? "kept" : violations.front());
    }
}

// ---- Safety checks and views ---------------------------------------------------------------

struct HandlerReset
{
    // Clears both the C++ and the C handlers, even when the test stops at a failed ASSERT, so that
    // later tests start without a handler.
    ~HandlerReset()
    {
        kinema::host::SetSafetyCheckHandler(nullptr);
        KinemaSetSafetyCheckHandler(nullptr, nullptr);
    }
};

// Checks that the safety handler is asked about reads or writes only when the version word has
// changed in the matching bit, and that its refusal aborts the kernel in both C++ and C.
TEST(HostModule, TheSafetyHandlerSeesOutOfDateHandlesAndMayRefuse)
{
    const Module module(test::HostModulePath());
    const HandlerReset reset;
    // 16 is the version the views record. Only bits 1 and 2 are changed later, so bit 16 stays
    // set.
    std::uint32_t word = 16;
    float samples[2] = {0, 1};
    float output[1] = {-1};
    KinemaAnimateFloatJobRecord job{};
    job.from = 10;
    job.to = 20;
    job.smoothing = 1;
    // Both views share one word, so a single change affects reads of the samples and the write of
    // the output alike.
    job.curve.samples = kinema::host::ViewOf(samples, 2, &word);
    job.output = kinema::host::ViewOf(output, 1, &word);
    EXPECT_EQ(job.output.safety.versionNode, &word);
    EXPECT_EQ(job.output.safety.version, 16u);
    // maxIndex is the last valid index, 0 for one element.
    EXPECT_EQ(job.output.maxIndex, 0);

    std::vector<kinema::host::Access> seen;
    bool allow = true;
    // The handler captures allow by reference, so setting allow later changes its answer.
    kinema::host::SetSafetyCheckHandler(
        [&](kinema::host::Access access, const KinemaSafetyHandle& handle)
        {
            EXPECT_EQ(handle.versionNode, &word);
            seen.push_back(access);
            return allow;
        });
    // The word still equals the recorded version, so the handler is not called.
    module.Kernels().AnimateFloatJob(&job, nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(seen.empty()) << "an unchanged word needs no check";

    // Two calls, one for each of the two curve samples.
    word = 16 | 1; // reads go to the check: two samples
    module.Kernels().AnimateFloatJob(&job, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(seen,
              (std::vector<kinema::host::Access>{kinema::host::Access::Read, kinema::host::Access::Read}));

    seen.clear();
    word = 16 | 2; // writes go to the check, and it refuses
    allow = false;
    output[0] = -1;
    void* const before = *kinema::host::ThreadChainHead();
    try
    {
        module.Kernels().AnimateFloatJob(&job, nullptr, nullptr, nullptr, 0);
        ADD_FAILURE() << "returned";
    }
    catch (const KernelAbort& abort)
    {
        // A refused check aborts with this type name.
        EXPECT_EQ(abort.typeName, "System.InvalidOperationException");
    }
    EXPECT_EQ(seen, std::vector<kinema::host::Access>{kinema::host::Access::Write});
    EXPECT_EQ(output[0], -1.0f) << "a refused write does not happen";
    EXPECT_EQ(*kinema::host::ThreadChainHead(), before);

    // The same through C: a refusal is KINEMA_ABORTED.
    KinemaModule* cModule = nullptr;
    ASSERT_EQ(KinemaOpenModule(test::HostModulePath().c_str(), &cModule), KINEMA_OK);
    int calls = 0;
    // The context pointer carries the call counter. The handler allows reads and refuses writes.
    KinemaSetSafetyCheckHandler(
        [](void* context, KinemaAccess access, const KinemaSafetyHandle*)
        {
            ++*static_cast<int*>(context);
            return access == KINEMA_ACCESS_READ ? 1 : 0;
        },
        &calls);
    // With both bits set, both reads and the write are checked: three calls, and the third is
    // refused.
    word = 16 | 1 | 2;
    EXPECT_EQ(KinemaAnimateFloatJob(cModule, &job), KINEMA_ABORTED);
    EXPECT_STREQ(KinemaLastErrorType(), "System.InvalidOperationException");
    EXPECT_EQ(calls, 3) << "two reads allowed, the write refused";
    KinemaCloseModule(cModule);
}

// The host library's slerp stands in for the engine's; its bits reach SteerBallisticVelocity's
// results and so the golden digests. With a the angle between the directions and s = sin(a),
// the weights are sin((1 - t) a) / s and sin(t a) / s, each a SLEEF sine of a single-precision
// product. Below an angle of 1e-4 (a NaN cosine clamps to 1, angle 0) it takes the normalised
// linear blend instead.
TEST(HostModule, SlerpsAlongTheShorterArc)
{
    using test::FromBits;
    // Used both as an input and as an expected result; SameFloat has to treat NaN as a match for
    // those cases to pass.
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* label;
        KinemaFloat3 a, b;
        float t;
        KinemaFloat3 expected;
    } cases[] = {
        // a = acos(0) = 0x3FC90FDB, the float nearest pi/2, whose sine rounds to 1. The weights
        // are sin(0x3F490FDB) / 1: SLEEF gives 0x3F3504F4, one ulp above the float nearest
        // sin(pi/4) (0.70710680 rounds to 0x3F3504F3).
        {"a right angle, halfway",
         {1, 0, 0},
         {0, 1, 0},
         0.5f,
         {FromBits(0x3F3504F4), FromBits(0x3F3504F4), 0}},
        {"a right angle at t = 0: s / s and 0 / s", {1, 0, 0}, {0, 1, 0}, 0.0f, {1, 0, 0}},
        {"a right angle at t = 1", {1, 0, 0}, {0, 0, 1}, 1.0f, {0, 0, 1}},
        {"equal directions: the normalised blend", {0, 1, 0}, {0, 1, 0}, 0.3f, {0, 1, 0}},
        // Opposite directions: a = acos(-1) = 0x40490FDB, the float nearest pi, which lies above
        // pi, so s = sin(a) = -8.742278e-8 (0xB3BBBD2E) is negative. The ends still come out
        // exact: at t = 0 the weights are 1 and 0 / s = -0, at t = 1 they are -0 and 1.
        {"opposite directions at t = 0", {1, 0, 0}, {-1, 0, 0}, 0.0f, {1, 0, 0}},
        {"opposite directions at t = 1", {1, 0, 0}, {-1, 0, 0}, 1.0f, {-1, 0, 0}},
        // No arc is shorter: sin(a / 2) = 1 makes both weights 1 / s, and a w + (-a) w cancels
        // to +0, while 0 times a negative weight gives -0 in y and z. The zero vector, not a
        // direction.
        {"opposite directions halfway", {1, 0, 0}, {-1, 0, 0}, 0.5f, {0, -0.0f, -0.0f}},
        // A NaN component makes the cosine NaN, which clamps to 1: the blend, NaN in x, and
        // NaN throughout once normalised by its NaN length.
        {"a NaN component", {NaN, 0, 0}, {0, 1, 0}, 0.5f, {NaN, NaN, NaN}},
        {"a NaN t: NaN weights", {1, 0, 0}, {0, 1, 0}, NaN, {NaN, NaN, NaN}},
        {"a NaN t between equal directions: a NaN blend", {0, 1, 0}, {0, 1, 0}, NaN, {NaN, NaN, NaN}},
    };
    // Each case is run through the host library's Vector3Slerp, and every component is compared on
    // its own.
    for (const auto& c : cases)
    {
        // Starts at −1, so a component the call never wrote cannot pass as a correct result.
        KinemaFloat3 result{-1, -1, -1};
        kinema::host::Vector3Slerp(&c.a, &c.b, c.t, &result);
        // Compared with test::SameFloat rather than ==, under which a NaN expectation could never
        // match.
        EXPECT_TRUE(test::SameFloat(c.expected.x, result.x)) << c.label << ": x";
        EXPECT_TRUE(test::SameFloat(c.expected.y, result.y)) << c.label << ": y";
        EXPECT_TRUE(test::SameFloat(c.expected.z, result.z)) << c.label << ": z";
    }
}

} // namespace
