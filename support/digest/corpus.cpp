// The digest corpus: the seeded generator, the digest, and one export's digest over
// CallsPerExport calls, run by the command-line tool's conformance check (kinema check).

#include "support/digest/digest.h"

#include "core/arithmetic.h"
#include "module/engine_names.h"
#include "support/recording_engine.h"

#include <array>
#include <bit>
#include <utility>

namespace digest
{

namespace
{

// Calls per export: enough for every special value to meet every other in each position.
constexpr int CallsPerExport = 20000;

constexpr std::uint32_t SpecialFloats[] = {
    0x00000000, 0x80000000,             // +0, -0
    0x3F800000, 0xBF800000,             // 1, -1
    0x3F000000, 0x40000000,             // 0.5, 2
    0x00000001, 0x80000001, 0x00400000, // subnormals
    0x00800000, 0x80800000,             // smallest normals
    0x0DA24260, 0x8DA24260,             // 1e-30
    0x7149F2CA, 0xF149F2CA,             // 1e30
    0x7F7FFFFF, 0xFF7FFFFF,             // largest finite
    0x7F800000, 0xFF800000,             // infinities
    0x7FC00000, 0xFFC00000,             // quiet NaN, both signs
    0x7F800001,                         // signalling NaN
    0x3F7FFFFF, 0x3F800001,             // around 1
    0x33D6BF95, 0xB3D6BF95,             // 1e-7
};

} // namespace

std::uint64_t Corpus::Bits()
{
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::int32_t Corpus::Int(std::int32_t lo, std::int32_t hi)
{
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(Bits() % span));
}

float Corpus::Float()
{
    const std::uint64_t bits = Bits();
    const auto low = static_cast<std::uint32_t>(bits);
    const auto high = static_cast<std::uint32_t>(bits >> 40); // chooses within a category
    switch ((bits >> 32) % 16)
    {
    case 0:
    case 1:
        return std::bit_cast<float>(SpecialFloats[high % std::size(SpecialFloats)]);
    case 2:
        return static_cast<float>(static_cast<std::int32_t>(high % 9) - 4); // -4 .. 4
    case 3:
        return std::bit_cast<float>(low); // any bit pattern
    case 4:
    {
        // Tiny or huge magnitudes.
        const std::uint32_t exponent = high % 2 ? 1 + (high >> 1) % 30 : 224 + (high >> 1) % 30;
        return std::bit_cast<float>((low & 0x807FFFFFu) | (exponent << 23));
    }
    default:
    {
        // Ordinary values between 2^-8 and 2^8 in magnitude, either sign.
        const std::uint32_t exponent = 119 + high % 17;
        return std::bit_cast<float>((low & 0x807FFFFFu) | (exponent << 23));
    }
    }
}

kinema::Float3 Corpus::Float3()
{
    const float x = Float();
    const float y = Float();
    return {x, y, Float()};
}

kinema::Quat Corpus::Quat()
{
    const float x = Float();
    const float y = Float();
    const float z = Float();
    return {x, y, z, Float()};
}

kinema::Quat Corpus::Rotation()
{
    kinema::Quat q = Quat();
    if (Int(0, 1) == 0)
    {
        const double x = q.x, y = q.y, z = q.z, w = q.w;
        const double s = ((x * x + y * y) + z * z) + w * w;
        if (s > 1e-30 && s < 1e300)
        {
            const double root = kinema::Sqrt(s);
            q = {static_cast<float>(x / root), static_cast<float>(y / root), static_cast<float>(z / root),
                 static_cast<float>(w / root)};
        }
    }
    return q;
}

std::uint8_t Corpus::TruthByte()
{
    return static_cast<std::uint8_t>(Bits() % 4);
}

void Digest::AddBytes(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
    {
        value_ ^= bytes[i];
        value_ *= 0x100000001B3ull;
    }
}

void Guarded(Digest& digest, const std::function<void()>& run)
{
    try
    {
        run();
    }
    catch (const kinema::host::KernelAbort& abort)
    {
        // The report's type by what it is, in the default names' spelling the golden digests
        // were made with: a build for other engine names computes the same digests.
        const bool outOfRange = abort.typeName == KINEMA_INDEX_OUT_OF_RANGE_NAME;
        digest.AddText(outOfRange ? KINEMA_DEFAULT_INDEX_OUT_OF_RANGE_NAME : abort.typeName);
        digest.AddText(abort.message);
    }
}

namespace
{

using DigestFunction = std::uint64_t (*)(void* exportAddress, NaNs nans,
                                         const std::function<void(int, std::uint64_t)>& afterCall);

template <kinema::exports::Export Tag>
std::uint64_t DigestOf(void* exportAddress, NaNs nans,
                       const std::function<void(int, std::uint64_t)>& afterCall)
{
    constexpr kinema::exports::Export first = kinema::exports::FirstOfItsKernel<Tag>();
    // The second export of a name must have its first's signature to share its generator.
    const kinema::exports::Body<first> kernel = kinema::exports::KernelAt<Tag>(exportAddress);
    // Seeded by the kernel's name: both exports of one name see the same corpus.
    Digest seed;
    seed.AddText(kinema::exports::Traits<Tag>::kernel);
    Corpus corpus(seed.Value());
    Digest digest(nans);
    for (int call = 0; call < CallsPerExport; ++call)
    {
        Generate<first>(kernel, corpus, digest);
        if (afterCall) afterCall(call, digest.Value());
    }
    return digest.Value();
}

// One entry per export, in table order: every generator is named here, so a missing one fails
// the link.
constexpr auto DigestByRow = []<std::size_t... Rows>(std::index_sequence<Rows...>)
{
    return std::array<DigestFunction, sizeof...(Rows)>{
        &DigestOf<static_cast<kinema::exports::Export>(Rows)>...};
}
(std::make_index_sequence<kinema::exports::Count>());

} // namespace

std::uint64_t DigestOfExport(kinema::exports::Export tag, void* exportAddress, NaNs nans,
                             const std::function<void(int, std::uint64_t)>& afterCall)
{
    return DigestByRow[kinema::exports::RowOf(tag)](exportAddress, nans, afterCall);
}

} // namespace digest
