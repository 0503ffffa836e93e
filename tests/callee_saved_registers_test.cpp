// Every export keeps the registers its caller's convention has a callee keep: the general-purpose
// callee-saved registers everywhere, XMM6-XMM15 on Windows x64, d8-d15 on AArch64. On Windows the
// kernels' code uses XMM6-XMM15 as scratch and each entry wrapper reloads only those its body may
// change, by a mask the build reads from the kernels' objects: a register missing from one body's
// mask corrupts the engine's registers only on the paths that use it. So the digest corpus drives
// every export, of the module and of its reference build, through its paths (ordinary and special
// values, empty, narrowed and checked arrays, engine checks and slerp, out-of-range reports), each
// call through the forwarding probe, which loads fresh values into those registers for every
// corpus call and checks them when the call returns. A call that ends in an out-of-range report
// must hand the engine's abort the vector registers it was entered with.

#include "support/digest/digest.h"
#include "tests/support/call_probe.h"
#include "tests/support/vector_registers.h"
#include "tests/test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// The vector registers the engine's abort must get back as the call was entered with them: those
// the convention has a callee keep (System V keeps none).
#if defined(_WIN32) || defined(__aarch64__)
constexpr int VectorsKeptForTheAbort = test::KeptVectorRegisters;
#else
constexpr int VectorsKeptForTheAbort = 0;
#endif

// splitmix64: fresh register values for every corpus call.
class RegisterValues
{
  public:
    explicit RegisterValues(std::uint64_t seed) : state_(seed) {}
    test::CalleeSavedState Next()
    {
        test::CalleeSavedState state;
        for (std::uint64_t& r : state.generalRegisters)
            r = Bits();
        for (auto& v : state.vectorRegisters)
            for (std::size_t half = 0; half < 16; half += 8)
            {
                const std::uint64_t bits = Bits();
                std::memcpy(v + half, &bits, 8);
            }
        return state;
    }

  private:
    std::uint64_t Bits()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
};

// What the corpus run of one export through the probe found.
struct ProbedRun
{
    std::uint64_t digest = 0;
    std::uint64_t returned = 0;
    int aborts = 0;
    std::vector<std::string> faults; // the first few
};

ProbedRun RunCorpusThroughProbe(exports::Export tag, void* address, std::uint64_t seed)
{
    ProbedRun run;
    RegisterValues values(seed);
    test::ForwardThroughProbe(address);
    test::SetForwardedState(values.Next());
    recording::ResetLog();
    const auto note = [&](int call, const std::string& fault)
    {
        if (run.faults.size() < 4) run.faults.push_back("corpus call " + std::to_string(call) + ":" + fault);
    };
    run.digest = digest::DigestOfExport(
        tag, const_cast<void*>(test::ForwardingProbeAddress()), digest::NaNs::Exact,
        [&](int call, std::uint64_t)
        {
            const test::ForwardedCalls calls = test::TakeForwardedCalls();
            run.returned += calls.returned;
            if (!calls.registerFault.empty()) note(call, " not preserved:" + calls.registerFault);
            // The generators that read the log reset it before their call; each corpus call
            // starts with a fresh one here, so an abort is this call's.
            if (recording::Log().aborts > 0)
            {
                ++run.aborts;
                std::string lost;
                for (int r = 0; r < VectorsKeptForTheAbort; ++r)
                    if (std::memcmp(recording::Log().abortVectors[r],
                                    test::ForwardedState().vectorRegisters[r], 16) != 0)
                        lost += " " + test::KeptVectorName(r);
                if (!lost.empty()) note(call, " the engine's abort got another" + lost);
            }
            recording::ResetLog();
            test::SetForwardedState(values.Next());
        });
    return run;
}

TEST(CalleeSavedRegisters, EveryExportKeepsThemOverTheDigestCorpus)
{
    struct Build
    {
        const char* label;
        const kinema::host::ModuleFile& module;
    };
    const Build builds[] = {{"module", recording::SharedModule()},
                            {"reference build", recording::ReferenceModule()}};
    int aborts = 0;
    for (std::size_t row = 0; row < exports::Count; ++row)
    {
        const exports::Row& entry = exports::Table[row];
        const auto tag = static_cast<exports::Export>(row);
        // The module's direct digest: the reference build gives the same bits.
        const std::uint64_t direct = digest::DigestOfExport(tag, builds[0].module.Find(entry.hash));
        for (const Build& build : builds)
        {
            SCOPED_TRACE(std::string(build.label) + ", " + entry.name);
            const ProbedRun run = RunCorpusThroughProbe(tag, build.module.Find(entry.hash), row + 1);
            // The probe forwarded every argument, and the calls took the paths the golden
            // digests were made over.
            EXPECT_EQ(run.digest, direct);
            EXPECT_GT(run.returned, 0u);
            for (const std::string& fault : run.faults)
                ADD_FAILURE() << fault;
            aborts += run.aborts;
        }
    }
    // The corpus reaches the out-of-range reports, whose registers are checked above.
    EXPECT_GT(aborts, 0);
}

// The forwarding probe itself: a callee that breaks the convention is caught, one that keeps
// it is not, and its result comes back.
TEST(CalleeSavedRegisters, TheForwardingProbeSeesWhatACalleeDidNotPreserve)
{
    RegisterValues values(99);
    test::ForwardThroughProbe(reinterpret_cast<const void*>(&test::ClobberCalleeSaved));
    test::SetForwardedState(values.Next());
    reinterpret_cast<void (*)()>(const_cast<void*>(test::ForwardingProbeAddress()))();
    test::ForwardedCalls calls = test::TakeForwardedCalls();
    EXPECT_EQ(calls.returned, 1u);
#if defined(_WIN32)
    EXPECT_EQ(calls.registerFault, " rbx xmm6");
#elif defined(__aarch64__)
    EXPECT_EQ(calls.registerFault, " x19 d8");
#else
    EXPECT_EQ(calls.registerFault, " rbx");
#endif

    using Distance = exports::Body<exports::DistanceSquared3>;
    const Distance distance = recording::Kernel<exports::DistanceSquared3>();
    test::ForwardThroughProbe(reinterpret_cast<const void*>(distance));
    test::SetForwardedState(values.Next());
    const kinema::Float3 a{1, 2, 3}, b{4, 6, 3};
    const auto probed = reinterpret_cast<Distance>(const_cast<void*>(test::ForwardingProbeAddress()));
    EXPECT_EQ(probed(&a, &b), 25.0f);
    calls = test::TakeForwardedCalls();
    EXPECT_EQ(calls.returned, 1u);
    EXPECT_EQ(calls.registerFault, "");
}

} // namespace
