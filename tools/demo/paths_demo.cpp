/*
 * Demonstrates the curve and path kernels: a cubic Bezier point and its length at three counts,
 * and a quadratic bias at three biases. Three samplers and a polyline appender then write into
 * engine arrays. DemoArray owns a vector of Float3 with an ArrayView built over it by ViewOf. The
 * samplers write into elements through that view, and PrintPoints then reads elements.
 */
#include "core/engine_array.h"
#include "tools/demo/demo.h"
#include "tools/digest/shared_kernels.h"
#include "tools/float_text.h"

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

using kinema::ArrayView;
using kinema::Float3;
using kinema::Truth;
using kinema::TruthResult;

namespace
{

// A whole-range engine array of Float3 whose safety handle matches its version word.
struct DemoArray
{
    // elements is declared before view, so the vector is filled before ViewOf sees it; declaring
    // view first would build it over a vector not yet constructed.
    explicit DemoArray(std::vector<Float3> initial)
        : elements(std::move(initial)), view(kinema::exports::ViewOf(elements))
    {
    }

    std::vector<Float3> elements;
    ArrayView view;
};

// Points as short decimals, one path per line.
void PrintPoints(const char* label, const std::vector<Float3>& points, std::size_t count)
{
    std::printf("  %s:", label);
    // The loop stops at count or the vector's size, whichever is smaller, so a count past the end
    // prints only the points that exist.
    for (std::size_t i = 0; i < count && i < points.size(); ++i)
        std::printf(" (%.4g, %.4g, %.4g)", static_cast<double>(points[i].x), static_cast<double>(points[i].y),
                    static_cast<double>(points[i].z));
    std::printf("\n");
}

} // namespace

KINEMA_DEMO_SECTION(ShowPaths, "Curves and paths")
{
    const Float3 p[4] = {{0, 0, 0}, {0, 2, 0}, {4, 2, 0}, {4, 0, 0}};
    Float3 mid;
    // At t = 0.5 the cubic weights are 1/8, 3/8, 3/8 and 1/8, which for these control points give
    // (2, 1.5, 0).
    recording::Kernel<kinema::exports::CubicBezierPoint>()(&p[0], &p[1], &p[2], &p[3], 0.5f, &mid);
    std::printf("CubicBezierPoint of (0,0,0) (0,2,0) (4,2,0) (4,0,0) at t = 0.5: %s\n",
                text::Float3Text(mid).c_str());
    const auto length = recording::Kernel<kinema::exports::CubicBezierLength>();
    // Counts 1, 4 and 64 show how the printed length changes with the count passed.
    for (const std::int32_t chords : {1, 4, 64})
        std::printf("CubicBezierLength of that curve, count %d: %s\n", chords,
                    text::FloatText(length(&p[0], &p[1], &p[2], &p[3], chords)).c_str());

    const auto bias = recording::Kernel<kinema::exports::QuadraticBiasLerp>();
    for (const float b : {-0.5f, 0.0f, 0.5f})
        std::printf("QuadraticBiasLerp 0 to 1 at t = 0.5, bias %+.1f: %s\n", static_cast<double>(b),
                    text::FloatText(bias(0, 1, 0.5f, b)).c_str());

    const Float3 start{0, 0, 0}, up{0, 1, 0}, end{4, 0, 0}, control{2, 2, 0};
    DemoArray curve(std::vector<Float3>(5));
    recording::Kernel<kinema::exports::SampleDirectedCurve>()(5, 0.5f, &start, &up, &end, &curve.view);
    std::printf("SampleDirectedCurve, 5 points leaving (0,0,0) upward with bend 0.5 toward (4,0,0):\n");
    PrintPoints("points", curve.elements, 5);

    const auto trimmed = recording::Kernel<kinema::exports::SampleQuadraticCurveTrimmed>();
    DemoArray cut(std::vector<Float3>(5));
    // The last two arguments are the trims; the second call reuses the same array with trims of 3
    // and 3 and prints only its accepted flag.
    const TruthResult accepted = trimmed(5, &start, &control, &end, &cut.view, 0, 1, 1);
    std::printf("SampleQuadraticCurveTrimmed through (2,2,0), 1 off each end: accepted %u\n", accepted);
    PrintPoints("points", cut.elements, 5);
    std::printf("  trims 3 and 3 on that path: accepted %u\n",
                trimmed(5, &start, &control, &end, &cut.view, 0, 3, 3));

    const Float3 ten{10, 0, 0};
    DemoArray segment(std::vector<Float3>(3));
    std::printf(
        "SampleTrimmedSegment (0,0,0) to (10,0,0), trims 1 and 2: accepted %u\n",
        recording::Kernel<kinema::exports::SampleTrimmedSegment>()(&start, &ten, 1, 2, &segment.view));
    PrintPoints("points", segment.elements, 3);

    DemoArray source({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    DemoArray none({});
    // The polyline holds a start point at index 0 and four empty slots; only points below the
    // returned next index are printed, so unwritten slots stay hidden.
    DemoArray polyline({{0, 0, 0}, {}, {}, {}, {}});
    const std::int32_t next = recording::Kernel<kinema::exports::AppendPolyline>()(
        1, 3, 2.5f, 0, 1, 1, &source.view, &none.view, &polyline.view);
    std::printf(
        "AppendPolyline of (1,0,0) (2,0,0) (3,0,0) after (0,0,0), capped at length 2.5: next index %d\n",
        next);
    PrintPoints("points", polyline.elements, static_cast<std::size_t>(next));
}
