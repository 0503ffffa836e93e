// Exceptions the engine raises while a kernel runs (in its read or write check, its vector
// slerp or its abort) unwind through the kernel's frames and entry wrapper. After every catch
// the thread's chain head must be what it was before the call: a record left linked would
// name a frame that no longer exists, and the next abort on the thread would walk it.
//
// Each test starts a private copy of the module with engine functions of its own: checks and a
// slerp that follow a plan (allow, refuse by throwing, or call another kernel first), the
// recording engine's abort, and the recording engine's chain-head slot. The head starts at an older record
// whose previous link is a poison value, so unlinking one record too many shows as a wrong head.

#include "jobs/animate_jobs.h"
#include "tests/support/vector_registers.h"
#include "tests/test_support.h"

#include <cstring>
#include <deque>
#include <functional>
#include <memory>

namespace
{

using kinema::AnimateJobRecord;
using kinema::Float3;
using test::TestArray;

// What this engine's checks and slerp throw when they refuse.
struct Refused
{
};

// The engine functions' plan: each call of a check or of the slerp takes the next step; with no
// step left, it allows. What each saw of the chain is kept: the records are gone with their
// frames afterwards.
std::deque<std::function<void()>> plan;
struct ChainSeen
{
    void* head;
    void* previous; // the previous link of the record the head named
};
std::vector<ChainSeen> chainsSeen; // at each check or slerp call

void Follow()
{
    void* const head = *recording::ChainHead();
    chainsSeen.push_back({head, *static_cast<void**>(head)});
    if (plan.empty()) return;
    const std::function<void()> step = std::move(plan.front());
    plan.pop_front();
    step();
}

void PlannedCheck(const void*)
{
    Follow();
}

void PlannedSlerp(const KinemaFloat3*, const KinemaFloat3*, float, KinemaFloat3* result)
{
    Follow();
    *result = {0, 0, 1};
}

[[noreturn]] void Refuse()
{
    throw Refused{};
}

const kinema::host::EngineFunctions plannedEngine{
    .abort = &recording::RecordingAbortEntry,
    .checkWrite = &PlannedCheck,
    .checkRead = &PlannedCheck,
    .vector3Slerp = &PlannedSlerp,
    .chainHead = &recording::ChainHead,
};

// A record older than every call of a test, as the engine's chain would hold one.
struct alignas(16) OlderRecord
{
    void* previous = reinterpret_cast<void*>(std::uintptr_t{0xBAD0BAD0});
    unsigned char rest[168] = {};
};

// A float job over its own arrays; by default every test passes without asking the engine.
struct FloatJobCall
{
    FloatJobCall(std::int32_t outputLength = 1) : output(outputLength)
    {
        record.curve.samples = samples.View();
        record.output = output.View();
    }
    // Word 9 has bit 0 set: every sample read asks the read check. Word 10 has bit 1 set: the
    // output write asks the write check.
    void AskReadCheck()
    {
        samples.SetVersionWord(9);
        record.curve.samples = samples.View();
    }
    void AskWriteCheck()
    {
        output.SetVersionWord(10);
        record.output = output.View();
    }
    TestArray<float> samples{2, 0.5f};
    TestArray<float> output;
    AnimateJobRecord<float> record{};
};

class Unwinding : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        module = kinema::host::LoadPrivateCopy(kinema::host::DefaultModulePath());
        kinema::host::StartModule(*module, plannedEngine);
        floatJob = Kernel<exports::AnimateFloatJob>();
        plan.clear();
        chainsSeen.clear();
        recording::ResetLog();
        *recording::ChainHead() = &older;
    }
    void TearDown() override { *recording::ChainHead() = nullptr; }

    template <exports::Export Tag> exports::Body<Tag> Kernel() const { return exports::Kernel<Tag>(*module); }

    void RunFloatJob(FloatJobCall& call) const { floatJob(&call.record, nullptr, nullptr, nullptr, 0); }

    // Reaches the engine's slerp: the velocity points within 90 degrees of the target, gravity
    // and speed are above their thresholds and the target is away horizontally.
    void SteerTowardTarget() const
    {
        const Float3 origin{0, 0, 0}, target{10, 0, 0}, velocity{1, 1, 0};
        Float3 out{};
        Kernel<exports::SteerBallisticVelocity>()(&origin, &target, &velocity, 9.8f, 90.0f, 0.0f, 2.0f, 0.5f,
                                                  0.001f, &out);
    }

    // Normal calls on the same thread afterwards link and unlink around the same head.
    void ExpectConsecutiveCallsKeepTheHead()
    {
        const Float3 a{1, 2, 3}, b{4, 6, 3};
        EXPECT_EQ(Kernel<exports::DistanceSquared3>()(&a, &b), 25.0f);
        FloatJobCall call;
        call.AskWriteCheck();
        chainsSeen.clear();
        RunFloatJob(call);
        ASSERT_EQ(chainsSeen.size(), 1u);
        EXPECT_EQ(chainsSeen[0].previous, &older) << "the new call's record links to the older one";
        EXPECT_EQ(*recording::ChainHead(), &older);
    }

    std::unique_ptr<kinema::host::ModuleFile> module;
    exports::Body<exports::AnimateFloatJob> floatJob = nullptr;
    OlderRecord older;
};

