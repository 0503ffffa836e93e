// Plain references: the arithmetic of the benchmarked kernels written again as ordinary C++,
// with plain operators and plain loops over raw element pointers. No entry wrapper, no bounds
// or version tests, nothing shared with the module's code. The benchmarks run each beside
// the kernel's export; what the export costs beyond its plain reference is the module's
// overhead.
//
// They are compiled apart from the benchmark loops (their own translation units, the module's
// floating-point flags) so that a call is a call, as it would be into any C library.
// Arrays are passed as element pointers and counts: the plain code trusts its caller.
#pragma once

#include "core/values.h"
#include "kernels/transform/transform.h"
#include "kinema/kernels.h"

#include <cstdint>

namespace plain
{

using kinema::Float3;
using kinema::Pose;
using kinema::Quat;

// ---- Per call --------------------------------------------------------------------------------

float DistanceSquared3(const Float3* a, const Float3* b);
void AngleBetweenDegrees3(const Float3* a, const Float3* b, float* angle);
void LookRotationOrthoUp(const Float3* forward, const Float3* up, Quat* out);

// The job's positions are progress / 255, always inside [0, 1], so its curve needs neither
// wrap mode; samples are the curve's floats and output its element 0. The record is the
// public header's, as a program outside the engine would fill it.
void AnimateFloat3Job(const KinemaAnimateFloat3JobRecord* job, const float* samples, Float3* output);

void BlendTransformToward(Pose* current, Float3* currentScale, const Pose* target, const Float3* targetScale,
                          float deltaTime, bool blendPosition, float positionRate, float positionWeight,
                          bool blendRotation, float rotationRate, float rotationWeight, bool blendScale,
                          float scaleRate, float scaleWeight);

void StagedApproachPose(const Float3* fromPosition, const Quat* fromRotation, const Float3* toPosition,
                        const Quat* toRotation, float level, float positionRange, float angleRange,
                        Float3* outPosition, Quat* outRotation);

// Calls the recording engine's 3-vector slerp directly.
void SteerBallisticVelocity(const Float3* origin, const Float3* target, const Float3* velocity, float gravity,
                            float maxAngle, float minSpeed, float speedLimitFactor, float t, float epsilon,
                            Float3* out);

// DistanceSquared3 as an engine integration written in C would expose it: an ordinary
// function, reached through a function pointer, around the plain body.
extern "C" float CWrappedDistanceSquared3(const Float3* a, const Float3* b);

// The same, also linking a 176-byte context record into the calling thread's chain through
// the engine's chain accessor before the body and unlinking it after: the wrapper's duties
// written in C, without the vector-register stores that C cannot express.
extern "C" float CChainLinkingDistanceSquared3(const Float3* a, const Float3* b);

// ---- Per point -------------------------------------------------------------------------------
// Two builds of the same source: one point per loop step, as written (the loop vectoriser
// off), and in namespace vectorised the loops as the compiler vectorises them where it can.

#include "bench/plain_path_declarations.h"

namespace vectorised
{
#include "bench/plain_path_declarations.h"
} // namespace vectorised

} // namespace plain
