// The fuzzer's bytes, read as the kernels' inputs: counts, indices, lengths and floats from raw
// bits, mixed with the values where behaviour changes (0, 1, -1, the extremes of the integers,
// zeros of both signs, infinities, NaNs, subnormals). Reading past the end gives zeros, so every
// prefix of an input decodes, which keeps libFuzzer's mutations meaningful.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace fuzz
{

class FuzzInput
{
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t Remaining() const { return size_ - position_; }

    std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }

    std::uint32_t Word()
    {
        std::uint32_t word = 0;
        for (int shift = 0; shift < 32; shift += 8)
            word |= std::uint32_t{Byte()} << shift;
        return word;
    }

    std::uint64_t Seed() { return std::uint64_t{Word()} << 32 | Word(); }

    bool Flag() { return (Byte() & 1) != 0; }

    // A count, an index or a length: mostly small, often a boundary, sometimes any 32 bits.
    std::int32_t Int32()
    {
        constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
        constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
        constexpr std::int32_t Boundaries[] = {Min, Min + 1, -2,  -1,   0,    1,       2,  3,
                                               4,   5,       9,   10,   11,   12,      13, 42,
                                               43,  100,     101, 4095, 4096, Max - 1, Max};
        const std::uint8_t kind = Byte();
        switch (kind % 8)
        {
        case 0:
        case 1:
        case 2:
        case 3:
            return Byte() % 48;
        case 4:
            return -static_cast<std::int32_t>(Byte() % 8);
        case 5:
            return Boundaries[Byte() % std::size(Boundaries)];
        default:
            return static_cast<std::int32_t>(Word());
        }
    }

    // A small signed offset.
    std::int32_t Offset() { return static_cast<std::int8_t>(Byte()); }

    // Any bit pattern, or one of the values where the kernels branch.
    float Float()
    {
        constexpr std::uint32_t Specials[] = {
            0x00000000, 0x80000000, 0x3F800000, 0xBF800000, 0x3F000000, 0x40000000, 0x40400000, 0x40800000,
            0x41200000, 0x38D1B717, 0x3C23D70A, 0x7149F2CA, 0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000,
            0x7F800001, 0x00000001, 0x007FFFFF, 0x7F7FFFFF, 0xFF7FFFFF, 0x3F7FFFFF, 0x3F800001, 0x348637BE};
        const std::uint8_t kind = Byte();
        switch (kind % 4)
        {
        case 0:
            return std::bit_cast<float>(Specials[Byte() % std::size(Specials)]);
        case 1:
            return static_cast<float>(Offset()) * 0.25f; // small steps: lengths and trims that fit
        default:
            return std::bit_cast<float>(Word());
        }
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// A fixed generator for array contents, seeded from the input: deterministic, any bit pattern.
class SplitMix64
{
  public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t Next32() { return static_cast<std::uint32_t>(Next() >> 32); }

  private:
    std::uint64_t state_;
};

} // namespace fuzz
