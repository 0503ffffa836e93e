// Array kernels: cost per point of the export against its plain loop, at each point count.
// The export writes into an engine array the whole of which it may use, with a matching
// safety handle (the common case: every access test passes and the engine is never
// called); the plain loop writes into a plain array.

#include "bench/agreement.h"
#include "bench/comparison.h"
#include "bench/engine_array_fixture.h"
#include "bench/plain_kernels.h"

#include <limits>

namespace bench
{

namespace
{

using kinema::ArrayView;
using kinema::Float3;
using kinema::TruthResult;

constexpr Target IndependentPoints{0.6, 0.0, 16, "<= 0.6 x plain"};
constexpr Target SequentialPoints{1.0, 0.0, 16, "<= 1.0 x plain"};

// A bent path: leaves start upward, ends about 40 units away.
constexpr Float3 Start{0.3f, -0.2f, 0.1f};
constexpr Float3 Direction{0.0f, 1.0f, 0.0f};
constexpr Float3 End{40.7f, 0.9f, 3.3f};
constexpr Float3 Control{20.1f, 15.3f, 1.7f};
constexpr float Bend = 0.5f;

// Elements no kernel writes, so that an element one side skips shows as a difference.
const Float3 UnwrittenPoint{std::numeric_limits<float>::quiet_NaN(), -1.0f, -1.0f};

const std::vector<Float3> NoPoints;

std::vector<Float3> UnwrittenPoints(std::int64_t count)
{
    return std::vector<Float3>(static_cast<std::size_t>(count), UnwrittenPoint);
}

// The plain references, as a case calls them: Paths::Kernel(...) is a direct call.
struct OnePointPerStep
{
    static constexpr auto CubicBezierLength = &plain::CubicBezierLength;
    static constexpr auto SampleDirectedCurve = &plain::SampleDirectedCurve;
    static constexpr auto SampleDirectedCurveTrimmed = &plain::SampleDirectedCurveTrimmed;
    static constexpr auto SampleQuadraticCurveTrimmed = &plain::SampleQuadraticCurveTrimmed;
    static constexpr auto AppendPolyline = &plain::AppendPolyline;
};
struct CompilerVectorised
{
    static constexpr auto CubicBezierLength = &plain::vectorised::CubicBezierLength;
    static constexpr auto SampleDirectedCurve = &plain::vectorised::SampleDirectedCurve;
    static constexpr auto SampleDirectedCurveTrimmed = &plain::vectorised::SampleDirectedCurveTrimmed;
    static constexpr auto SampleQuadraticCurveTrimmed = &plain::vectorised::SampleQuadraticCurveTrimmed;
    static constexpr auto AppendPolyline = &plain::vectorised::AppendPolyline;
};

// A case at a point count: Export() runs the kernel's export into an engine array,
// Plain<Paths>() the plain reference into a plain one, each returning the kernel's result.
template <typename Case, typename Run, typename... Args>
BenchmarkBody TimedPoints(const kinema::host::ModuleFile* module, Run run, Args... args)
{
    return [module, run, args...](benchmark::State& state)
    {
        Case k(state.range(0), *module, args...);
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(run(k));
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    };
}

template <typename Case, typename Paths, typename... Args>
std::string Disagreement(std::int64_t points, const kinema::host::ModuleFile& module, Args... args)
{
    Case k(points, module, args...);
    const auto exported = k.Export();
    const auto plain = k.template Plain<Paths>();
    std::string difference = DifferenceIn("the result", exported, plain);
    if (difference.empty()) difference = DifferenceInPoints(k.ExportedPoints(), k.PlainPoints());
    return difference;
}

template <typename Case, typename... Args>
Comparison PerPoint(const kinema::host::ModuleFile& module, kinema::exports::Export kernel,
                    std::string variant, Target target, Args... args)
{
    Comparison c;
    c.kernel = kernel;
    c.variant = std::move(variant);
    c.measure = Measure::PerPoint;
    c.target = target;
    c.exported = TimedPoints<Case>(
        &module, [](Case& k) { return k.Export(); }, args...);
    c.plain = TimedPoints<Case>(
        &module, [](Case& k) { return k.template Plain<OnePointPerStep>(); }, args...);
    c.references.push_back(
        {"plain_vectorised", "compiler-vectorised plain loop",
         TimedPoints<Case>(
             &module, [](Case& k) { return k.template Plain<CompilerVectorised>(); }, args...),
         Reference::AnotherBaseline});
    c.agreement = [&module, args...](std::int64_t points)
    {
        std::string difference = Disagreement<Case, OnePointPerStep>(points, module, args...);
        if (difference.empty()) difference = Disagreement<Case, CompilerVectorised>(points, module, args...);
        return difference;
    };
    return c;
}

// SampleDirectedCurve and SampleDirectedCurveWholeArray: the same points, the second on the
// view's whole range.
template <kinema::exports::Export Tag> class DirectedCurve
{
  public:
    DirectedCurve(std::int64_t points, const kinema::host::ModuleFile& module)
        : count_(static_cast<std::int32_t>(points)), kernel_(kinema::exports::Kernel<Tag>(module)),
          exported_(UnwrittenPoints(points)), plain_(UnwrittenPoints(points))
    {
    }

    int Export()
    {
        kernel_(count_, Bend, &Start, &Direction, &End, &exported_.view);
        return 0;
    }
    template <typename Paths> int Plain()
    {
        Paths::SampleDirectedCurve(count_, Bend, &Start, &Direction, &End, plain_.data());
        return 0;
    }
    const std::vector<Float3>& ExportedPoints() const { return exported_.elements; }
    const std::vector<Float3>& PlainPoints() const { return plain_; }

  private:
    std::int32_t count_;
    kinema::exports::Body<Tag> kernel_;
    WholeArray<Float3> exported_;
    std::vector<Float3> plain_;
};

// With a trim at each end the length estimate adds count / 2 curve points to the count
// written; without, the path is only tested against its straight distance.
class DirectedCurveTrimmed
{
  public:
    DirectedCurveTrimmed(std::int64_t points, const kinema::host::ModuleFile& module, float trim)
        : count_(static_cast<std::int32_t>(points)), trim_(trim),
          kernel_(kinema::exports::Kernel<kinema::exports::SampleDirectedCurveTrimmed>(module)),
          exported_(UnwrittenPoints(points)), plain_(UnwrittenPoints(points))
    {
    }

