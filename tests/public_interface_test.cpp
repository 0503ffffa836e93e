// The public headers against the module they describe: every declared function type is the
// kernel body's signature with C's spelling of its records, every record has the module's
// layout, and the C header's list of exports is the export table's.

#include "kinema/host.hpp"
#include "module/kernel_bodies.h"
#include "tests/host_test_support.h"
#include "tools/interface/record_types.h"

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

// Each record as tools/interface/record_types.h maps it: the list the generator spells the C
// function types from. (A row's template argument is named as in namespace kinema.)
using kinema::Float2;
using kinema::Float3;
using kinema::Float4;
#define KINEMA_C_SPELLING(cpp, c)                                                                            \
    template <> struct CSpelling<kinema::cpp>                                                                \
    {                                                                                                        \
        using type = c;                                                                                      \
    };
KINEMA_RECORD_TYPES(KINEMA_C_SPELLING)
#undef KINEMA_C_SPELLING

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

#define KINEMA_SAME_SIGNATURE(name, hash)                                                                    \
    static_assert(std::is_same_v<C<exports::Body<exports::name>>, exports::CBody<exports::name>>,            \
                  "Kinema" #name "Fn is not the body's type");
KINEMA_KERNEL_EXPORTS(KINEMA_SAME_SIGNATURE)

// ---- Layouts ------------------------------------------------------------------------------

template <typename Module, typename Public> constexpr bool SameSize = sizeof(Module) == sizeof(Public);

static_assert(SameSize<kinema::Float2, KinemaFloat2> && SameSize<kinema::Float3, KinemaFloat3>);
static_assert(SameSize<kinema::Float4, KinemaFloat4> && SameSize<kinema::Quat, KinemaQuat>);
static_assert(SameSize<kinema::Pose, KinemaPose> &&
              offsetof(KinemaPose, rotation) == offsetof(kinema::Pose, rotation));
static_assert(SameSize<kinema::SafetyHandle, KinemaSafetyHandle>);
static_assert(offsetof(KinemaSafetyHandle, version) == offsetof(kinema::SafetyHandle, version));
static_assert(offsetof(KinemaSafetyHandle, staticSafetyId) == offsetof(kinema::SafetyHandle, staticSafetyId));
static_assert(SameSize<kinema::ArrayView, KinemaArrayView>);
static_assert(offsetof(KinemaArrayView, length) == offsetof(kinema::ArrayView, length));
static_assert(offsetof(KinemaArrayView, minIndex) == offsetof(kinema::ArrayView, minIndex));
static_assert(offsetof(KinemaArrayView, maxIndex) == offsetof(kinema::ArrayView, maxIndex));
static_assert(offsetof(KinemaArrayView, safety) == offsetof(kinema::ArrayView, safety));
static_assert(offsetof(KinemaArrayView, hostTag) == offsetof(kinema::ArrayView, hostTag));
static_assert(SameSize<kinema::BakedCurve, KinemaBakedCurve>);
static_assert(offsetof(KinemaBakedCurve, preWrapMode) == offsetof(kinema::BakedCurve, preWrapMode));
static_assert(offsetof(KinemaBakedCurve, postWrapMode) == offsetof(kinema::BakedCurve, postWrapMode));
static_assert(int{KINEMA_CURVE_LOOP} == kinema::Loop && int{KINEMA_CURVE_PING_PONG} == kinema::PingPong);
static_assert(int{KINEMA_BLEND_ADDITIVE} == kinema::Additive && int{KINEMA_BLEND_BLEND} == kinema::Blend);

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
static_assert(SameJobLayout<kinema::AnimateJobRecord<float>, KinemaAnimateFloatJobRecord>());
static_assert(SameJobLayout<kinema::AnimateJobRecord<kinema::Float2>, KinemaAnimateFloat2JobRecord>());
static_assert(SameJobLayout<kinema::AnimateJobRecord<kinema::Float3>, KinemaAnimateFloat3JobRecord>());
static_assert(SameJobLayout<kinema::AnimateJobRecord<kinema::Float4>, KinemaAnimateFloat4JobRecord>());
static_assert(SameSize<kinema::AnimateFloat4WeightedJobRecord, KinemaAnimateFloat4WeightedJobRecord>);
static_assert(offsetof(KinemaAnimateFloat4WeightedJobRecord, blendMode) ==
              offsetof(kinema::AnimateFloat4WeightedJobRecord, blendMode));
static_assert(offsetof(KinemaAnimateFloat4WeightedJobRecord, weight) ==
              offsetof(kinema::AnimateFloat4WeightedJobRecord, weight));

// ---- The list of exports ------------------------------------------------------------------

TEST(PublicInterface, ListsTheExportsInTheTablesOrder)
{
    // The registry's rows are the table's, its names the kernels' with _2 for the second export
    // of a name (host/kernel_registry.h holds that at compile time).
    const auto& kernels = kinema::host::KernelList();
    ASSERT_EQ(kernels.size(), std::size(exports::Table));
    for (std::size_t i = 0; i < kernels.size(); ++i)
    {
        EXPECT_STREQ(kernels[i].hash, exports::Table[i].hash) << i;
        EXPECT_STREQ(kernels[i].name, exports::Table[i].name) << i;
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
