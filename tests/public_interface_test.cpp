// The public headers against the module they describe: every declared function type is the
// kernel body's signature with C's spelling of its records, every record has the module's
// layout, and the C header's list of exports is the export table's.

#include "kinema/host.hpp"
#include "module/kernel_bodies.h"
#include "tests/host_test_support.h"
#include "tests/initialisation_order.h"
#include "tools/interface/record_types.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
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

// Exports whose names are worth stating: the first row, the last of the first release, and both
// exports of every kernel that has two. The first in initialisation order takes the kernel's name,
// the second the name with _2, in the host library's list, its look-up and the C header's hash
// macros. Each one's row is where the engine's start-up order puts its hash.
struct NamedRow
{
    const char* name;
    const char* hash;
    const char* headerHash; // KINEMA_HASH_<name> of kinema/kernels.h
};
constexpr NamedRow NamedRows[] = {
    {"AnimateFloat4Job", "34aec427743d7d01c0cb7a219c9fbe32", KINEMA_HASH_AnimateFloat4Job},
    {"ApproximatelyEqual3", "eb34c8e60335e02c0acbdc14c457d562", KINEMA_HASH_ApproximatelyEqual3},
    {"ApproximatelyEqual3_2", "8e4a9a898b2d68c6eb815fefaad7e87d", KINEMA_HASH_ApproximatelyEqual3_2},
    {"ProjectOnPlane3", "97d13f55156b1b37e784278d9f6eb4c6", KINEMA_HASH_ProjectOnPlane3},
    {"ProjectOnPlane3_2", "364cf10b37bb57ee780e80ee817d33b4", KINEMA_HASH_ProjectOnPlane3_2},
    {"ChangedAxisRatio3", "97617acd6f54253917fdba9be8f754d0", KINEMA_HASH_ChangedAxisRatio3},
    {"ChangedAxisRatio3_2", "cbbcae9b5afdaead3031ec90ce379c76", KINEMA_HASH_ChangedAxisRatio3_2},
    {"LookRotationOrthoUp", "56a36c2389379e44d3a29b6c72f61b0a", KINEMA_HASH_LookRotationOrthoUp},
    {"LookRotationOrthoUp_2", "4506a2a638e225b8c30d87d363451716", KINEMA_HASH_LookRotationOrthoUp_2},
    {"LookRotationOnPlane", "a9bd2aa243b63987555271cf24b42b3a", KINEMA_HASH_LookRotationOnPlane},
    {"LookRotationOnPlane_2", "07649c22bfaae2eb2f0ed36d91f46755", KINEMA_HASH_LookRotationOnPlane_2},
    {"PerpendicularToward3", "1745ec9b2dfd8892465691a8bc6501f2", KINEMA_HASH_PerpendicularToward3},
    {"PerpendicularToward3_2", "6d929bbe9a7fc1a1c6a4f818c1d99b59", KINEMA_HASH_PerpendicularToward3_2},
    {"MultiplyComponents3", "b700b42bd01569aad6a9bbed238da46e", KINEMA_HASH_MultiplyComponents3},
    {"MultiplyComponents3_2", "4a9f2d0909c3d8debf4369f5b66c2c2b", KINEMA_HASH_MultiplyComponents3_2},
    {"StagedApproachPose", "0a833071528b4df953c77147f8c69da5", KINEMA_HASH_StagedApproachPose},
};

TEST(PublicInterface, ListsTheExportsInTheTablesOrder)
{
    // The host library's list, which its Module's addresses and the C call functions follow,
    // holds the hashes in the engine's initialisation order.
    const auto& kernels = kinema::host::KernelList();
    ASSERT_EQ(kernels.size(), std::size(test::InitialisationOrder));
    for (std::size_t i = 0; i < kernels.size(); ++i)
        EXPECT_STREQ(kernels[i].hash, test::InitialisationOrder[i].hash) << "row " << i;

    for (const NamedRow& named : NamedRows)
    {
        const auto row = static_cast<std::size_t>(
            std::find_if(std::begin(test::InitialisationOrder), std::end(test::InitialisationOrder),
                         [&](const test::InitialisedKernel& k)
                         { return std::string_view(k.hash) == named.hash; }) -
            std::begin(test::InitialisationOrder));
        ASSERT_LT(row, kernels.size()) << named.hash << " is not in the start-up order";
        EXPECT_STREQ(kernels[row].name, named.name) << "row " << row;
        EXPECT_STREQ(named.headerHash, named.hash) << named.name;
        const kinema::host::KernelInfo* byName = kinema::host::FindKernel(named.name);
        const kinema::host::KernelInfo* byHash = kinema::host::FindKernel(named.hash);
        ASSERT_NE(byName, nullptr) << named.name;
        EXPECT_EQ(byName, &kernels[row]) << named.name;
        EXPECT_EQ(byHash, &kernels[row]) << named.hash;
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
