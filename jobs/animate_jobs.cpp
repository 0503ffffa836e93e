#include "jobs/animate_jobs.h"

#include <cstring>

namespace burst
{

namespace
{

// Component-wise arithmetic of the four value types, one rounding per operation.

float Subtract(float a, float b)
{
    return a - b;
}
Float2 Subtract(Float2 a, Float2 b)
{
    return {a.x - b.x, a.y - b.y};
}
Float3 Subtract(Float3 a, Float3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Float4 Subtract(Float4 a, Float4 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

float Add(float a, float b)
{
    return a + b;
}
Float2 Add(Float2 a, Float2 b)
{
    return {a.x + b.x, a.y + b.y};
}
Float3 Add(Float3 a, Float3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Float4 Add(Float4 a, Float4 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

float Scale(float v, float s)
{
    return v * s;
}
Float2 Scale(Float2 v, float s)
{
    return {v.x * s, v.y * s};
}
Float3 Scale(Float3 v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}
Float4 Scale(Float4 v, float s)
{
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}

// Each type keeps its own summation order.
float LengthSquared(float e)
{
    return e * e;
}
float LengthSquared(Float2 e)
{
    return e.x * e.x + e.y * e.y;
}
float LengthSquared(Float3 e)
{
    return (e.x * e.x + e.y * e.y) + e.z * e.z;
}
float LengthSquared(Float4 e)
{
    return (e.x * e.x + e.y * e.y) + (e.z * e.z + e.w * e.w);
}

// Written "below the threshold": a NaN squared length is not, and takes the other branch.
template <typename T> bool WithinSnapDistance(T e)
{
    return LengthSquared(e) < SnapThresholdSquared;
}

// Steps 1 to 4: the curve-shaped interpolation, after the output's tests.
template <typename T> T Interpolate(const AnimateJobRecord<T>* job)
{
    const float p = static_cast<float>(job->progress) / 255.0f; // a division: 51 / 255 is 0.2 exactly rounded
    const float t = EvaluateBakedCurve(&job->curve, p);
    BoundsCheck(&job->output, 0);
    WriteCheck(&job->output);
    const T d = Subtract(job->to, job->from);
    if (WithinSnapDistance(d)) return job->to;
    return Add(job->from, Scale(d, t));
}

// Steps 6 and 7: smoothing toward the previous value, then the store into element 0
// (tested already, before any arithmetic).
template <typename T> void SmoothAndStore(const AnimateJobRecord<T>* job, T v)
{
    const T e = Subtract(v, job->previousValue);
    if (!WithinSnapDistance(e)) v = Add(job->previousValue, Scale(e, job->smoothing));
    std::memcpy(ElementAddress<T>(&job->output, 0), &v, sizeof v);
}

template <typename T> void Animate(const AnimateJobRecord<T>* job)
{
    SmoothAndStore(job, Interpolate(job));
}

Float4 BlendAgainstBase(const AnimateFloat4WeightedJobRecord* record, Float4 v)
{
    const Float4 base = record->job.baseValue;
    switch (record->blendMode)
    {
    case Additive:
        return Add(base, Scale(v, record->weight));
    case Blend:
    {
        const Float4 e = Subtract(v, base);
        if (WithinSnapDistance(e)) return v;
        return Add(base, Scale(e, record->weight));
    }
    default:
        return v;
    }
}

} // namespace

void AnimateFloatJob(const AnimateJobRecord<float>* job, void*, void*, void*, std::int32_t)
{
    Animate(job);
}

void AnimateFloat2Job(const AnimateJobRecord<Float2>* job, void*, void*, void*, std::int32_t)
{
    Animate(job);
}

void AnimateFloat3Job(const AnimateJobRecord<Float3>* job, void*, void*, void*, std::int32_t)
{
    Animate(job);
}

void AnimateFloat4Job(const AnimateJobRecord<Float4>* job, void*, void*, void*, std::int32_t)
{
    Animate(job);
}

void AnimateFloat4WeightedJob(const AnimateFloat4WeightedJobRecord* job, void*, void*, void*, std::int32_t)
{
    SmoothAndStore(&job->job, BlendAgainstBase(job, Interpolate(&job->job)));
}

} // namespace burst
