// The demonstration of what one `kinema call` cannot show: kernels called frame after frame,
// each frame's outputs fed into the next, as a game drives them. Loads the module beside this
// executable (or KINEMA_MODULE) and starts it as the engine would. scripts/run.sh shows the
// single calls with `kinema call`.

#include "jobs/animate_jobs.h"
#include "support/float_text.h"
#include "support/recording_engine.h"
#include "support/shared_kernels.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

using kinema::AnimateJobRecord;
using kinema::Float3;
using kinema::Pose;
using kinema::Quat;
using text::Float3Text;
using text::FloatText;

namespace
{

constexpr float HalfRoot2 = 0.70710677f;

std::string QuatText(const Quat& q)
{
    return "(" + FloatText(q.x) + ", " + FloatText(q.y) + ", " + FloatText(q.z) + ", " + FloatText(q.w) + ")";
}

// An ease-in-out curve baked into five samples; the job moves (0, 0, 0) to (10, 5, -2), each
// frame smoothing halfway from what it wrote the frame before.
void ShowSmoothedJob()
{
    const auto animate = recording::Kernel<kinema::exports::AnimateFloat3Job>();
    float samples[] = {0.0f, 0.1f, 0.5f, 0.9f, 1.0f};
    std::uint32_t versionWord = 1;
    Float3 written{0, 0, 0};
    AnimateJobRecord<Float3> job{};
    job.from = {0, 0, 0};
    job.to = {10, 5, -2};
    job.curve.samples = {samples, 5, 0, 4, 0, {&versionWord, 1, 0}, 0, 0};
    job.smoothing = 0.5f;
    job.output = {&written, 1, 0, 0, 0, {&versionWord, 1, 0}, 0, 0};
    std::printf("%s along the curve (0, 0.1, 0.5, 0.9, 1), smoothing 0.5 from the last frame:\n",
                kinema::exports::Traits<kinema::exports::AnimateFloat3Job>::name);
    for (int progress = 0; progress <= 255; progress += 51)
    {
        job.progress = static_cast<std::uint8_t>(progress);
        job.previousValue = written;
        animate(&job, nullptr, nullptr, nullptr, 0);
        std::printf("  progress %3d -> %s\n", progress, Float3Text(written).c_str());
    }
}

// A timed transition over one second at 4 steps a second: each step closes the fraction
// elapsed / duration of what remains, so the pose arrives at the fourth step.
void ShowTransition()
{
    const auto advance = recording::Kernel<kinema::exports::AdvanceTransformTransition>();
    Pose current{{0, 0, 0}, {0, 0, 0, 1}};
    Float3 scale{1, 1, 1};
    const Pose target{{8, 0, 4}, {0, HalfRoot2, 0, HalfRoot2}};
    const Float3 targetScale{2, 2, 2};
    float elapsed = 0;
    std::printf("%s to %s %s scale 2 over 1 s, steps of 0.25 s:\n",
                kinema::exports::Traits<kinema::exports::AdvanceTransformTransition>::name,
                Float3Text(target.position).c_str(), QuatText(target.rotation).c_str());
    for (int step = 0; step < 5; ++step)
    {
        const float before = elapsed;
        advance(&current, &scale, &target, &targetScale, 0.25f, 1.0f, &elapsed);
        std::printf("  elapsed %s: position %s rotation %s scale %s\n", FloatText(before).c_str(),
                    Float3Text(current.position).c_str(), QuatText(current.rotation).c_str(),
                    Float3Text(scale).c_str());
    }
}

// Pushing along the axis for three steps, then pulling back; the carry keeps part of each push
// going into the next step.
void ShowLengthSteps()
{
    const auto step = recording::Kernel<kinema::exports::AxisDrivenLengthStep>();
    const Float3 direction{0, 1, 0}, axis{0, 1, 0};
    Float3 offset{0, 2, 0};
    float carry = 0, referenceLength = 2;
    std::printf("%s along y, with carry:\n",
                kinema::exports::Traits<kinema::exports::AxisDrivenLengthStep>::name);
    for (const float push : {1.0f, 1.0f, 1.0f, -2.0f})
    {
        const Float3 motion{0, push, 0};
        Float3 out{};
        step(&motion, &direction, 4.0f, &axis, &offset, 0.5f, 1.5f, 1.0f, 0.5f, 1.0f, 1, 1, 1.0f, &carry,
             &referenceLength, 0.1f, &out);
        std::printf("  motion %s: offset %s carry %s reference length %s\n", FloatText(push).c_str(),
                    Float3Text(out).c_str(), FloatText(carry).c_str(), FloatText(referenceLength).c_str());
        offset = out;
    }
}

} // namespace

int main()
{
    try
    {
#if defined(_WIN32)
        const char* platform = "Windows x64 DLL";
#else
        const char* platform = "Linux x86-64 shared object";
#endif
        std::printf("== Frame after frame on the %s %s\n", platform,
                    recording::SharedModule().Path().c_str());
        ShowSmoothedJob();
        ShowTransition();
        ShowLengthSteps();
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "demo: %s\n", error.what());
        return 1;
    }
}
