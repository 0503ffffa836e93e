/*
 * Defines the pictures behind kinema plot, each drawing data obtained by calling kernels looked up
 * in a loaded module. Each Draw function fetches its kernels with Kernel<Tag>, builds the inputs,
 * calls the kernels and hands the results to an SvgChart as lines, dots and notes. Plots() lists
 * those functions with their names and summaries in one static table. PointArray pairs a vector of
 * Float3 with an engine view of that vector, so kernels can write into its elements. Sampled
 * supplies evenly spaced sample positions, the only values the tool computes itself.
 */
#include "tools/cli/plots.h"

#include "support/kernel_registry.h"

#include <cmath>
#include <stdexcept>

namespace cli
{

namespace
{

using kinema::ArrayView;
using kinema::Float3;
using namespace kinema::exports;

// A line's label or a note's words that name the kernel Tag: its tag name, then what follows.
template <Export Tag> std::string Named(const std::string& rest = "")
{
    return Traits<Tag>::name + rest;
}

// An engine array of Float3 over the whole of its elements, its handle matching its word.
struct PointArray
{
    // The view is built after elements is initialised, since elements is declared first. Copying
    // is deleted, which also suppresses the implicit move, so the view always describes this
    // object's own storage.
    explicit PointArray(std::vector<Float3> initial)
        : elements(std::move(initial)), view(kinema::exports::ViewOf(elements))
    {
    }
    PointArray(const PointArray&) = delete;

    // Projects onto the x-y plane, taking at most count points and never more than the array
    // holds. DrawPolyline passes the kernel's written count here, so unwritten elements are left
    // out.
    std::vector<PlotPoint> InPlane(std::size_t count) const
    {
        std::vector<PlotPoint> points;
        for (std::size_t i = 0; i < count && i < elements.size(); ++i)
            points.push_back({elements[i].x, elements[i].y});
        return points;
    }

