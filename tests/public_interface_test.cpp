// The public headers against the module they describe: every declared function type is the
// kernel body's signature with C's spelling of its records, every record has the module's
// layout, and the C header's list of exports is the export table's.

#include "burst/host.hpp"
#include "module/kernel_bodies.h"
#include "tests/host_test_support.h"

#include <cstddef>
#include <type_traits>

namespace
{

// ---- Signatures: the body's type, with each record mapped to its C spelling ----------------

template <typename T> struct CSpelling
{
    using type = T;
};
template <typename T> using C = typename CSpelling<T>::type;

template <> struct CSpelling<burst::Float2>
{
    using type = BurstFloat2;
};
template <> struct CSpelling<burst::Float3>
{
    using type = BurstFloat3;
};
template <> struct CSpelling<burst::Float4>
{
    using type = BurstFloat4;
};
template <> struct CSpelling<burst::Quat>
{
    using type = BurstQuat;
};
template <> struct CSpelling<burst::Pose>
{
    using type = BurstPose;
};
template <> struct CSpelling<burst::ArrayView>
{
    using type = BurstArrayView;
};
template <> struct CSpelling<burst::AnimateJobRecord<float>>
{
    using type = BurstAnimateFloatJobRecord;
};
template <> struct CSpelling<burst::AnimateJobRecord<burst::Float2>>
{
    using type = BurstAnimateFloat2JobRecord;
};
template <> struct CSpelling<burst::AnimateJobRecord<burst::Float3>>
{
    using type = BurstAnimateFloat3JobRecord;
};
template <> struct CSpelling<burst::AnimateJobRecord<burst::Float4>>
{
    using type = BurstAnimateFloat4JobRecord;
};
template <> struct CSpelling<burst::AnimateFloat4WeightedJobRecord>
{
    using type = BurstAnimateFloat4WeightedJobRecord;
};
template <typename T> struct CSpelling<const T>
{
    using type = const C<T>;
};
template <typename T> struct CSpelling<T*>
{
    using type = C<T>*;
};
template <typename Result, typename... Params> struct CSpelling<Result (*)(Params...)>
{
    using type = C<Result> (*)(C<Params>...);
};

#define KERNEL(hash, name, body, needs) using BodyOf_##hash = decltype(&burst::body);
#include "module/export_table.h"

#define BURST_SAME_SIGNATURE(name, hash)                                                                     \
    static_assert(std::is_same_v<C<BodyOf_##hash>, Burst##name##Fn>,                                         \
                  "Burst" #name "Fn is not the body's type");
BURST_KERNEL_EXPORTS(BURST_SAME_SIGNATURE)

static_assert(BURST_KERNEL_COUNT == std::size(standin::KernelRows));

// ---- Layouts ------------------------------------------------------------------------------

template <typename Module, typename Public> constexpr bool SameSize = sizeof(Module) == sizeof(Public);

static_assert(SameSize<burst::Float2, BurstFloat2> && SameSize<burst::Float3, BurstFloat3>);
static_assert(SameSize<burst::Float4, BurstFloat4> && SameSize<burst::Quat, BurstQuat>);
static_assert(SameSize<burst::Pose, BurstPose> &&
              offsetof(BurstPose, rotation) == offsetof(burst::Pose, rotation));
static_assert(SameSize<burst::SafetyHandle, BurstSafetyHandle>);
static_assert(offsetof(BurstSafetyHandle, version) == offsetof(burst::SafetyHandle, version));
static_assert(offsetof(BurstSafetyHandle, staticSafetyId) == offsetof(burst::SafetyHandle, staticSafetyId));
static_assert(SameSize<burst::ArrayView, BurstArrayView>);
static_assert(offsetof(BurstArrayView, length) == offsetof(burst::ArrayView, length));
static_assert(offsetof(BurstArrayView, minIndex) == offsetof(burst::ArrayView, minIndex));
static_assert(offsetof(BurstArrayView, maxIndex) == offsetof(burst::ArrayView, maxIndex));
static_assert(offsetof(BurstArrayView, safety) == offsetof(burst::ArrayView, safety));
static_assert(offsetof(BurstArrayView, hostTag) == offsetof(burst::ArrayView, hostTag));
static_assert(SameSize<burst::BakedCurve, BurstBakedCurve>);
static_assert(offsetof(BurstBakedCurve, preWrapMode) == offsetof(burst::BakedCurve, preWrapMode));
static_assert(offsetof(BurstBakedCurve, postWrapMode) == offsetof(burst::BakedCurve, postWrapMode));
static_assert(int{BURST_CURVE_LOOP} == burst::Loop && int{BURST_CURVE_PING_PONG} == burst::PingPong);
static_assert(int{BURST_BLEND_ADDITIVE} == burst::Additive && int{BURST_BLEND_BLEND} == burst::Blend);

template <typename Module, typename Public> constexpr bool SameJobLayout()
{
    return sizeof(Module) == sizeof(Public) && offsetof(Module, from) == offsetof(Public, from) &&
           offsetof(Module, to) == offsetof(Public, to) &&
           offsetof(Module, progress) == offsetof(Public, progress) &&
           offsetof(Module, curve) == offsetof(Public, curve) &&
           offsetof(Module, previousValue) == offsetof(Public, previousValue) &&
           offsetof(Module, smoothing) == offsetof(Public, smoothing) &&
           offsetof(Module, output) == offsetof(Public, output);
}
static_assert(SameJobLayout<burst::AnimateJobRecord<float>, BurstAnimateFloatJobRecord>());
static_assert(SameJobLayout<burst::AnimateJobRecord<burst::Float2>, BurstAnimateFloat2JobRecord>());
static_assert(SameJobLayout<burst::AnimateJobRecord<burst::Float3>, BurstAnimateFloat3JobRecord>());
static_assert(SameJobLayout<burst::AnimateJobRecord<burst::Float4>, BurstAnimateFloat4JobRecord>());
static_assert(SameSize<burst::AnimateFloat4WeightedJobRecord, BurstAnimateFloat4WeightedJobRecord>);
static_assert(offsetof(BurstAnimateFloat4WeightedJobRecord, blendMode) ==
              offsetof(burst::AnimateFloat4WeightedJobRecord, blendMode));
static_assert(offsetof(BurstAnimateFloat4WeightedJobRecord, weight) ==
              offsetof(burst::AnimateFloat4WeightedJobRecord, weight));

// ---- The list of exports ------------------------------------------------------------------

TEST(PublicInterface, ListsTheExportsInTheTablesOrder)
{
    const auto& kernels = burst::host::KernelList();
    ASSERT_EQ(kernels.size(), std::size(standin::KernelRows));
    for (std::size_t i = 0; i < kernels.size(); ++i)
    {
        EXPECT_STREQ(kernels[i].hash, standin::KernelRows[i].hash) << i;
        // The name is the kernel's, with _2 for the second export of a name.
        const std::string expected = standin::HashesOf(standin::KernelRows[i].name).front() == kernels[i].hash
                                         ? std::string(standin::KernelRows[i].name)
                                         : std::string(standin::KernelRows[i].name) + "_2";
        EXPECT_EQ(kernels[i].name, expected) << i;
    }
}

// The C header compiles as C, and its call functions run from C frames (c_interface.c).
extern "C" int RunFromC(const char* modulePath, float* distance, char* abortMessage, int capacity);

TEST(PublicInterface, CallsFromCReturnErrorCodesInsteadOfExceptions)
{
    float distance = 0;
    char message[128] = {};
    ASSERT_EQ(RunFromC(test::HostModulePath().c_str(), &distance, message, sizeof message), 0) << message;
    EXPECT_EQ(distance, 25.0f);
    EXPECT_STREQ(message, "Index 2 is out of range of '2' Length.");
}

} // namespace
