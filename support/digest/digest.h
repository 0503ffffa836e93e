// The cross-platform digest: a fixed, seeded corpus of inputs run through every kernel
// export, with everything the kernels produce (results, written records, abort reports)
// folded into one 64-bit digest per export. The Linux module and the Windows DLL run the
// same code, so their digests must be identical.
//
// A kernel family adds the generator for each of its kernels with KINEMA_DIGEST_GENERATOR
// in its own file. The digest of every export is reached through one table over the export
// registry, so a kernel without a generator leaves its Generate specialisation undefined and the
// command-line tool, whose `check` runs the corpus, fails to link.
#pragma once

#include "core/values.h"
#include "support/kernel_registry.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace digest
{

// splitmix64: a named generator with a fixed seed, producing floats from raw bits so that
// no standard library's distributions are involved.
class Corpus
{
  public:
    explicit Corpus(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Bits();
    std::int32_t Int(std::int32_t lo, std::int32_t hi); // uniform in [lo, hi]

    // Ordinary values, small integers, zeros of both signs, tiny and huge values,
    // subnormals, NaN of both signs, infinities and arbitrary bit patterns.
    float Float();
    kinema::Float3 Float3();
    kinema::Quat Quat();
    // Rotations are unit quaternions in practice: half the draws are normalised (in double,
    // as an input only), the rest stay arbitrary.
    kinema::Quat Rotation();
    std::uint8_t TruthByte(); // 0..3: bit 0 decides, bit 1 must not matter

  private:
    std::uint64_t state_;
};

// How a NaN is digested: Exact folds in its bits, sign and payload included, as x86 produces
// them; Canonical folds every NaN in as the one value CanonicalNaN, so that a platform whose
// NaNs carry other bits (ARM's default NaN is positive, x86's negative) digests alike wherever
// it gives NaN in the same places and every other result bit for bit.
enum class NaNs
{
    Exact,
    Canonical,
};
constexpr std::uint32_t CanonicalNaN = 0x7FC00000u;

// Records made of floats alone: digested float by float, so that Canonical can see each one.
template <typename T>
constexpr bool IsFloatRecord =
    std::is_same_v<T, float> || std::is_same_v<T, kinema::Float2> || std::is_same_v<T, kinema::Float3> ||
    std::is_same_v<T, kinema::Float4> || std::is_same_v<T, kinema::Quat> || std::is_same_v<T, kinema::Pose>;

// FNV-1a over the bytes of everything added. A float record adds the same bytes in Exact mode
// as its whole record would: its floats in order, without padding.
class Digest
{
  public:
    explicit Digest(NaNs nans = NaNs::Exact) : nans_(nans) {}

    void AddBytes(const void* data, std::size_t size);

    template <typename T> void Add(const T& value)
    {
        if constexpr (IsFloatRecord<T>)
        {
            static_assert(sizeof(T) % sizeof(float) == 0);
            for (const float f : std::bit_cast<std::array<float, sizeof(T) / sizeof(float)>>(value))
                AddFloat(f);
        }
        else
        {
            // Anything else must hold no float, or Canonical would miss its NaNs.
            static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "digest floats through a float record");
            AddBytes(&value, sizeof value);
        }
    }

    void AddText(const std::string& text) { AddBytes(text.data(), text.size()); }

    std::uint64_t Value() const { return value_; }

  private:
    void AddFloat(float f)
    {
        const std::uint32_t bits =
            nans_ == NaNs::Canonical && f != f ? CanonicalNaN : std::bit_cast<std::uint32_t>(f);
        AddBytes(&bits, sizeof bits);
    }

    NaNs nans_;
    std::uint64_t value_ = 0xCBF29CE484222325ull;
};

// Calls run, and when the kernel leaves through the engine's abort, digests the report.
void Guarded(Digest& digest, const std::function<void()>& run);

// The common shape kernel(const Float3* a, const Float3* b, Out* out): two vectors from the
// corpus in, the written out digested.
template <typename Out, typename Kernel>
void DigestTwoVectorsIn(Kernel kernel, Corpus& corpus, Digest& digest)
{
    const kinema::Float3 a = corpus.Float3();
    const kinema::Float3 b = corpus.Float3();
    Out out{};
    kernel(&a, &b, &out);
    digest.Add(out);
}

// One call of the export Tag with inputs drawn from corpus, everything it produced added to
// digest. Defined once per kernel, for the first export of its name (KINEMA_DIGEST_GENERATOR);
// the second export of a name runs its first's generator on the same corpus.
template <kinema::exports::Export Tag>
void Generate(kinema::exports::Body<Tag> kernel, Corpus& corpus, Digest& digest);

#define KINEMA_DIGEST_DECLARE_GENERATOR(name, hash)                                                          \
    template <>                                                                                              \
    void Generate<kinema::exports::name>(kinema::exports::Body<kinema::exports::name> kernel,                \
                                         Corpus & corpus, Digest & digest);
KINEMA_KERNEL_EXPORTS(KINEMA_DIGEST_DECLARE_GENERATOR)
#undef KINEMA_DIGEST_DECLARE_GENERATOR

// The digest of the export tag over the corpus seeded by its kernel's name (both exports of one
// name see the same inputs); exportAddress is the export in a loaded module. afterCall, when
// given, sees the call's number and the running digest after each call.
std::uint64_t DigestOfExport(kinema::exports::Export tag, void* exportAddress, NaNs nans = NaNs::Exact,
                             const std::function<void(int, std::uint64_t)>& afterCall = {});

} // namespace digest

#define KINEMA_DIGEST_GENERATOR(Name)                                                                        \
    template <>                                                                                              \
    void digest::Generate<kinema::exports::Name>(                                                            \
        [[maybe_unused]] kinema::exports::Body<kinema::exports::Name> kernel,                                \
        [[maybe_unused]] digest::Corpus & corpus, [[maybe_unused]] digest::Digest & digest)