    TruthResult Export()
    {
        return kernel_(count_, Bend, &Start, &Direction, &End, &exported_.view, 0.0f, trim_, trim_);
    }
    template <typename Paths> TruthResult Plain()
    {
        return Paths::SampleDirectedCurveTrimmed(count_, Bend, &Start, &Direction, &End, plain_.data(), 0.0f,
                                                 trim_, trim_)
                   ? 1u
                   : 0u;
    }
    const std::vector<Float3>& ExportedPoints() const { return exported_.elements; }
    const std::vector<Float3>& PlainPoints() const { return plain_; }

  private:
    std::int32_t count_;
    float trim_;
    kinema::exports::Body<kinema::exports::SampleDirectedCurveTrimmed> kernel_;
    WholeArray<Float3> exported_;
    std::vector<Float3> plain_;
};

class QuadraticCurveTrimmed
{
  public:
    QuadraticCurveTrimmed(std::int64_t points, const kinema::host::ModuleFile& module, float trim)
        : count_(static_cast<std::int32_t>(points)), trim_(trim),
          kernel_(kinema::exports::Kernel<kinema::exports::SampleQuadraticCurveTrimmed>(module)),
          exported_(UnwrittenPoints(points)), plain_(UnwrittenPoints(points))
    {
    }

    TruthResult Export()
    {
        return kernel_(count_, &Start, &Control, &End, &exported_.view, 0.0f, trim_, trim_);
    }
    template <typename Paths> TruthResult Plain()
    {
        return Paths::SampleQuadraticCurveTrimmed(count_, &Start, &Control, &End, plain_.data(), 0.0f, trim_,
                                                  trim_)
                   ? 1u
                   : 0u;
    }
    const std::vector<Float3>& ExportedPoints() const { return exported_.elements; }
    const std::vector<Float3>& PlainPoints() const { return plain_; }

  private:
    std::int32_t count_;
    float trim_;
    kinema::exports::Body<kinema::exports::SampleQuadraticCurveTrimmed> kernel_;
    WholeArray<Float3> exported_;
    std::vector<Float3> plain_;
};

// Items are chords.
class BezierLength
{
  public:
    BezierLength(std::int64_t points, const kinema::host::ModuleFile& module)
        : count_(static_cast<std::int32_t>(points)),
          kernel_(kinema::exports::Kernel<kinema::exports::CubicBezierLength>(module))
    {
    }

    float Export() { return kernel_(&p_[0], &p_[1], &p_[2], &p_[3], count_); }
    template <typename Paths> float Plain()
    {
        return Paths::CubicBezierLength(&p_[0], &p_[1], &p_[2], &p_[3], count_);
    }
    const std::vector<Float3>& ExportedPoints() const { return NoPoints; }
    const std::vector<Float3>& PlainPoints() const { return NoPoints; }

