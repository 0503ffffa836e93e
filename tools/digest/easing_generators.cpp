/*
 * Registers digest generators for the easing kernels. Each one draws its inputs from the corpus in
 * a fixed order, calls the export through a function pointer of that kernel's shape, and adds the
 * returned float or the written Float3 to the digest. The vector and scalar lerp kernels share
 * DigestEaseLerp3 and DigestEaseLerp, while StagedEase and StagedApproach3 use shapes of their
 * own.
 */
#include "tools/digest/digest.h"

using kinema::Float3;

namespace
{

using EaseLerp3 = void (*)(const Float3*, const Float3*, float, Float3*, float);
using EaseLerp = float (*)(float, float, float, float);

// Inputs are drawn in the order from, to, t, shape. Reordering the draws changes every input after
// the moved one, and so the digest. The out pointer comes before shape in the kernel's parameter
// list.
void DigestEaseLerp3(void* exportAddress, digest::Corpus& corpus, digest::Digest& digest)
{
    const auto kernel = reinterpret_cast<EaseLerp3>(exportAddress);
    const Float3 from = corpus.Float3();
    const Float3 to = corpus.Float3();
    const float t = corpus.Float();
    const float shape = corpus.Float();
    Float3 out{};
    kernel(&from, &to, t, &out, shape);
    digest.Add(out);
}

// The fourth argument, scale, is drawn last. Only the returned float is digested.
void DigestEaseLerp(void* exportAddress, digest::Corpus& corpus, digest::Digest& digest)
{
    const auto kernel = reinterpret_cast<EaseLerp>(exportAddress);
    const float from = corpus.Float();
    const float to = corpus.Float();
    const float t = corpus.Float();
    const float scale = corpus.Float();
    digest.Add(kernel(from, to, t, scale));
}

} // namespace

KINEMA_DIGEST_GENERATOR(EaseOutBounceLerp3)
{
    DigestEaseLerp3(exportAddress, corpus, digest);
}
KINEMA_DIGEST_GENERATOR(EaseOutBounceLerp)
{
    DigestEaseLerp(exportAddress, corpus, digest);
}
KINEMA_DIGEST_GENERATOR(EaseOutTwoBounceLerp3)
{
    DigestEaseLerp3(exportAddress, corpus, digest);
}
KINEMA_DIGEST_GENERATOR(EaseOutTwoBounceLerp)
{
    DigestEaseLerp(exportAddress, corpus, digest);
}
KINEMA_DIGEST_GENERATOR(QuadraticBiasLerp3)
{
    DigestEaseLerp3(exportAddress, corpus, digest);
}

KINEMA_DIGEST_GENERATOR(StagedEase)
{
    const auto kernel = reinterpret_cast<float (*)(float, float)>(exportAddress);
    const float x = corpus.Float();
    const float level = corpus.Float();
    digest.Add(kernel(x, level));
}

// The out pointer is the last parameter here, after level and range.
KINEMA_DIGEST_GENERATOR(StagedApproach3)
{
    const auto kernel =
        reinterpret_cast<void (*)(const Float3*, const Float3*, float, float, Float3*)>(exportAddress);
    const Float3 from = corpus.Float3();
    const Float3 to = corpus.Float3();
    const float level = corpus.Float();
    const float range = corpus.Float();
    Float3 out{};
    kernel(&from, &to, level, range, &out);
    digest.Add(out);
}
