#include "jobs/animate_jobs.h"
#include "tools/demo/demo.h"
#include "tools/digest/shared_kernels.h"
#include "tools/float_text.h"

#include <cstdio>

using kinema::AnimateJobRecord;
using kinema::Float3;

KINEMA_DEMO_SECTION(ShowJobs, "Value animation jobs")
{
    const auto animate = recording::Kernel<kinema::exports::AnimateFloat3Job>();

    // An ease-in-out curve baked into five samples; the job moves (0, 0, 0) to (10, 5, -2),
    // smoothing each frame halfway from what it wrote the frame before.
    float samples[] = {0.0f, 0.1f, 0.5f, 0.9f, 1.0f};
    std::uint32_t versionWord = 1;
    Float3 written{0, 0, 0};
    AnimateJobRecord<Float3> job{};
    job.from = {0, 0, 0};
    job.to = {10, 5, -2};
    job.curve.samples = {samples, 5, 0, 4, 0, {&versionWord, 1, 0}, 0, 0};
    job.smoothing = 0.5f;
    job.output = {&written, 1, 0, 0, 0, {&versionWord, 1, 0}, 0, 0};
    std::printf("AnimateFloat3Job along the curve (0, 0.1, 0.5, 0.9, 1), smoothing 0.5:\n");
    for (int progress = 0; progress <= 255; progress += 51)
    {
        job.progress = static_cast<std::uint8_t>(progress);
        job.previousValue = written;
        animate(&job, nullptr, nullptr, nullptr, 0);
        std::printf("  progress %3d -> %s\n", progress, text::Float3Text(written).c_str());
    }

    // An empty output array: the job leaves through the engine's abort.
    job.output.length = 0;
    job.output.maxIndex = -1;
    try
    {
        animate(&job, nullptr, nullptr, nullptr, 0);
    }
    catch (const kinema::host::KernelAbort& abort)
    {
        std::printf("  empty output -> %s: %s\n", abort.typeName.c_str(), abort.message.c_str());
    }
}