  private:
    std::int32_t count_;
    kinema::exports::Body<kinema::exports::CubicBezierLength> kernel_;
    Float3 p_[4] = {{0.3f, -0.2f, 0.1f}, {10.1f, 20.3f, 0.7f}, {30.2f, -20.1f, 5.3f}, {40.7f, 0.9f, 3.3f}};
};

// splitmix64, for reproducible polyline inputs.
class Walk
{
  public:
    explicit Walk(std::uint64_t seed) : state_(seed) {}

    // A value in [-1, 1).
    float Step()
    {
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<float>(z >> 40) * 0x1p-23f - 1.0f;
    }

  private:
    std::uint64_t state_;
};

// A random walk as the source and the same walk jittered as the blend source, appended from
// index 0 into an array of exactly its length. With the limit and blending on, the cap is
// never reached (every point is written) and roughly half the blended points are pulled
// back onto the raw step's length.
class Polyline
{
  public:
    Polyline(std::int64_t points, const kinema::host::ModuleFile& module, bool limitAndBlend)
        : count_(static_cast<std::int32_t>(points)), limitAndBlend_(limitAndBlend),
          kernel_(kinema::exports::Kernel<kinema::exports::AppendPolyline>(module)),
          source_(WalkOf(points, 0.0f)), blendSource_(WalkOf(points, 0.25f)),
          exported_(UnwrittenPoints(points)), plain_(UnwrittenPoints(points))
    {
    }

    std::int32_t Export()
    {
        const kinema::Truth flag = limitAndBlend_ ? 1 : 0;
        return kernel_(0, count_, MaxLength, flag, flag, Weight, &source_.view, &blendSource_.view,
                       &exported_.view);
    }
    template <typename Paths> std::int32_t Plain()
    {
        return Paths::AppendPolyline(0, count_, MaxLength, limitAndBlend_, limitAndBlend_, Weight,
                                     source_.elements.data(), blendSource_.elements.data(), plain_.data(),
                                     count_);
    }
    const std::vector<Float3>& ExportedPoints() const { return exported_.elements; }
    const std::vector<Float3>& PlainPoints() const { return plain_; }

  private:
    static constexpr float MaxLength = std::numeric_limits<float>::max();
    static constexpr float Weight = 0.75f;

    // Steps of up to one unit per axis; jitter moves each point by up to that much per axis.
    static std::vector<Float3> WalkOf(std::int64_t count, float jitter)
    {
        Walk walk(0x5EED), shake(0x5A1AD);
        std::vector<Float3> points(static_cast<std::size_t>(count));
        Float3 p{0.0f, 0.0f, 0.0f};
        for (Float3& point : points)
        {
            p = {p.x + walk.Step(), p.y + walk.Step(), p.z + walk.Step()};
            point = {p.x + jitter * shake.Step(), p.y + jitter * shake.Step(), p.z + jitter * shake.Step()};
        }
        return points;
    }

    std::int32_t count_;
    bool limitAndBlend_;
    kinema::exports::Body<kinema::exports::AppendPolyline> kernel_;
    WholeArray<Float3> source_, blendSource_, exported_;
    std::vector<Float3> plain_;
};

} // namespace

std::vector<Comparison> PerPointComparisons(const kinema::host::ModuleFile& module)
{
    const auto& m = module;
    namespace exports = kinema::exports;
    return {
        PerPoint<DirectedCurve<exports::SampleDirectedCurve>>(m, exports::SampleDirectedCurve, "",
                                                              IndependentPoints),
        PerPoint<DirectedCurve<exports::SampleDirectedCurveWholeArray>>(
            m, exports::SampleDirectedCurveWholeArray, "", IndependentPoints),
        PerPoint<DirectedCurveTrimmed>(m, exports::SampleDirectedCurveTrimmed, "no_trims", IndependentPoints,
                                       0.0f),
        PerPoint<DirectedCurveTrimmed>(m, exports::SampleDirectedCurveTrimmed, "trims", IndependentPoints,
                                       1.0f),
        PerPoint<QuadraticCurveTrimmed>(m, exports::SampleQuadraticCurveTrimmed, "no_trims",
                                        IndependentPoints, 0.0f),
        PerPoint<QuadraticCurveTrimmed>(m, exports::SampleQuadraticCurveTrimmed, "trims", IndependentPoints,
                                        1.0f),
        PerPoint<BezierLength>(m, exports::CubicBezierLength, "", IndependentPoints),
        PerPoint<Polyline>(m, exports::AppendPolyline, "limit_blend", SequentialPoints, true),
        PerPoint<Polyline>(m, exports::AppendPolyline, "copy", SequentialPoints, false),
    };
}

} // namespace bench
