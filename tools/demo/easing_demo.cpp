/*
 * Prints a table for t from 0 to 1 in tenths: two bounce curves, QuadraticBiasLerp3 at biases -0.5
 * and 0.5, and StagedEase at three stage levels. Then StagedApproach3 moves (1, 1, 1) toward (4,
 * 5, 1) at level 0.05 with ranges 10, 5 and 0.
 */
#include "tools/demo/demo.h"
#include "tools/digest/shared_kernels.h"
#include "tools/float_text.h"

#include <cstdio>

using kinema::Float3;

KINEMA_DEMO_SECTION(ShowEasing, "Easing")
{
    const auto bounce = recording::Kernel<kinema::exports::EaseOutBounceLerp>();
    const auto twoBounce = recording::Kernel<kinema::exports::EaseOutTwoBounceLerp>();
    const auto bias = recording::Kernel<kinema::exports::QuadraticBiasLerp3>();
    const auto staged = recording::Kernel<kinema::exports::StagedEase>();
    const auto approach = recording::Kernel<kinema::exports::StagedApproach3>();

    // Each curve from 0 to 1 across t in [0, 1]; the staged curve at its three stage levels.
    const float oneStage = 0.011111111f; // 1/90
    std::printf("%5s %10s %10s %10s %10s %10s %10s %10s\n", "t", "bounce", "2-bounce", "bias -0.5",
                "bias 0.5", "level 1/90", "2/90", "3/90");
    const Float3 zero{0, 0, 0}, one{1, 1, 1};
    for (int i = 0; i <= 10; ++i)
    {
        // Dividing the integer by 10 gives eleven rows with t exactly 0 and 1 at the ends, free of
        // the drift that adding 0.1 would build up.
        const float t = static_cast<float>(i) / 10.0f;
        Float3 slow{}, fast{};
        // The vector form gets all-zero and all-ones endpoints, and only x is printed, so its
        // column reads like a scalar curve.
        bias(&zero, &one, t, &slow, -0.5f);
        bias(&zero, &one, t, &fast, 0.5f);
        std::printf("%5.2f %10.6f %10.6f %10.6f %10.6f %10.6f %10.6f %10.6f\n", static_cast<double>(t),
                    static_cast<double>(bounce(0, 1, t, 1)), static_cast<double>(twoBounce(0, 1, t, 1)),
                    static_cast<double>(slow.x), static_cast<double>(fast.x),
                    static_cast<double>(staged(t, oneStage)), static_cast<double>(staged(t, 2 * oneStage)),
                    static_cast<double>(staged(t, 3 * oneStage)));
    }

    const Float3 from{1, 1, 1}, to{4, 5, 1};
    for (const float range : {10.0f, 5.0f, 0.0f})
    {
        Float3 out{};
        approach(&from, &to, 0.05f, range, &out);
        std::printf("StagedApproach3 %s -> %s, range %g: %s\n", text::Float3Text(from).c_str(),
                    text::Float3Text(to).c_str(), static_cast<double>(range), text::Float3Text(out).c_str());
    }
}
