// The batched C calls' checks (tests/c_batch.c) in the suite, and the one that needs an engine
// whose slerp refuses: no kernel of values fails with the library's own engine.

#include "host/c_call.h"
#include "tests/c_batch.h"
#include "tests/host_test_support.h"

#include <bit>
#include <cstdint>

namespace
{

// Hands the slerp's refusal back as a thrown KernelAbort only for REFUSED_SLERP_T, so every other
// element of the batch gets the library's own slerp result.
void RefusingSlerp(const KinemaFloat3* a, const KinemaFloat3* b, float t, KinemaFloat3* result)
{
    // Compares bit patterns, so only that exact float refuses; a neighbouring value such as the
    // next float above goes on to the library's slerp.
    if (std::bit_cast<std::uint32_t>(t) == std::bit_cast<std::uint32_t>(REFUSED_SLERP_T))
        throw kinema::host::KernelAbort(REFUSED_SLERP_TYPE, REFUSED_SLERP_MESSAGE);
    kinema::host::Vector3Slerp(a, b, t, result);
}

// Owns one opened module and closes it when the test's scope ends, including after a failed
// expectation.
struct OpenedForC
{
    KinemaModule* module = nullptr;
    explicit OpenedForC(KinemaModule* opened) : module(opened) {}
    ~OpenedForC() { KinemaCloseModule(module); }
};

// A failed open is recorded as a non-fatal failure with the last error message, and the test goes
// on to run its check.
KinemaModule* Opened()
{
    KinemaModule* module = nullptr;
    EXPECT_EQ(KinemaOpenModule(test::HostModulePath().c_str(), &module), KINEMA_OK)
        << KinemaLastErrorMessage();
    return module;
}

TEST(BatchedCalls, LeaveMemoryAsTheSingleCallsDoInEveryLayout)
{
    const OpenedForC opened(Opened());
    char why[512] = "";
    EXPECT_EQ(CheckBatchesMatchSingleCalls(opened.module, why, sizeof why), 0) << why;
}

TEST(BatchedCalls, RefuseBeforeRunningAnything)
{
    const OpenedForC opened(Opened());
    char why[512] = "";
    EXPECT_EQ(CheckBatchRefusals(opened.module, why, sizeof why), 0) << why;
}

TEST(BatchedCalls, StopAtTheElementThatFailsWithItsReport)
{
    kinema::host::EngineFunctions engine;
    engine.vector3Slerp = &RefusingSlerp;
    // Builds the module straight from the host's Module so it can carry the refusing engine.
    const OpenedForC opened(new KinemaModule{kinema::host::Module(test::HostModulePath(), engine)});
    char why[512] = "";
    EXPECT_EQ(CheckBatchStopsAtAFailure(opened.module, why, sizeof why), 0) << why;
    EXPECT_EQ(*kinema::host::ThreadChainHead(), nullptr) << "the failing call's record is unlinked";
}

} // namespace
