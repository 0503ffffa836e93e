// The five value-animation jobs: any record, a curve whose samples view and an output view come
// with any length, range and version word, and sometimes a check that throws. Each job reads two
// samples (one when the curve has a single sample), then writes output element 0; the record is
// only read.

#include "fuzz/call_harness.h"
#include "support/kernel_registry.h"

#include <sstream>

namespace
{

using namespace fuzz;

// Reads sizeof(Value) / 4 floats in input order and copies their bytes over value. A 12-byte
// value, for example, takes three floats.
template <typename Value> void DecodeValue(FuzzInput& input, Value& value)
{
    float floats[sizeof(Value) / 4];
    for (float& f : floats)
        f = input.Float();
    std::memcpy(&value, floats, sizeof value);
}

// Fields are taken from the input in this fixed order. A reordering would change what every saved
// input decodes to. progress takes a single byte. The curve's samples view and the output view are
// left unset here; invoke fills them for each build.
template <typename Job> void DecodeJob(FuzzInput& input, Job& job)
{
    DecodeValue(input, job.baseValue);
    DecodeValue(input, job.from);
    DecodeValue(input, job.to);
    job.progress = input.Byte();
    job.curve.preWrapMode = input.Int32();
    job.curve.postWrapMode = input.Int32();
    DecodeValue(input, job.previousValue);
    job.smoothing = input.Float();
}

// The weighted record nests its job in a job member. The template overload below returns any other
// record unchanged, so FuzzJob decodes and patches the views through one expression for all five
// record types.
KinemaAnimateFloat4JobRecord& JobPart(KinemaAnimateFloat4WeightedJobRecord& record)
{
    return record.job;
}
template <typename Job> Job& JobPart(Job& record)
{
    return record;
}

// Tag supplies only the export name for reports. kernel is a member pointer that selects which
// KernelTable entry invoke calls.
template <typename Record, kinema::exports::Export Tag, typename Kernel>
void FuzzJob(FuzzInput& input, Kernel kinema::host::KernelTable::*kernel)
{
    const char* const name = kinema::exports::Traits<Tag>::name;
    Record record{};
    auto& job = JobPart(record);
    DecodeJob(input, job);
    // Only the weighted record carries blendMode and weight, and they are read after the job
    // fields.
    if constexpr (std::is_same_v<Record, KinemaAnimateFloat4WeightedJobRecord>)
    {
        record.blendMode = input.Byte();
        record.weight = input.Float();
    }
    // The width of one output element in floats: for example 3 when job.to is 12 bytes.
    constexpr int valueFloats = sizeof(job.to) / 4;

    CallCase call;
    const int samples = call.AddArray(input, "samples", 1, false);
    const int output = call.AddArray(input, "output", valueFloats, true);
    call.DecodeThrowingCheck(input);
    const std::uint64_t seed = input.Seed();

    // The expected accesses depend only on the samples view's length and progress, never on the
    // output view.
    const AccessList accesses = JobAccesses(call.Array(samples).view.length, job.progress);
    std::vector<std::uint32_t> inputWords;
    AppendWords(inputWords, record);
    // The record's words travel to Lay with the seed. When Lay returns false, this case is dropped
    // and the next call decodes from where this one stopped.
    if (!call.Lay(accesses, seed, inputWords)) return;
    // Computed once and returned unchanged for both builds, since the expected accesses do not
    // depend on the call's result.
    const Expected expected = Walk(accesses, call.Facts(), call.ThrowAtCheck());

    const auto describe = [&]
    {
        std::ostringstream text;
        text << name << ": progress " << int{job.progress} << ", samples "
             << ViewText(call.Array(samples).view, call.Array(samples).versionWord) << ", output "
             << ViewText(call.Array(output).view, call.Array(output).versionWord) << ", throwing check "
             << call.ThrowAtCheck() << "\nrecord words:";
        for (std::uint32_t word : inputWords)
            text << " " << Hex(word);
        return text.str();
    };

    // live and before are shared between the two lambdas. invoke fills them, and expectedFor
    // compares them, so expectedFor relies on them still holding the state left by the latest
    // invoke.
    Record live{}, before{};
    const auto invoke = [&](const kinema::host::KernelTable& kernels,
                            const KinemaArrayView* views) -> std::int64_t
    {
        // Copied bytewise, fillers included, so that the comparison afterwards sees every byte.
        std::memcpy(&live, &record, sizeof live);
        // The build's own views replace the zeroed ones in the copy; record itself never holds a
        // view.
        JobPart(live).curve.samples = views[samples];
        JobPart(live).output = views[output];
        // Snapshot taken after the views are patched and before the call, so any byte the kernel
        // writes into the record shows up as a difference.
        std::memcpy(&before, &live, sizeof live);
        (kernels.*kernel)(&live, nullptr, nullptr, nullptr, 0);
        // The jobs return nothing, so the result is always 0.
        return 0;
    };
    const auto expectedFor = [&](const Observed&, const LoadedModule& module)
    {
        // A job that changed any byte of its record, padding included, aborts the run with that
        // build's label and the case's description.
        if (std::memcmp(&live, &before, sizeof live) != 0)
        {
            std::fprintf(stderr, "%s: %s wrote its job record\n%s\n", module.label, name, describe().c_str());
            std::abort();
        }
        return expected;
    };
    RunOnBothBuilds(call, invoke, expectedFor, describe);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    // Several calls per input, each decoded from where the last one stopped.
    for (int calls = 0; calls < 32 && input.Remaining() > 0; ++calls)
    {
        // Because 256 % 5 == 1, case 0 receives 52 of the 256 byte values and cases 1 to 4 receive
        // 51 each.
        switch (input.Byte() % 5)
        {
        case 0:
            FuzzJob<KinemaAnimateFloatJobRecord, kinema::exports::AnimateFloatJob>(
                input, &kinema::host::KernelTable::AnimateFloatJob);
            break;
        case 1:
            FuzzJob<KinemaAnimateFloat2JobRecord, kinema::exports::AnimateFloat2Job>(
                input, &kinema::host::KernelTable::AnimateFloat2Job);
            break;
        case 2:
            FuzzJob<KinemaAnimateFloat3JobRecord, kinema::exports::AnimateFloat3Job>(
                input, &kinema::host::KernelTable::AnimateFloat3Job);
            break;
        case 3:
            FuzzJob<KinemaAnimateFloat4JobRecord, kinema::exports::AnimateFloat4Job>(
                input, &kinema::host::KernelTable::AnimateFloat4Job);
            break;
        default:
            FuzzJob<KinemaAnimateFloat4WeightedJobRecord, kinema::exports::AnimateFloat4WeightedJob>(
                input, &kinema::host::KernelTable::AnimateFloat4WeightedJob);
            break;
        }
    }
    return 0;
}
