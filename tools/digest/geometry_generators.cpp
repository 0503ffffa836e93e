/*
 * Registers the DistanceSquared3 generator, which digests the float returned for two corpus
 * vectors.
 */
#include "tools/digest/digest.h"

using burst::Float3;

BURST_DIGEST_GENERATOR(DistanceSquared3)
{
    const auto kernel = reinterpret_cast<float (*)(const Float3*, const Float3*)>(exportAddress);
    const Float3 a = corpus.Float3();
    const Float3 b = corpus.Float3();
    digest.Add(kernel(&a, &b));
}
