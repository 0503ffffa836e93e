/*
 * Digest generators for Bezier and path-sampling kernels. Point kernels draw control points, and
 * some let the result land on one of the controls. Sampling kernels write into CorpusArray views.
 * Those calls run through GuardedCall, which resets the engine log, runs the kernel under the
 * abort guard and then adds the read-check and write-check counts. After that come the kernel's
 * result, if it has one, and every element of the written array. Span supplies trims and lengths.
 */
#include "core/engine_array.h"
#include "support/digest/digest.h"
#include "support/recording_engine.h"

#include <cstdint>
#include <vector>

using kinema::ArrayView;
using kinema::Float3;
using kinema::Truth;
using kinema::TruthResult;

namespace
{

// An engine array of Float3 drawn from the corpus: its elements, its length (mostly at least
// `wanted`, so that most calls run to the end, up to maxLength), sometimes a narrowed range,
// and a version word that may differ from the handle's in the read bit, the write bit or the
// ignored bit.
class CorpusArray
{
  public:
    CorpusArray(digest::Corpus& corpus, std::int32_t wanted, std::int32_t maxLength)
    {
        // roomy holds three times in four, and only when wanted fits. For example, wanted 5 with
        // maxLength 14 gives a length of 5 to 14 when roomy and 0 to 14 otherwise. A wanted value
        // of 0 or below always gives 0 to 14.
        const bool roomy = corpus.Int(0, 3) != 0 && wanted <= maxLength;
        const std::int32_t length = corpus.Int(roomy && wanted > 0 ? wanted : 0, maxLength);
        for (std::int32_t i = 0; i < length; ++i)
            elements_.push_back(corpus.Float3());
        view_.buffer = elements_.data();
        view_.length = length;
        view_.minIndex = 0;
        view_.maxIndex = length - 1;
        if (corpus.Int(0, 3) == 0)
        {
            // Narrowed, possibly to nothing; never outside [0, length - 1].
            view_.minIndex = corpus.Int(0, length);
            // For length 0, minIndex is 0 and maxIndex is -1.
            view_.maxIndex = corpus.Int(view_.minIndex - 1, length - 1);
        }
        // The result lies in 8 to 15. Only the low three bits vary around the 8 that the handle is
        // built with, and 8 itself is drawn once in eight.
        versionWord_ = 8u | static_cast<std::uint32_t>(corpus.Int(0, 7));
        view_.safety = {&versionWord_, 8u, 0x5AFE1Du};
        view_.hostTag = 0x7A6u;
    }

    // Copying is deleted because view_ points at this object's own elements and version word.
    CorpusArray(const CorpusArray&) = delete;
    CorpusArray& operator=(const CorpusArray&) = delete;

    const ArrayView* View() const { return &view_; }

    // Elements are added in index order, including those outside a narrowed range, so writes that
    // should have been blocked also show up.
    void AddTo(digest::Digest& digest) const
    {
        for (const Float3& element : elements_)
            digest.Add(element);
    }

  private:
    std::vector<Float3> elements_;
    std::uint32_t versionWord_ = 8;
    ArrayView view_{};
};

// Trims and lengths: corpus floats half the time, otherwise small multiples of 1/4, so that
// paths are accepted often enough to reach the writes.
float Span(digest::Corpus& corpus)
{
    if (corpus.Int(0, 1) == 0) return corpus.Float();
    // The result is a quarter-step from -0.25 to 3; for example, 5 gives 1.25.
    return static_cast<float>(corpus.Int(-1, 12)) * 0.25f;
}

// Runs a call that may leave through the abort path, with a fresh engine log, then digests
// the access tests the engine saw.
template <typename Run> void GuardedCall(digest::Digest& digest, Run&& run)
{
    // The log is reset first, so the counts added after the call belong to this call alone.
    recording::ResetLog();
    digest::Guarded(digest, run);
    digest.Add(recording::Log().readChecks);
    digest.Add(recording::Log().writeChecks);
}

} // namespace

KINEMA_DIGEST_GENERATOR(CubicBezierPoint)
{
    Float3 p[4];
    for (Float3& control : p)
        control = corpus.Float3();
    const float t = corpus.Float();
    // Sometimes the result overwrites one of the controls.
    const std::int32_t shared = corpus.Int(0, 4);
    Float3 separate{};
    kernel(&p[0], &p[1], &p[2], &p[3], t, shared < 4 ? &p[shared] : &separate);
    // All controls are digested, followed by separate, so an aliased write shows in a control
    // while separate stays zero.
    for (const Float3& control : p)
        digest.Add(control);
    digest.Add(separate);
}

KINEMA_DIGEST_GENERATOR(QuadraticBezierPoint)
{
    Float3 p[3];
    for (Float3& control : p)
        control = corpus.Float3();
    const float t = corpus.Float();
    const std::int32_t shared = corpus.Int(0, 3);
    Float3 separate{};
    kernel(&p[0], &p[1], &p[2], t, shared < 3 ? &p[shared] : &separate);
    for (const Float3& control : p)
        digest.Add(control);
    digest.Add(separate);
}

KINEMA_DIGEST_GENERATOR(QuadraticToCubicControls)
{
    // Slots 0..2 are start, control and end; 3..6 are separate outputs. Sometimes an output
    // is one of the inputs, so the later outputs see the earlier writes.
    Float3 slots[7] = {corpus.Float3(), corpus.Float3(), corpus.Float3()};
    // By default the four outputs go to slots 3 to 6, which start at zero. Half the time one
    // output is redirected to an input. For example, output 2 redirected to 0 makes the third
    // output overwrite start.
    std::int32_t out[4] = {3, 4, 5, 6};
    if (corpus.Int(0, 1) == 0)
    {
        const std::int32_t output = corpus.Int(0, 3);
        out[output] = corpus.Int(0, 2);
    }
    kernel(&slots[0], &slots[1], &slots[2], &slots[out[0]], &slots[out[1]], &slots[out[2]], &slots[out[3]]);
    for (const Float3& slot : slots)
        digest.Add(slot);
}