    std::vector<Float3> elements;
    ArrayView view;
};

// t = i / n for i = 0..n: the division is exact wherever the quotient is representable, so
// the samples hit 0.25, 0.5 and the like exactly.
template <typename F> std::vector<PlotPoint> Sampled(int n, float low, float high, F&& f)
{
    std::vector<PlotPoint> points;
    for (int i = 0; i <= n; ++i)
    {
        // Gives n + 1 points with both ends included. For example, n = 200 over 0..1 gives i = 50
        // → 50/200 = 0.25 exactly. n must be positive, because n = 0 divides zero by zero.
        const float x = low + (high - low) * (static_cast<float>(i) / static_cast<float>(n));
        points.push_back({x, f(x)});
    }
    return points;
}

// A value for a label or note, to at most six significant digits.
std::string Text(float value, int digits = 6)
{
    char text[32];
    // %.*g uses digits as its precision, so 9.81f prints as 9.81 and Text(x, 3) turns 6.12345 into
    // 6.12. The float is widened to double for the variadic call.
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    return text;
}

SvgChart DrawEasing(const kinema::host::Module& module)
{
    const auto bounce = Kernel<EaseOutBounceLerp>(module);
    const auto twoBounce = Kernel<EaseOutTwoBounceLerp>(module);
    const auto biasLerp = Kernel<QuadraticBiasLerp>(module);
    const auto staged = Kernel<StagedEase>(module);

    // The y range reaches 1.25 so that the two-bounce curve, which ends at 1.1875, stays inside
    // the plot.
    SvgChart chart("Easing curves from 0 to 1", "t", "value", {0, 1}, {0, 1.25});
    chart.Line(Named<EaseOutBounceLerp>(), Sampled(200, 0, 1, [&](float t) { return bounce(0, 1, t, 1); }),
               "#1f77b4");
    chart.Line(Named<EaseOutTwoBounceLerp>(),
               Sampled(200, 0, 1, [&](float t) { return twoBounce(0, 1, t, 1); }), "#ff7f0e");
    chart.Line(Named<QuadraticBiasLerp>(" bias -0.5"),
               Sampled(100, 0, 1, [&](float t) { return biasLerp(0, 1, t, -0.5f); }), "#2ca02c", true);
    chart.Line(Named<QuadraticBiasLerp>(" bias 0.5"),
               Sampled(100, 0, 1, [&](float t) { return biasLerp(0, 1, t, 0.5f); }), "#d62728", true);
    // StagedEase takes the sample as its first argument and the level second, unlike the lerp
    // kernels above, which take from, to, t and a fourth value.
    chart.Line(Named<StagedEase>(" level 1/90"),
               Sampled(100, 0, 1, [&](float x) { return staged(x, 0.011111111f); }), "#9467bd");
    chart.Line(Named<StagedEase>(" level 0.05"),
               Sampled(100, 0, 1, [&](float x) { return staged(x, 0.05f); }), "#8c564b");
    chart.Note("Bounce kernels with from 0, to 1, scale 1; the two-bounce curve ends at 1.1875.");
    return chart;
}

SvgChart DrawBezier(const kinema::host::Module& module)
{
    const auto sample = Kernel<SampleQuadraticCurveTrimmed>(module);
    const auto controls = Kernel<QuadraticToCubicControls>(module);
    const auto length = Kernel<CubicBezierLength>(module);

    const Float3 start{0, 0, 0}, control{0, 2, 0}, end{4, 0, 0};
    const float startTrim = 1.0f, endTrim = 0.5f;
    // Each element count matches what is asked of the kernel: 65 and 9 samples, and 4 for the
    // cubic's control points.
    PointArray curve(std::vector<Float3>(65)), trimmed(std::vector<Float3>(9)), cubic(std::vector<Float3>(4));
    sample(65, &start, &control, &end, &curve.view, 0, 0, 0);
    sample(9, &start, &control, &end, &trimmed.view, 0, startTrim, endTrim);
    // The cubic's controls are written straight into the elements, not through the view. The
    // 64-chord length only appears in the note.
    controls(&start, &control, &end, &cubic.elements[0], &cubic.elements[1], &cubic.elements[2],
             &cubic.elements[3]);
    const float chordSum =
        length(&cubic.elements[0], &cubic.elements[1], &cubic.elements[2], &cubic.elements[3], 64);

    SvgChart chart("Quadratic Bezier path, sampled and trimmed", "x", "y", {-0.5, 4.5}, {-0.5, 2.5}, true);
    chart.Line("control polygon", {{start.x, start.y}, {control.x, control.y}, {end.x, end.y}}, "#bbb", true,
               true);
    chart.Dots("cubic controls", cubic.InPlane(4), "#9467bd");
    chart.Line("curve, 65 samples", curve.InPlane(65), "#1f77b4");
    chart.Line("trimmed, 9 samples", trimmed.InPlane(9), "#d62728", false, true);
    chart.Note(Named<SampleQuadraticCurveTrimmed>(" from (0, 0) over (0, 2) to (4, 0); trims ") +
               Text(startTrim) + " and " + Text(endTrim) + "; length by 64 chords " + Text(chordSum) + ".");
    return chart;
}

SvgChart DrawPolyline(const kinema::host::Module& module)
{
    const auto append = Kernel<AppendPolyline>(module);

    std::vector<Float3> zigzag;
    // The zigzag runs from x = 0 to 11, alternating between heights 0 and 1.5. Each segment is
    // sqrt(1 + 2.25) ≈ 1.80 long, so four segments total 7.21 and the cap of 8 falls within the
    // fifth.
    for (int i = 0; i < 12; ++i)
        zigzag.push_back({static_cast<float>(i), i % 2 ? 1.5f : 0.0f, 0});
    const float maxLength = 8.0f;
    PointArray source(zigzag), blendSource(std::vector<Float3>(12)), points(std::vector<Float3>(12));
    // The return value is the number of points written into points, and only that many are drawn.
    const std::int32_t written =
        append(0, 12, maxLength, 0, 1, 1.0f, &source.view, &blendSource.view, &points.view);

    SvgChart chart("Polyline under a length cap", "x", "y", {-0.5, 11.5}, {-0.75, 2.25}, true);
    chart.Line("source points", source.InPlane(12), "#bbb", true, true);
    chart.Line(Named<AppendPolyline>(", cap ") + Text(maxLength),
               points.InPlane(static_cast<std::size_t>(written)), "#1f77b4", false, true);
    chart.Note(Named<AppendPolyline>(" with limitLength set wrote ") + std::to_string(written) +
               " points; the last is cut where the length reaches the cap.");
    return chart;
}

SvgChart DrawBallistic(const kinema::host::Module& module)
{
    const auto steer = Kernel<SteerBallisticVelocity>(module);
    const auto position = Kernel<PositionUnderAcceleration>(module);

    const Float3 origin{0, 0, 0}, target{10, 2, 0}, velocity{6, 7, 0};
    const float gravity = 9.81f;
    const Float3 acceleration{0, -gravity, 0};
    SvgChart chart("Ballistic steering toward a target", "horizontal distance", "height", {-0.5, 12.5},
                   {-1, 5}, true);
    const char* colours[] = {"#bbb", "#ff7f0e", "#1f77b4"};
    int colour = 0;
    // Each steering amount gets its own arc. The t = 0 arc is dashed, and colours has exactly one
    // entry per value.
    for (float t : {0.0f, 0.5f, 1.0f})
    {
        Float3 steered{};
        steer(&origin, &target, &velocity, gravity, 60.0f, 0.5f, 2.0f, t, 1e-3f, &steered);
        // The flight sampled over 1.25 times the time it takes to cover the target's
        // horizontal distance, and at that time itself.
        const float arrival = target.x / steered.x;
        std::vector<PlotPoint> arc;
        for (int i = 0; i <= 50; ++i)
        {
            float time = 1.25f * arrival * (static_cast<float>(i) / 50.0f);
            // Sample 40 of 50 would be 1.25 * arrival * 0.8, which equals arrival only up to float
            // rounding. Setting it exactly makes that point fall at the arrival time itself.
            if (i == 40) time = arrival;
            Float3 p{};
            position(&origin, &steered, &acceleration, time, &p);
            arc.push_back({p.x, p.y});
        }
        // The label shows the steered velocity's x and y to three significant digits.
        chart.Line("t = " + Text(t) + ": (" + Text(steered.x, 3) + ", " + Text(steered.y, 3) + ")", arc,
                   colours[colour++], t == 0.0f);
    }
    chart.Dots("origin and target", {{origin.x, origin.y}, {target.x, target.y}}, "#d62728");
    chart.Note(Named<SteerBallisticVelocity>(
        " from velocity (6, 7) under gravity 9.81, max angle 60, speed limit factor 2;"));
    chart.Note("each arc is " + Named<PositionUnderAcceleration>() +
               " with the steered velocity. t = 1 takes the full ballistic launch.");
    return chart;
}

SvgChart DrawFalloff(const kinema::host::Module& module)
{
    const auto falloff = Kernel<Falloff>(module);
    const auto squared = Kernel<SquaredDistanceFalloff>(module);

    // linear(lower) returns a sampler that holds lower by value but falloff by reference, so it
    // must not outlive this function. Sampled uses it at once, and the chart keeps only the
    // resulting points.
    auto linear = [&](float lower)
    {
        return [&, lower](float value)
        {
            float out = 0;
            falloff(1.0f, value, 10.0f, lower, 1.0f, &out);
            return out;
        };
    };
    const Float3 origin{0, 0, 0};
    SvgChart chart("Falloff weights over a range of 10", "value or distance", "weight", {-2, 12}, {0, 1.1});
    chart.Line(Named<Falloff>(", lower 0"), Sampled(140, -2, 12, linear(0.0f)), "#1f77b4");
    chart.Line(Named<Falloff>(", lower 0.25"), Sampled(140, -2, 12, linear(0.25f)), "#ff7f0e", true);
    chart.Line(Named<SquaredDistanceFalloff>(),
               Sampled(140, -2, 12,
                       [&](float distance)
                       {
                           const Float3 point{distance, 0, 0};
                           float out = 0;
                           // A rangeSquared of 100 is the square of the range 10 passed to
                           // Falloff, so both kernels are plotted over the same range.
                           squared(&origin, &point, 100.0f, 1.0f, 0.0f, 1.0f, &out);
                           return out;
                       }),
               "#2ca02c");
    chart.Note("scale 1, upper 1; " + Named<SquaredDistanceFalloff>() +
               " with rangeSquared 100 falls with the squared distance.");
    return chart;
}

} // namespace

const std::vector<Plot>& Plots()
{
    // A function-local static built on first call. This order is the order of the help text and of
    // the gallery page, and RunPlot matches WHAT against these names.
    static const std::vector<Plot> plots = {
        {"easing", "the bounce, quadratic-bias and staged easing curves", &DrawEasing},
        {"bezier", "a sampled quadratic Bezier path with its trims and control points", &DrawBezier},
        {"polyline", "a polyline grown under a length cap", &DrawPolyline},
        {"ballistic", "velocities steered toward a target and their flight arcs", &DrawBallistic},
        {"falloff", "the linear and squared-distance falloff weights", &DrawFalloff},
    };
    return plots;
}

} // namespace cli
