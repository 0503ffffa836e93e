/*
 * Digest generators for the animate jobs. For each job, a record is filled from the corpus. The
 * record holds a curve of samples, a base value, a from value, a to value, the previous value and
 * the smoothing, plus a one-element output array. The kernel then runs under the abort guard with
 * a freshly reset engine log. Finally the output element, the engine's read-check count and its
 * write-check count are added to the digest. Plain jobs pass the record itself as the job. The
 * weighted job first draws its blend fields and then fills the job embedded inside its record.
 */
#include "jobs/animate_jobs.h"
#include "support/digest/digest.h"
#include "support/recording_engine.h"

#include <vector>

namespace
{

using kinema::AnimateFloat4WeightedJobRecord;
using kinema::AnimateJobRecord;
using kinema::ArrayView;
using kinema::Float2;
using kinema::Float3;
using kinema::Float4;

// A version word is picked from this table for each array. Three of its seven entries are 8, the
// value the safety handle is built with; the others differ from it.
constexpr std::uint32_t VersionWords[] = {8, 8, 8, 9, 10, 12, 16};

// An engine array owned by the generator: mostly whole, sometimes empty, narrowed or with a
// version word that makes the access tests call the engine.
template <typename T> struct Array
{
    // view points into this object's own elements and word, so the Array must stay in place while
    // the view is in use. For length 0, the bounds become 0 and -1, which makes the range empty.
    Array(digest::Corpus& corpus, std::int32_t length) : elements(static_cast<std::size_t>(length)), word(8)
    {
        view.buffer = elements.data();
        view.length = length;
        view.minIndex = 0;
        view.maxIndex = length - 1;
        if (corpus.Int(0, 7) == 0) // narrowed, as the engine narrows: within the array
        {
            view.minIndex = corpus.Int(0, length);
            // maxIndex is drawn from minIndex - 1 up to length - 1. For length 3 with minIndex 3,
            // this gives maxIndex 2, an empty range that still lies within the array.
            view.maxIndex = corpus.Int(view.minIndex - 1, length - 1);
        }
        // The index is drawn from 0 to 6, one for each table entry.
        word = VersionWords[corpus.Int(0, static_cast<std::int32_t>(std::size(VersionWords)) - 1)];
        view.safety = {&word, 8, 77};
    }
    std::vector<T> elements;
    std::uint32_t word;
    ArrayView view{};
};

float Value(digest::Corpus& corpus, float*)
{
    return corpus.Float();
}
Float2 Value(digest::Corpus& corpus, Float2*)
{
    return {corpus.Float(), corpus.Float()};
}
Float3 Value(digest::Corpus& corpus, Float3*)
{
    return corpus.Float3();
}
Float4 Value(digest::Corpus& corpus, Float4*)
{
    return {corpus.Float(), corpus.Float(), corpus.Float(), corpus.Float()};
}

// Tag dispatch: the null pointer only selects the overload for T. Braced lists in the overloads
// draw components left to right, x first.
template <typename T> T Value(digest::Corpus& corpus)
{
    return Value(corpus, static_cast<T*>(nullptr));
}

// Fills a job record with arrays from the corpus, runs the job, and digests the output
// element, the engine checks it asked for and any abort report.
template <typename T, typename Kernel, typename Record>
void RunJob(Kernel kernel, digest::Corpus& corpus, digest::Digest& digest, Record& record,
            AnimateJobRecord<T>& job)
{
    // The curve is empty for 1 of 16 draw values and otherwise has 1 to 5 samples. A quarter of
    // the samples are corpus floats, and the rest are eighths in [-1, 1]; for example, 3 gives
    // 0.375.
    const std::int32_t curveLength = corpus.Int(0, 15) == 0 ? 0 : corpus.Int(1, 5);
    Array<float> samples(corpus, curveLength);
    for (float& sample : samples.elements)
        sample = corpus.Int(0, 3) == 0 ? corpus.Float() : static_cast<float>(corpus.Int(-8, 8)) * 0.125f;
    Array<T> output(corpus, corpus.Int(0, 15) == 0 ? 0 : 1);
    job.baseValue = Value<T>(corpus);
    job.from = Value<T>(corpus);
    // A quarter of the time to equals from, which gives a zero-span animation.
    job.to = corpus.Int(0, 3) == 0 ? job.from : Value<T>(corpus);
    job.progress = static_cast<std::uint8_t>(corpus.Int(0, 255));
    job.curve.samples = samples.view;
    job.curve.preWrapMode = corpus.Int(0, 5);
    job.curve.postWrapMode = corpus.Int(0, 5);
    job.previousValue = Value<T>(corpus);
    // A nonzero coin selects a corpus float; otherwise smoothing is one of 0, 0.25, 0.5, 0.75 or
    // 1.
    job.smoothing = corpus.Int(0, 1) ? corpus.Float() : static_cast<float>(corpus.Int(0, 4)) * 0.25f;
    job.output = output.view;

    // The log is reset just before the call, so the two check counts added below come from this
    // call alone.
    recording::ResetLog();
    digest::Guarded(digest, [&] { kernel(&record, nullptr, nullptr, nullptr, 0); });
    // With an empty output array, nothing is added here, and only the check counts follow.
    for (const T& element : output.elements)
        digest.Add(element);
    digest.Add(recording::Log().readChecks);
    digest.Add(recording::Log().writeChecks);
}

template <typename T, typename Kernel>
void Animate(Kernel kernel, digest::Corpus& corpus, digest::Digest& digest)
{
    AnimateJobRecord<T> record{};
    // The same record is passed as both the record and the job, because a plain job record is its
    // own job.
    RunJob<T>(kernel, corpus, digest, record, record);
}

} // namespace

KINEMA_DIGEST_GENERATOR(AnimateFloatJob)
{
    Animate<float>(kernel, corpus, digest);
}
KINEMA_DIGEST_GENERATOR(AnimateFloat2Job)
{
    Animate<Float2>(kernel, corpus, digest);
}
KINEMA_DIGEST_GENERATOR(AnimateFloat3Job)
{
    Animate<Float3>(kernel, corpus, digest);
}
KINEMA_DIGEST_GENERATOR(AnimateFloat4Job)
{
    Animate<Float4>(kernel, corpus, digest);
}

KINEMA_DIGEST_GENERATOR(AnimateFloat4WeightedJob)
{
    AnimateFloat4WeightedJobRecord record{};
    // blendMode and weight are drawn before RunJob, so this export consumes the corpus in a
    // different order from the unweighted Float4 job.
    record.blendMode = static_cast<std::uint8_t>(corpus.Int(0, 3));
    record.weight = corpus.Int(0, 1) ? corpus.Float() : static_cast<float>(corpus.Int(0, 4)) * 0.25f;
    RunJob<Float4>(kernel, corpus, digest, record, record.job);
}
