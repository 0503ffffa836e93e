// Several threads call the module at once: scalar kernels, array kernels and jobs, some failing
// with an out-of-range report and some refused by a throwing engine check. Each thread first runs
// its script alone; then all threads run theirs together, and after every call each checks that
// its chain head is back where it was and that the call's result, report, checks and array
// contents are bit for bit those of the run alone. Every call goes through a register probe that
// loads the callee-saved registers with fresh values (on Windows XMM6-XMM15 as well) and checks
// that the call, returning or failing, preserved them where it returned normally.
//
// The short form runs in the suite. KINEMA_STRESS_THREADS and KINEMA_STRESS_CALLS (per thread)
// select a longer one.

#include "module/engine_names.h"
#include "tests/support/call_probe.h"
#include "tests/test_support.h"

#include <cstdlib>
#include <thread>

namespace
{

using test::FloatArgument;
using test::IntArgument;
using test::PointerArgument;

int FromEnvironment(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

class Generator
{
  public:
    explicit Generator(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    // Mostly small coordinates, sometimes any bits.
    float Coordinate()
    {
        if (Below(8) == 0) return test::FromBits(static_cast<std::uint32_t>(Next()));
        return static_cast<float>(Below(41) - 20) * 0.5f;
    }
    KinemaFloat3 Point() { return {Coordinate(), Coordinate(), Coordinate()}; }

  private:
    std::uint64_t state_;
};

// The engine's identifier on the views whose mismatching accesses the check refuses.
constexpr std::uint32_t RefusedSafetyId = 0xDEC11E;
thread_local int checksOnThisThread = 0;

// An engine array for one call: the version word bits that send reads (bit 0) or writes (bit 1)
// to the engine's check, and a refusing identifier, chosen by the script.
struct StressArray
{
    std::vector<KinemaFloat3> elements;
    std::uint32_t word = 0;
    KinemaArrayView view{};

    StressArray(Generator& random, int length, bool fillWithPoints)
    {
        elements.resize(static_cast<std::size_t>(length) + 1); // one spare: a write past the end shows
        for (KinemaFloat3& element : elements)
            element = fillWithPoints ? random.Point() : KinemaFloat3{-7.5f, 99.0f, -0.25f};
        view = kinema::host::ViewOf(elements.data(), length, &word);
        switch (random.Below(6))
        {
        case 0:
            view = kinema::host::Narrowed(view, random.Below(3), random.Below(length + 1) - 1);
            break;
        case 1:
            word = 1u | 2u; // every access asks the check, which lets it through
            break;
        case 2:
            word = 1u | 2u; // every access asks the check, which refuses
            view.safety.staticSafetyId = RefusedSafetyId;
            break;
        default:
            break;
        }
    }
};

// What one call did, compared bit for bit between the lone and the concurrent run.
struct CallRecord
{
    std::string outcome; // "returned", or the report or refusal "type: message"
    std::uint64_t result = 0;
    std::vector<std::uint32_t> memory; // every array element and out record afterwards
    int checks = 0;
    std::string registerFault;
    bool chainRestored = true;

    bool SameAs(const CallRecord& other) const
    {
        return outcome == other.outcome && result == other.result && memory == other.memory &&
               checks == other.checks;
    }
};

template <typename T> void Append(std::vector<std::uint32_t>& memory, const std::vector<T>& values)
{
    const std::size_t words = values.size() * sizeof(T) / 4;
    const std::size_t at = memory.size();
    memory.resize(at + words);
    std::memcpy(memory.data() + at, values.data(), words * 4);
}

// Appends an array's words to memory when the call is over, whether it returned or threw.
template <typename T> class AppendWhenDone
{
  public:
    AppendWhenDone(std::vector<std::uint32_t>& memory, const std::vector<T>& values)
        : memory_(memory), values_(values)
    {
    }
    AppendWhenDone(const AppendWhenDone&) = delete;
    AppendWhenDone& operator=(const AppendWhenDone&) = delete;
    ~AppendWhenDone() { Append(memory_, values_); }

  private:
    std::vector<std::uint32_t>& memory_;
    const std::vector<T>& values_;
};

struct alignas(16) OlderRecord
{
    void* previous = reinterpret_cast<void*>(std::uintptr_t{0xBAD0BAD0});
    unsigned char rest[168] = {};
};

const void* Export(const char* hash)
{
    return recording::SharedModule().Find(hash);
}

// Call number index of the script seeded by seed: the same call whenever it is asked for.
CallRecord RunCall(std::uint64_t seed, int index)
{
    Generator random(seed * 1000003u + static_cast<std::uint64_t>(index));
    test::CalleeSavedState state;
    for (std::uint64_t& r : state.generalRegisters)
        r = random.Next();
    for (auto& v : state.vectorRegisters)
        for (unsigned char& b : v)
            b = static_cast<unsigned char>(random.Next());

    CallRecord record;
    std::vector<std::uint32_t> memory;
    thread_local OlderRecord older;
    void** const head = recording::ChainHead();
    *head = &older;
    checksOnThisThread = 0;
    const auto probe = [&](const char* hash, std::initializer_list<test::KernelArgument> arguments)
    {
        const test::ProbedCall call = test::CallPreservingRegisters(Export(hash), arguments, state);
        record.registerFault = call.registerFault;
        return call;
    };
    try
    {
        switch (random.Below(7))
        {
        case 0:
        {
            const KinemaFloat3 a = random.Point(), b = random.Point();
            record.result =
                probe(KINEMA_HASH_DistanceSquared3, {PointerArgument(&a), PointerArgument(&b)}).floatResult;
            break;
        }
        case 1:
        {
            const float from = random.Coordinate(), to = random.Coordinate(), t = random.Coordinate(),
                        bias = random.Coordinate();
            record.result = probe(KINEMA_HASH_QuadraticBiasLerp, {FloatArgument(from), FloatArgument(to),
                                                                  FloatArgument(t), FloatArgument(bias)})
                                .floatResult;
            break;
        }
        case 2:
        {
            const KinemaFloat3 p[4] = {random.Point(), random.Point(), random.Point(), random.Point()};
            record.result = probe(KINEMA_HASH_CubicBezierLength,
                                  {PointerArgument(&p[0]), PointerArgument(&p[1]), PointerArgument(&p[2]),
                                   PointerArgument(&p[3]), IntArgument(random.Below(40) - 4)})
                                .floatResult;
            break;
        }
        case 3:
        {
            StressArray points(random, random.Below(12), false);
            const KinemaFloat3 start = random.Point(), direction = random.Point(), end = random.Point();
            const int count = random.Below(14) - 1;
            const float bend = random.Coordinate();
            const char* hash = random.Below(2) == 0 ? KINEMA_HASH_SampleDirectedCurve
                                                    : KINEMA_HASH_SampleDirectedCurveWholeArray;
            const AppendWhenDone appended(memory, points.elements);
            probe(hash, {IntArgument(count), FloatArgument(bend), PointerArgument(&start),
                         PointerArgument(&direction), PointerArgument(&end), PointerArgument(&points.view)});
            break;
        }
        case 4:
        {
            StressArray points(random, random.Below(5), false);
            const KinemaFloat3 start = random.Point(), end = random.Point();
            const float startTrim = random.Coordinate() * 0.25f, endTrim = random.Coordinate() * 0.25f;
            const AppendWhenDone appended(memory, points.elements);
            record.result = probe(KINEMA_HASH_SampleTrimmedSegment,
                                  {PointerArgument(&start), PointerArgument(&end), FloatArgument(startTrim),
                                   FloatArgument(endTrim), PointerArgument(&points.view)})
                                .integerResult &
                            0xFFFFFFFFu;
            break;
        }
        case 5:
        {
            std::vector<float> samples(static_cast<std::size_t>(random.Below(4)));
            for (float& sample : samples)
                sample = random.Coordinate();
            std::vector<KinemaFloat3> output(2, KinemaFloat3{-7.5f, 99.0f, -0.25f});
            std::uint32_t samplesWord = random.Below(3) == 0 ? 1u : 0u,
                          outputWord = random.Below(3) == 0 ? 2u : 0u;
            KinemaAnimateFloat3JobRecord job{};
            job.from = random.Point();
            job.to = random.Point();
            job.progress = static_cast<std::uint8_t>(random.Next());
            job.curve.samples = kinema::host::ViewOf(samples, &samplesWord);
            job.previousValue = random.Point();
            job.smoothing = random.Coordinate();
            job.output = kinema::host::ViewOf(output.data(), random.Below(2), &outputWord);
            if (random.Below(4) == 0) job.output.safety.staticSafetyId = RefusedSafetyId;
            const AppendWhenDone appended(memory, output);
            probe(KINEMA_HASH_AnimateFloat3Job,
                  {PointerArgument(&job), IntArgument(0), IntArgument(0), IntArgument(0), IntArgument(0)});
            break;
        }
        default:
        {
            StressArray source(random, random.Below(8), true);
            StressArray blendSource(random, random.Below(8), true);
            StressArray points(random, random.Below(10), true);
            const int first = random.Below(6) - 1, count = random.Below(10) - 1;
            const float maxLength = random.Coordinate() * 4.0f, weight = random.Coordinate();
            const int blend = random.Below(4), limitLength = random.Below(4); // only bit 0 counts
            const AppendWhenDone appended(memory, points.elements);
            record.result =
                probe(KINEMA_HASH_AppendPolyline,
                      {IntArgument(first), IntArgument(count), FloatArgument(maxLength), IntArgument(blend),
                       IntArgument(limitLength), FloatArgument(weight), PointerArgument(&source.view),
                       PointerArgument(&blendSource.view), PointerArgument(&points.view)})
                    .integerResult &
                0xFFFFFFFFu;
            break;
        }
        }
        record.outcome = "returned";
    }
    catch (const kinema::host::KernelAbort& abort)
    {
        record.outcome = abort.typeName + ": " + abort.message;
        record.registerFault.clear(); // a failing call returns through the unwinder, not to the probe
    }
    record.memory = std::move(memory);
    record.checks = checksOnThisThread;
    record.chainRestored = *head == &older && older.previous == reinterpret_cast<void*>(0xBAD0BAD0);
    *head = nullptr;
    return record;
}

struct ThreadTally
{
    int calls = 0, aborts = 0, refusals = 0, checks = 0;
    std::vector<std::string> faults;
};

// Runs script seed against expected (its lone run), checking after every call.
void RunScript(std::uint64_t seed, const std::vector<CallRecord>& expected, ThreadTally& tally)
{
    for (int index = 0; index < static_cast<int>(expected.size()); ++index)
    {
        const CallRecord record = RunCall(seed, index);
        const std::string where = "script " + std::to_string(seed) + " call " + std::to_string(index) + ": ";
        if (!record.chainRestored) tally.faults.push_back(where + "the chain head was not restored");
        if (!record.registerFault.empty())
            tally.faults.push_back(where + "registers not preserved:" + record.registerFault);
        if (!record.SameAs(expected[static_cast<std::size_t>(index)]))
            tally.faults.push_back(where + "differs from the lone run (" + record.outcome + " / " +
                                   expected[static_cast<std::size_t>(index)].outcome + ")");
        ++tally.calls;
        tally.checks += record.checks;
        if (record.outcome.rfind(KINEMA_INDEX_OUT_OF_RANGE_NAME, 0) == 0) ++tally.aborts;
        if (record.outcome.rfind("System.InvalidOperationException", 0) == 0) ++tally.refusals;
        if (tally.faults.size() > 20) return;
    }
}

// The probe itself: a callee that breaks the convention is caught, so a clean stress run means
// something.
TEST(Stress, ProbeSeesRegistersACalleeDidNotPreserve)
{
    test::CalleeSavedState state{};
    for (int r = 0; r < test::GeneralRegisterSlots; ++r)
        state.generalRegisters[r] = 0x0123456789ABCDEFull + static_cast<std::uint64_t>(r);
    const test::ProbedCall call =
        test::CallPreservingRegisters(reinterpret_cast<const void*>(&test::ClobberCalleeSaved), {}, state);
#if defined(_WIN32)
    EXPECT_EQ(call.registerFault, " rbx xmm6");
#elif defined(__aarch64__)
    EXPECT_EQ(call.registerFault, " x19 d8");
#else
    EXPECT_EQ(call.registerFault, " rbx");
#endif
}

TEST(Stress, ThreadsCallingAtOnceGetTheirLoneResultsAndChains)
{
    recording::SharedModule();
    recording::ResetLog();
    kinema::host::SetSafetyCheckHandler(
        [](kinema::host::Access, const KinemaSafetyHandle& handle)
        {
            ++checksOnThisThread;
            return handle.staticSafetyId != RefusedSafetyId;
        });
    const int threads = FromEnvironment("KINEMA_STRESS_THREADS", 4);
    const int calls = FromEnvironment("KINEMA_STRESS_CALLS", 250);

    std::vector<std::vector<CallRecord>> lone(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t)
        for (int index = 0; index < calls; ++index)
        {
            lone[static_cast<std::size_t>(t)].push_back(RunCall(static_cast<std::uint64_t>(t) + 1, index));
            const CallRecord& record = lone[static_cast<std::size_t>(t)].back();
            ASSERT_TRUE(record.chainRestored) << "lone run, script " << t + 1 << " call " << index;
            ASSERT_EQ(record.registerFault, "") << "lone run, script " << t + 1 << " call " << index;
        }

    std::vector<ThreadTally> tallies(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(RunScript, static_cast<std::uint64_t>(t) + 1,
                             std::cref(lone[static_cast<std::size_t>(t)]),
                             std::ref(tallies[static_cast<std::size_t>(t)]));
    for (std::thread& worker : workers)
        worker.join();
    kinema::host::SetSafetyCheckHandler(nullptr);

    ThreadTally total;
    for (const ThreadTally& tally : tallies)
    {
        total.calls += tally.calls;
        total.aborts += tally.aborts;
        total.refusals += tally.refusals;
        total.checks += tally.checks;
        for (const std::string& fault : tally.faults)
            ADD_FAILURE() << fault;
    }
    EXPECT_EQ(total.calls, threads * calls);
    // The scripts are meant to mix every path: a script that stopped failing would test less.
    EXPECT_GT(total.aborts, 0);
    EXPECT_GT(total.refusals, 0);
    EXPECT_GT(total.checks, total.refusals);
    std::printf("stress: %d threads x %d calls: %d out-of-range reports, %d refused by a throwing check, "
                "%d engine checks\n",
                threads, calls, total.aborts, total.refusals, total.checks);
}

} // namespace
