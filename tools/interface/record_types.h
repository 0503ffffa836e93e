/* Every record a kernel body takes by pointer: its name in namespace kinema (which is also how the
   command line names it) and its C spelling in kinema/kernels.h. The one list of that mapping:
   tools/interface/generate_interface.py reads these rows to spell the C function types, the
   public interface test maps each body's type through them, and the command-line tool names its
   parameters with them.

     X(C++ name, C name)

   The generator writes each record's C declaration from its C++ definition (in one of its
   RECORD_HEADERS), with the records it holds, which take the C name Kinema<Name>. The enums
   whose values a C caller writes into a record field are listed in KINEMA_RECORD_ENUMS:

     E(C++ name, prefix of its C constants)      Loop of CurveWrapMode: KINEMA_CURVE_LOOP

   Only macro rows and comments belong here: the generator reads the rows as text. */
#pragma once

/* clang-format off */
#define KINEMA_RECORD_TYPES(X)                                                        \
    X(Float2, KinemaFloat2)                                                           \
    X(Float3, KinemaFloat3)                                                           \
    X(Float4, KinemaFloat4)                                                           \
    X(Quat, KinemaQuat)                                                               \
    X(Pose, KinemaPose)                                                               \
    X(ArrayView, KinemaArrayView)                                                     \
    X(AnimateJobRecord<float>, KinemaAnimateFloatJobRecord)                           \
    X(AnimateJobRecord<Float2>, KinemaAnimateFloat2JobRecord)                         \
    X(AnimateJobRecord<Float3>, KinemaAnimateFloat3JobRecord)                         \
    X(AnimateJobRecord<Float4>, KinemaAnimateFloat4JobRecord)                         \
    X(AnimateFloat4WeightedJobRecord, KinemaAnimateFloat4WeightedJobRecord)

#define KINEMA_RECORD_ENUMS(E)                                                        \
    E(CurveWrapMode, KINEMA_CURVE)                                                    \
    E(ValueBlendMode, KINEMA_BLEND)
/* clang-format on */
