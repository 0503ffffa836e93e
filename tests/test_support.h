// Shared helpers for the suite: float bits, the kernels by their export tags, and the fixture that
// gives each test a clean engine log.
#pragma once

#include "core/engine_array.h"
#include "core/values.h"
#include "support/float_text.h"
#include "support/shared_kernels.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// The export tags: exports::DistanceSquared3.
namespace exports = kinema::exports;

namespace test
{

inline std::uint32_t Bits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}
inline float FromBits(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// Same bits, or both NaN (NaN payloads are compared only by the digests).
inline ::testing::AssertionResult SameFloat(float expected, float actual)
{
    if (Bits(expected) == Bits(actual) || (expected != expected && actual != actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected " << text::FloatText(expected) << ", got " << text::FloatText(actual);
}

inline ::testing::AssertionResult SameFloat3(const kinema::Float3& expected, const kinema::Float3& actual)
{
    if (SameFloat(expected.x, actual.x) && SameFloat(expected.y, actual.y) && SameFloat(expected.z, actual.z))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected " << text::Float3Text(expected) << ", got " << text::Float3Text(actual);
}

// Every bit the same, NaN payloads and signs included.
inline ::testing::AssertionResult SameBits3(const kinema::Float3& expected, const kinema::Float3& actual)
{
    if (Bits(expected.x) == Bits(actual.x) && Bits(expected.y) == Bits(actual.y) &&
        Bits(expected.z) == Bits(actual.z))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected " << text::Float3Text(expected) << ", got " << text::Float3Text(actual);
}

// The exports named by Tags (both exports of a kernel, where a test holds them to the same
// behaviour), as function pointers into the shared module.
template <kinema::exports::Export... Tags> auto Kernels()
{
    using Body = std::common_type_t<kinema::exports::Body<Tags>...>;
    return std::array<Body, sizeof...(Tags)>{recording::Kernel<Tags>()...};
}

// An export and its tag's name, for tables of cases over kernels of one signature.
template <typename Body> struct NamedKernel
{
    const char* name;
    Body kernel;
};
template <kinema::exports::Export Tag> NamedKernel<kinema::exports::Body<Tag>> Named()
{
    return {kinema::exports::Traits<Tag>::name, recording::Kernel<Tag>()};
}

// Runs call, which must leave through the engine's abort with exactly this report.
template <typename Call>
::testing::AssertionResult AbortsWith(Call&& call, const std::string& typeName, const std::string& message)
{
    try
    {
        call();
    }
    catch (const kinema::host::KernelAbort& abort)
    {
        if (abort.typeName == typeName && abort.message == message) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "aborted with " << abort.typeName << ": \"" << abort.message
                                             << "\"\nexpected " << typeName << ": \"" << message << "\"";
    }
    return ::testing::AssertionFailure()
           << "returned normally; expected " << typeName << ": \"" << message << "\"";
}

inline std::string OutOfRange(std::int64_t index, std::int64_t length)
{
    return "Index " + std::to_string(index) + " is out of range of '" + std::to_string(length) + "' Length.";
}

// An engine array for tests: owns its elements, guard elements on both sides (to catch a
// write outside the array) and the version word its safety handle points at. By default
// the whole range is allowed and the handle matches the word, so no check is called.
template <typename Element> class TestArray
{
  public:
    static constexpr std::int32_t Guard = 4;

    explicit TestArray(std::int32_t length, Element fill = {})
        : storage_(static_cast<std::size_t>(length + 2 * Guard), fill), guardValue_(fill), length_(length),
          minIndex_(0), maxIndex_(length - 1)
    {
    }

    // The view the engine would hand over; the array must outlive it.
    kinema::ArrayView View()
    {
        kinema::ArrayView view{};
        view.buffer = storage_.data() + Guard;
        view.length = length_;
        view.minIndex = minIndex_;
        view.maxIndex = maxIndex_;
        view.safety = {&versionWord_, version_, 0x5AFE1D};
        view.hostTag = 0x7A6;
        return view;
    }

    void Narrow(std::int32_t minIndex, std::int32_t maxIndex)
    {
        minIndex_ = minIndex;
        maxIndex_ = maxIndex;
    }

    // The engine's version word, against the handle's version (default: both 8).
    void SetVersionWord(std::uint32_t word) { versionWord_ = word; }
    void SetHandleVersion(std::uint32_t version) { version_ = version; }

    Element& operator[](std::int32_t index) { return storage_[static_cast<std::size_t>(index + Guard)]; }

    // True when nothing outside [0, length) was written.
    bool GuardsIntact() const
    {
        for (std::int32_t i = 0; i < Guard; ++i)
        {
            if (std::memcmp(&storage_[static_cast<std::size_t>(i)], &guardValue_, sizeof(Element)) != 0 ||
                std::memcmp(&storage_[static_cast<std::size_t>(length_ + Guard + i)], &guardValue_,
                            sizeof(Element)) != 0)
                return false;
        }
        return true;
    }

  private:
    std::vector<Element> storage_;
    Element guardValue_;
    std::int32_t length_, minIndex_, maxIndex_;
    std::uint32_t versionWord_ = 8;
    std::uint32_t version_ = 8;
};

// Each test starts with an empty engine log and the shared module started.
class ModuleTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recording::SharedModule();
        recording::ResetLog();
    }
};

} // namespace test
