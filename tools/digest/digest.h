// The cross-platform digest: a fixed, seeded corpus of inputs run through every kernel
// export, with everything the kernels produce (results, written records, abort reports)
// folded into one 64-bit digest per export. The Linux module and the Windows DLL run the
// same code, so their digests must be identical.
//
// A kernel family adds the generator for each of its kernels with KINEMA_DIGEST_GENERATOR
// in its own file; the tool refuses to run while an export has none.
#pragma once

#include "core/values.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>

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

// FNV-1a over the bytes of everything added.
class Digest
{
  public:
    void AddBytes(const void* data, std::size_t size);

    template <typename T> void Add(const T& value) { AddBytes(&value, sizeof value); }

    void AddText(const std::string& text) { AddBytes(text.data(), text.size()); }

    std::uint64_t Value() const { return value_; }

  private:
    std::uint64_t value_ = 0xCBF29CE484222325ull;
};

// Calls run, and when the kernel leaves through the engine's abort, digests the report.
void Guarded(Digest& digest, const std::function<void()>& run);

// The common shape kernel(const Float3* a, const Float3* b, Out* out): two vectors from the
// corpus in, the written out digested.
template <typename Out> void DigestTwoVectorsIn(void* exportAddress, Corpus& corpus, Digest& digest)
{
    const auto kernel =
        reinterpret_cast<void (*)(const kinema::Float3*, const kinema::Float3*, Out*)>(exportAddress);
    const kinema::Float3 a = corpus.Float3();
    const kinema::Float3 b = corpus.Float3();
    Out out{};
    kernel(&a, &b, &out);
    digest.Add(out);
}

// One call of a kernel export with inputs drawn from corpus; exportAddress is the export.
using Generator = std::function<void(void* exportAddress, Corpus& corpus, Digest& digest)>;

std::map<std::string, Generator>& Generators();

// The digest of one kernel export over the corpus seeded by the kernel's name (both exports
// of one name see the same inputs), or nothing when no generator covers that kernel.
// afterCall, when given, sees the call's number and the running digest after each call.
std::optional<std::uint64_t> DigestOfExport(const std::string& kernelName, void* exportAddress,
                                            const std::function<void(int, std::uint64_t)>& afterCall = {});

struct GeneratorRegistrar
{
    GeneratorRegistrar(const char* kernelName, Generator generator)
    {
        Generators().emplace(kernelName, std::move(generator));
    }
};

} // namespace digest

#define KINEMA_DIGEST_GENERATOR(KernelName)                                                                  \
    static void DigestOne##KernelName(void* exportAddress, digest::Corpus& corpus, digest::Digest& digest);  \
    static const digest::GeneratorRegistrar digestRegistrar##KernelName{#KernelName, DigestOne##KernelName}; \
    static void DigestOne##KernelName([[maybe_unused]] void* exportAddress,                                  \
                                      [[maybe_unused]] digest::Corpus& corpus,                               \
                                      [[maybe_unused]] digest::Digest& digest)