// Which exception a row's call must end in.
enum class Ends
{
    Refused,
    EngineAbort,
    Normally
};

template <typename Call>::testing::AssertionResult EndsWith(Ends expected, Call&& call)
{
    try
    {
        call();
    }
    catch (const Refused&)
    {
        if (expected == Ends::Refused) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "refused by a check or the slerp instead of aborting";
    }
    catch (const kinema::host::KernelAbort& abort)
    {
        if (expected == Ends::EngineAbort) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "aborted with " << abort.typeName << ": " << abort.message;
    }
    if (expected == Ends::Normally) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "returned normally";
}

TEST_F(Unwinding, EveryThrowingEngineFunctionLeavesTheHeadAsBeforeTheCall)
{
    struct Row
    {
        const char* label;
        Ends ends;
        std::function<void()> call;
        std::size_t engineCalls; // check or slerp calls before the exception
    };
    const Row rows[] = {
        {"the write check refuses", Ends::Refused,
         [&]
         {
             FloatJobCall call;
             call.AskWriteCheck();
             plan = {&Refuse};
             RunFloatJob(call);
         },
         1},
        {"the read check refuses the first sample", Ends::Refused,
         [&]
         {
             FloatJobCall call;
             call.AskReadCheck();
             plan = {&Refuse};
             RunFloatJob(call);
         },
         1},
        {"the read check refuses a later sample", Ends::Refused,
         [&]
         {
             FloatJobCall call; // the curve's two samples are read one after the other
             call.AskReadCheck();
             plan = {[] {}, &Refuse};
             RunFloatJob(call);
         },
         2},
        {"the slerp refuses", Ends::Refused,
         [&]
         {
             plan = {&Refuse};
             SteerTowardTarget();
         },
         1},
        {"a bounds failure aborts", Ends::EngineAbort,
         [&]
         {
             FloatJobCall call(0);
             RunFloatJob(call);
         },
         0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        *recording::ChainHead() = &older;
        // Twice in a row: the first exception must leave nothing that trips the second.
        for (int round = 0; round < 2; ++round)
        {
            chainsSeen.clear();
            EXPECT_TRUE(EndsWith(row.ends, row.call));
            EXPECT_EQ(*recording::ChainHead(), &older) << "round " << round;
            ASSERT_EQ(chainsSeen.size(), row.engineCalls);
            for (const ChainSeen& seen : chainsSeen)
            {
                // The engine saw the call's own record linked in front of the older one.
                EXPECT_NE(seen.head, &older);
                EXPECT_EQ(seen.previous, &older);
            }
        }
        ExpectConsecutiveCallsKeepTheHead();
    }
}

#if defined(_WIN32)
// XMM6-XMM15 belong to the caller under Windows x64. The kernels' code uses them as scratch
// and the entry wrapper puts them back: from its record when the body returns, through its
// unwind information when an engine exception passes. The slerp refuses after SLEEF's sine
// and cosine have used all ten, so a frame that catches the refusal must find its own values.
TEST_F(Unwinding, AnEngineExceptionLeavesTheCatchingFrameItsVectorRegisters)
{
    unsigned char vectors[10][16], after[10][16];
    for (int r = 0; r < 10; ++r)
        for (int b = 0; b < 16; ++b)
            vectors[r][b] = static_cast<unsigned char>(0x5A ^ (16 * r + b));
    using Self = std::remove_pointer_t<decltype(this)>;
    for (const bool refused : {true, false})
    {
        SCOPED_TRACE(refused ? "the slerp refuses" : "the slerp allows");
        plan.clear();
        if (refused) plan = {&Refuse};
        std::memset(after, 0, sizeof after);
        CallReportingVectorRegisters(
            [](void* fixture)
            {
                try
                {
                    static_cast<const Self*>(fixture)->SteerTowardTarget();
                }
                catch (const Refused&)
                {
                }
            },
            this, &vectors[0][0], &after[0][0]);
        EXPECT_TRUE(plan.empty()) << "the slerp was reached";
        for (int r = 0; r < 10; ++r)
            EXPECT_EQ(std::memcmp(after[r], vectors[r], 16), 0) << test::KeptVectorName(r);
        EXPECT_EQ(*recording::ChainHead(), &older);
    }
}
#endif

// A kernel called from inside an engine check of another kernel: two records are linked, and
// whichever call the exception starts in, the wrappers it passes unlink their own records.
TEST_F(Unwinding, NestedCallsLeaveTheHeadAsBeforeTheOuterCall)
{
    unsigned char innerVectors[10][16];
    for (int r = 0; r < 10; ++r)
        for (int b = 0; b < 16; ++b)
            innerVectors[r][b] = static_cast<unsigned char>(0xA0 + 16 * r + b);

    struct Row
    {
        const char* label;
        Ends ends;
        std::function<void()> outerCheck; // what the outer kernel's write check does
    };
    const Row rows[] = {
        {"the inner kernel's check refuses", Ends::Refused,
         [&]
         {
             FloatJobCall inner;
             inner.AskWriteCheck();
             plan = {&Refuse};
             RunFloatJob(inner);
         }},
        {"the outer check refuses after the inner kernel returned", Ends::Refused,
         [&]
         {
             FloatJobCall inner;
             inner.AskWriteCheck();
             plan = {[] {}};
             RunFloatJob(inner);
             Refuse();
         }},
        {"the outer check catches the inner kernel's refusal, then allows", Ends::Normally,
         [&]
         {
             FloatJobCall inner;
             inner.AskWriteCheck();
             plan = {&Refuse};
             try
             {
                 RunFloatJob(inner);
             }
             catch (const Refused&)
             {
             }
         }},
        {"the inner kernel fails and aborts", Ends::EngineAbort,
         [&]
         {
             FloatJobCall inner(0);
             CallWithVectorRegisters(reinterpret_cast<const void*>(floatJob), &inner.record,
                                     &innerVectors[0][0]);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        *recording::ChainHead() = &older;
        chainsSeen.clear();
        recording::ResetLog();
        FloatJobCall outer;
        outer.AskWriteCheck();
        plan = {row.outerCheck};
        EXPECT_TRUE(EndsWith(row.ends, [&] { RunFloatJob(outer); }));
        EXPECT_EQ(*recording::ChainHead(), &older);

        // The outer check saw the outer record; an inner check saw the inner record in front of it.
        ASSERT_GE(chainsSeen.size(), 1u);
        void* const outerRecord = chainsSeen[0].head;
        EXPECT_EQ(chainsSeen[0].previous, &older);
        if (chainsSeen.size() > 1)
        {
            EXPECT_NE(chainsSeen[1].head, outerRecord);
            EXPECT_EQ(chainsSeen[1].previous, outerRecord);
        }
        if (row.ends == Ends::EngineAbort)
        {
            // AbortHook unlinked the inner record before the abort, and restored the registers
            // of the inner kernel's entry.
            EXPECT_EQ(recording::Log().chainHeadAtAbort, outerRecord);
            for (int r = 0; r < test::KeptVectorRegisters; ++r)
                EXPECT_EQ(std::memcmp(recording::Log().abortVectors[r], innerVectors[r], 16), 0)
                    << test::KeptVectorName(r);
        }
        ExpectConsecutiveCallsKeepTheHead();
    }
}

} // namespace
