/*
 * Digest generators for easing and staged-approach kernels: each draws its inputs from the corpus,
 * calls the kernel once and adds what it returns or writes to the digest. The three vector lerp
 * exports share one drawing routine and the two scalar bounce exports share another, so exports
 * with the same shape consume the corpus in the same way.
 */
#include "support/digest/digest.h"

using kinema::Float3;

namespace
{

// Draws from, to, t and shape in that order, even though the kernel takes the output before shape.
// The two-bounce and quadratic-bias vector exports also pass their kernels here, so those kernels
// must convert to this body type.
void DigestEaseLerp3(kinema::exports::Body<kinema::exports::EaseOutBounceLerp3> kernel,
                     digest::Corpus& corpus, digest::Digest& digest)
{
    const Float3 from = corpus.Float3();
    const Float3 to = corpus.Float3();
    const float t = corpus.Float();
    const float shape = corpus.Float();
    // Zeroed so that, if the kernel leaves it unwritten, the digest still receives a fixed value.
    Float3 out{};
    kernel(&from, &to, t, &out, shape);
    digest.Add(out);
}

void DigestEaseLerp(kinema::exports::Body<kinema::exports::EaseOutBounceLerp> kernel, digest::Corpus& corpus,
                    digest::Digest& digest)
{
    const float from = corpus.Float();
    const float to = corpus.Float();
    const float t = corpus.Float();
    const float scale = corpus.Float();
    digest.Add(kernel(from, to, t, scale));
}

} // namespace

KINEMA_DIGEST_GENERATOR(EaseOutBounceLerp3)
{
    DigestEaseLerp3(kernel, corpus, digest);
}
KINEMA_DIGEST_GENERATOR(EaseOutBounceLerp)
{
    DigestEaseLerp(kernel, corpus, digest);
}
KINEMA_DIGEST_GENERATOR(EaseOutTwoBounceLerp3)
{
    DigestEaseLerp3(kernel, corpus, digest);
}
KINEMA_DIGEST_GENERATOR(EaseOutTwoBounceLerp)
{
    DigestEaseLerp(kernel, corpus, digest);
}
KINEMA_DIGEST_GENERATOR(QuadraticBiasLerp3)
{
    DigestEaseLerp3(kernel, corpus, digest);
}

KINEMA_DIGEST_GENERATOR(StagedEase)
{
    const float x = corpus.Float();
    const float level = corpus.Float();
    digest.Add(kernel(x, level));
}

KINEMA_DIGEST_GENERATOR(StagedApproach3)
{
    const Float3 from = corpus.Float3();
    const Float3 to = corpus.Float3();
    const float level = corpus.Float();
    const float range = corpus.Float();
    Float3 out{};
    kernel(&from, &to, level, range, &out);
    digest.Add(out);
}
