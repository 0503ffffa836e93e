#include "jobs/animate_jobs.h"

#include "core/arithmetic.h"

namespace kinema
{

namespace
{

// Each type keeps its own summation order.
float LengthSquared(float e)
{
    return e * e;
}
float LengthSquared(Float2 e)
{
    return Add(e.x * e.x, e.y * e.y);
}
float LengthSquared(Float3 e)
{
    return Add(Add(e.x * e.x, e.y * e.y), e.z * e.z);
}
float LengthSquared(Float4 e)
{
    return Add(Add(e.x * e.x, e.y * e.y), Add(e.z * e.z, e.w * e.w));
}

// Written "below the threshold": a NaN squared length is not, and takes the other branch.
template <typename T> bool WithinSnapDistance(T e)
{
    return LengthSquared(e) < SnapThresholdSquared;
}

// Steps 1 to 4: the curve-shaped interpolation, after the output's tests. This,
// SmoothAndStore and BlendAgainstBase are always inlined: gcc kept their Float4 forms out of
// line, calls passing the value through memory on the untested path.
template <template <typename> class Access, typename T>
[[gnu::always_inline]] inline T Interpolate(const AnimateJobRecord<T>* job)
{
    const float p = static_cast<float>(job->progress) / 255.0f; // a division: 51 / 255 is 0.2 exactly rounded
    // p lies in [0, 1], where no wrap map applies.
    const float t = InterpolateBakedCurve<Access<float>>(&job->curve, p);
    Access<T>::TestWrite(&job->output, 0);
    const T d = Sub(job->to, job->from);
    if (WithinSnapDistance(d)) return job->to;
    return Add(job->from, Mul(d, t));
}

// Steps 6 and 7: smoothing toward the previous value, then the store into element 0
// (tested already, before any arithmetic).
template <typename T> [[gnu::always_inline]] inline void SmoothAndStore(const AnimateJobRecord<T>* job, T v)
{
    const T e = Sub(v, job->previousValue);
    if (!WithinSnapDistance(e)) v = Add(job->previousValue, Mul(job->smoothing, e));
    StoreElement(&job->output, 0, v);
}

[[gnu::always_inline]] inline Float4 BlendAgainstBase(const AnimateFloat4WeightedJobRecord* record, Float4 v)
{
    const Float4 base = record->job.baseValue;
    switch (record->blendMode)
    {
    case Additive:
        return Add(base, Mul(v, record->weight));
    case Blend:
    {
        const Float4 e = Sub(v, base);
        if (WithinSnapDistance(e)) return v;
        return Add(base, Mul(e, record->weight));
    }
    default:
        return v;
    }
}

template <template <typename> class Access, typename T> void Animate(const AnimateJobRecord<T>* job)
{
    SmoothAndStore(job, Interpolate<Access>(job));
}

template <template <typename> class Access> void Animate(const AnimateFloat4WeightedJobRecord* record)
{
    SmoothAndStore(&record->job, BlendAgainstBase(record, Interpolate<Access>(&record->job)));
}

template <typename T> const AnimateJobRecord<T>* JobOf(const AnimateJobRecord<T>* job)
{
    return job;
}
const AnimateJobRecord<Float4>* JobOf(const AnimateFloat4WeightedJobRecord* record)
{
    return &record->job;
}

// Up to 2^24 + 1 samples, n - 1 converts to float exactly, so that the index of a position in
// [0, 1] lies in 0..n-1. Beyond, the rounded n - 1 can exceed it: position 1 with 2^24 + 4
// samples reads index 2^24 + 4, which the tests report.
constexpr std::int32_t ExactlyIndexedSamples = (1 << 24) + 1;

// Whether every access the job can make passes its tests without the engine, so that none needs
// making: reads of the curve's samples within 0..n-1, and the write of output element 0.
// The index conditions are combined with & and tested by one branch, cheaper than a branch
// each on a call this short; the version words are read only once they all hold. Without
// short-circuiting, n - 1 is formed for any length, INT32_MIN included: in 64 bits.
template <typename T> bool JobNeedsNoTests(const AnimateJobRecord<T>* job)
{
    if (!FastPaths) return false;
    const ArrayView* samples = &job->curve.samples;
    const ArrayView* output = &job->output;
    const std::int32_t n = samples->length;
    const bool indicesInRange = (n >= 1) & (n <= ExactlyIndexedSamples) & (samples->minIndex <= 0) &
                                (samples->maxIndex >= std::int64_t{n} - 1) & (output->minIndex <= 0) &
                                (output->maxIndex >= 0);
    return indicesInRange && ReadAllowed(samples->safety, VersionWord(samples->safety)) &&
           WriteAllowed(output->safety, VersionWord(output->safety));
}

// Every access tested: the simple path, and the only one of the reference build. Out of line,
// so that the untested path calls nothing and keeps its values in registers.
template <typename Record> [[gnu::noinline]] void AnimateTested(const Record* record)
{
    Animate<TestedAccess>(record);
}

template <typename Record> void Run(const Record* record)
{
    if (JobNeedsNoTests(JobOf(record)))
        Animate<UntestedAccess>(record);
    else
        AnimateTested(record);
}

} // namespace

void AnimateFloatJob(const AnimateJobRecord<float>* job, void*, void*, void*, std::int32_t)
{
    Run(job);
}

void AnimateFloat2Job(const AnimateJobRecord<Float2>* job, void*, void*, void*, std::int32_t)
{
    Run(job);
}

void AnimateFloat3Job(const AnimateJobRecord<Float3>* job, void*, void*, void*, std::int32_t)
{
    Run(job);
}

void AnimateFloat4Job(const AnimateJobRecord<Float4>* job, void*, void*, void*, std::int32_t)
{
    Run(job);
}

void AnimateFloat4WeightedJob(const AnimateFloat4WeightedJobRecord* job, void*, void*, void*, std::int32_t)
{
    Run(job);
}

} // namespace kinema