KINEMA_DIGEST_GENERATOR(QuadraticBiasLerp)
{
    const float from = corpus.Float();
    const float to = corpus.Float();
    const float t = corpus.Float();
    const float bias = corpus.Float();
    digest.Add(kernel(from, to, t, bias));
}

KINEMA_DIGEST_GENERATOR(CubicBezierLength)
{
    Float3 p[4];
    for (Float3& control : p)
        control = corpus.Float3();
    // The count range includes zero and negative counts as well as large ones.
    const std::int32_t count = corpus.Int(-3, 40);
    digest.Add(kernel(&p[0], &p[1], &p[2], &p[3], count));
}

KINEMA_DIGEST_GENERATOR(SampleDirectedCurveTrimmed)
{
    // count also serves as the wanted length of the point array, so most arrays have room for
    // every sample.
    const std::int32_t count = corpus.Int(-2, 12);
    const float bend = corpus.Float();
    const Float3 start = corpus.Float3(), direction = corpus.Float3(), end = corpus.Float3();
    const CorpusArray points(corpus, count, 14);
    const float minLength = Span(corpus), startTrim = Span(corpus), endTrim = Span(corpus);
    // The value stays 2 if the call leaves through the abort path before returning.
    TruthResult accepted = 2;
    GuardedCall(digest,
                [&] {
                    accepted = kernel(count, bend, &start, &direction, &end, points.View(), minLength,
                                      startTrim, endTrim);
                });
    digest.Add(accepted);
    points.AddTo(digest);
}

KINEMA_DIGEST_GENERATOR(SampleQuadraticCurveTrimmed)
{
    const std::int32_t count = corpus.Int(-2, 12);
    const Float3 start = corpus.Float3(), control = corpus.Float3(), end = corpus.Float3();
    const CorpusArray points(corpus, count, 14);
    const float minLength = Span(corpus), startTrim = Span(corpus), endTrim = Span(corpus);
    TruthResult accepted = 2;
    GuardedCall(
        digest, [&]
        { accepted = kernel(count, &start, &control, &end, points.View(), minLength, startTrim, endTrim); });
    digest.Add(accepted);
    points.AddTo(digest);
}

// This routine is shared by the plain export and the whole-array export. The kernel's return value
// is not digested, only the array and the check counts.
static void DigestDirectedCurve(kinema::exports::Body<kinema::exports::SampleDirectedCurve> kernel,
                                digest::Corpus& corpus, digest::Digest& digest)
{
    const std::int32_t count = corpus.Int(-2, 12);
    const float bend = corpus.Float();
    const Float3 start = corpus.Float3(), direction = corpus.Float3(), end = corpus.Float3();
    const CorpusArray points(corpus, count, 14);
    GuardedCall(digest, [&] { kernel(count, bend, &start, &direction, &end, points.View()); });
    points.AddTo(digest);
}

KINEMA_DIGEST_GENERATOR(SampleDirectedCurve)
{
    DigestDirectedCurve(kernel, corpus, digest);
}

KINEMA_DIGEST_GENERATOR(SampleDirectedCurveWholeArray)
{
    DigestDirectedCurve(kernel, corpus, digest);
}

KINEMA_DIGEST_GENERATOR(SampleTrimmedSegment)
{
    const Float3 start = corpus.Float3(), end = corpus.Float3();
    const float startTrim = Span(corpus), endTrim = Span(corpus);
    // Three points are wanted with at most four, so a roomy array holds three or four.
    const CorpusArray points(corpus, 3, 4);
    TruthResult accepted = 2;
    GuardedCall(digest, [&] { accepted = kernel(&start, &end, startTrim, endTrim, points.View()); });
    digest.Add(accepted);
    points.AddTo(digest);
}

KINEMA_DIGEST_GENERATOR(AppendPolyline)
{
    const std::int32_t first = corpus.Int(-1, 6);
    const std::int32_t count = corpus.Int(-1, 6);
    const float maxLength = Span(corpus);
    const Truth blend = corpus.TruthByte(), limitLength = corpus.TruthByte();
    const float weight = corpus.Float();
    // The declarators are initialized in order, so source, blendSource and points draw from the
    // corpus in that sequence. first + count ranges from -2 to 12, and above 10 the points array
    // is not roomy.
    const CorpusArray source(corpus, count, 8), blendSource(corpus, count, 8),
        points(corpus, first + count, 10);
    // The value stays -1 if the call aborts before returning.
    std::int32_t next = -1;
    GuardedCall(digest,
                [&]
                {
                    next = kernel(first, count, maxLength, blend, limitLength, weight, source.View(),
                                  blendSource.View(), points.View());
                });
    digest.Add(next);
    points.AddTo(digest);
}

KINEMA_DIGEST_GENERATOR(LimitStepLength)
{
    const float maxLength = Span(corpus);
    const Truth blended = corpus.TruthByte();
    const Float3 raw = corpus.Float3(), previous = corpus.Float3();
    Float3 point = corpus.Float3();
    // point and travelled are in-out values, so their contents after the call are digested after
    // the return value.
    float travelled = Span(corpus);
    digest.Add(kernel(maxLength, blended, &raw, &previous, &point, &travelled));
    digest.Add(point);
    digest.Add(travelled);
}
