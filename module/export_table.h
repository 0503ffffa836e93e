/* The module's kernel exports: the one place a hash is spelled.

   Every list the module and its tools need derives from these rows: the exported symbols,
   the entry wrappers, the externals and statics initialisers and the order in which
   kinema.initialize runs them (the order of the rows), and support/kernel_registry.h, the typed
   tags through which the tests, tools and digest generators reach every export.

     KERNEL(hash, Name, Body, Needs)

   Name is the kernel's name (two exports may share one); Body is the C++ function in
   namespace kinema that the export's entry wrapper calls. Needs names the engine functions
   the kernel's externals initialiser resolves after the engine's abort:
     NOTHING_MORE             -
     WRITE_CHECK              the array write check into checkWriteEntry
     WRITE_AND_READ_CHECKS    the write check, then the read check into checkReadEntry
     VECTOR3_SLERP            the engine's 3-vector slerp into vector3SlerpEntry

   Define KERNEL before including this file; it undefines it. Only macro rows and comments
   belong here: the Python generators of the public headers and the tool's catalog read the rows
   as text. (The assembly never includes it: entry_shapes.cpp hands it the rows' shapes.) */

/* clang-format off */

KERNEL(34aec427743d7d01c0cb7a219c9fbe32, AnimateFloat4Job, AnimateFloat4Job, WRITE_AND_READ_CHECKS)
KERNEL(7b34c3dffc84f10481a1321aaaf80051, EaseOutTwoBounceLerp3, EaseOutTwoBounceLerp3, NOTHING_MORE)
KERNEL(8008a6a3699780086c12ba5f1e4708d7, FallTime, FallTime, NOTHING_MORE)
KERNEL(c06f54b5eb2bc9082fba4f33dc266ab3, AnimateFloatJob, AnimateFloatJob, WRITE_AND_READ_CHECKS)
KERNEL(28e1563bbb72a609c41ad98f7e0ca3c8, FitScale3, FitScale3, NOTHING_MORE)
KERNEL(944197a6c18b440af6a3c7e184b0a8ea, EaseOutTwoBounceLerp, EaseOutTwoBounceLerp, NOTHING_MORE)
KERNEL(9565f2f08e35a615b134e190670199ce, StepToward3, StepToward3, NOTHING_MORE)
KERNEL(9047fd4b6010891c75ac987c92c57b84, BlendTransformToward, BlendTransformToward, NOTHING_MORE)
KERNEL(879d53c6a507a320d7047615ccb4ec9a, SampleDirectedCurveTrimmed, SampleDirectedCurveTrimmed, WRITE_CHECK)
KERNEL(171741635bc6b3205dacbff36f6c2249, QuadraticBiasLerp3, QuadraticBiasLerp3, NOTHING_MORE)
KERNEL(8d6dcb582074e6220332ebaea56ad1f6, QuadraticToCubicControls, QuadraticToCubicControls, NOTHING_MORE)
KERNEL(a83735b7c0a11424acbbeb20b66fb291, DistanceSquared3, DistanceSquared3, NOTHING_MORE)
KERNEL(1c4a5ee6e6e3402955d801fcdb9a08d2, SampleDirectedCurveWholeArray, SampleDirectedCurveWholeArray, WRITE_CHECK)
KERNEL(eb34c8e60335e02c0acbdc14c457d562, ApproximatelyEqual3, ApproximatelyEqual3, NOTHING_MORE)
KERNEL(97d13f55156b1b37e784278d9f6eb4c6, ProjectOnPlane3, ProjectOnPlane3Into, NOTHING_MORE)
KERNEL(97617acd6f54253917fdba9be8f754d0, ChangedAxisRatio3, ChangedAxisRatio3, NOTHING_MORE)
KERNEL(999bc20f879c063e23e71d42f662b971, ScaleByLengthRatio, ScaleByLengthRatio, NOTHING_MORE)
KERNEL(56a36c2389379e44d3a29b6c72f61b0a, LookRotationOrthoUp, LookRotationOrthoUp, NOTHING_MORE)
KERNEL(1a3505ef810fbc484fb52dae3bef4835, DistanceToLine3, DistanceToLine3, NOTHING_MORE)
KERNEL(9fe389e1fd10d1487d3d60c423a2ac64, ProjectedLengthAndAlignment3, ProjectedLengthAndAlignment3, NOTHING_MORE)
KERNEL(9601b35d01a8744dce3aae65cc281ef3, ReanchoredPosition3, ReanchoredPosition3, NOTHING_MORE)
KERNEL(01f8a636d5cdcc50bd56c5fd2984144a, AngleBetweenDegrees3, AngleBetweenDegrees3, NOTHING_MORE)
KERNEL(54cb6d9323328d551daec12af4bc8a9f, SquaredDistanceFalloff, SquaredDistanceFalloff, NOTHING_MORE)
KERNEL(ed0df4aaa6dfa655df2ce8f660cf6297, DirectionAndDistance3, DirectionAndDistance3, NOTHING_MORE)
KERNEL(765d31cc4c059b5812523caa91f7fc02, StagedApproachNearerRotation, StagedApproachNearerRotation, NOTHING_MORE)
KERNEL(8215f79e3afe9f5aab562f7411b0dac2, ExceedsInterpolatedRadius3, ExceedsInterpolatedRadius3, NOTHING_MORE)
KERNEL(25939b8474af666369f4cf1d8ab2eefc, AnimateFloat4WeightedJob, AnimateFloat4WeightedJob, WRITE_AND_READ_CHECKS)
KERNEL(9521fd3eed4a5371f33943fa29b9337d, SampleQuadraticCurveTrimmed, SampleQuadraticCurveTrimmed, WRITE_CHECK)
KERNEL(df27f962efaa79731715cfa641dbd7ac, ShortenAlongDirection, ShortenAlongDirection, NOTHING_MORE)
KERNEL(c1d63f109aae977902338c147017af56, StepWithinLimits, StepWithinLimits, NOTHING_MORE)
KERNEL(091be65075c75d7ca1e278fb2ec2618d, RescaledHalfExtent3, RescaledHalfExtent3, NOTHING_MORE)
KERNEL(b0113a945b6c8e7c7fdfaaf0ddea0121, OffsetAndRelativeRotation, OffsetAndRelativeRotation, NOTHING_MORE)
KERNEL(ce6d0665b3dc8680757cd1b10155b11b, CubicBezierPoint, CubicBezierPoint, NOTHING_MORE)
KERNEL(629299b9c0dd4e8151d910b0df5f6824, SampleTrimmedSegment, SampleTrimmedSegment, WRITE_CHECK)
KERNEL(9a247faf5c5f98849e3bf49841a41fdb, QuatAngleDegrees, QuatAngleDegreesInto, NOTHING_MORE)
KERNEL(a9bd2aa243b63987555271cf24b42b3a, LookRotationOnPlane, LookRotationOnPlane, NOTHING_MORE)
KERNEL(65e46f1d337eca8aa4f2eb13549c9589, QuadraticBezierPoint, QuadraticBezierPoint, NOTHING_MORE)
KERNEL(ad37c6b8f6a23b8f6a16695ea1d9ee45, ClosestPointOnLine3, ClosestPointOnLine3, NOTHING_MORE)
KERNEL(d996430103f8559136f786ba348d49a1, SubtractScaled3, SubtractScaled3, NOTHING_MORE)
KERNEL(1745ec9b2dfd8892465691a8bc6501f2, PerpendicularToward3, PerpendicularToward3, NOTHING_MORE)
KERNEL(8b2561c181baea92bb80a409701e9b50, AnimateFloat3Job, AnimateFloat3Job, WRITE_AND_READ_CHECKS)
KERNEL(7c8d25648a2421940798309977ad4f91, AppendPolyline, AppendPolyline, WRITE_AND_READ_CHECKS)
KERNEL(30ecc45efb78b49a87790335d9572a86, FaceRayPointWithScale, FaceRayPointWithScale, NOTHING_MORE)
KERNEL(3084844e7184a69cd445cd0b0e6bab4a, AnimateFloat2Job, AnimateFloat2Job, WRITE_AND_READ_CHECKS)
KERNEL(6ae5920e95b1db9d6fc7cbe7f7508557, QuadraticBiasLerp, QuadraticBiasLerp, NOTHING_MORE)
KERNEL(95cdb598460d5ca09645a37492dd8598, CubicBezierLength, CubicBezierLength, NOTHING_MORE)
KERNEL(6d929bbe9a7fc1a1c6a4f818c1d99b59, PerpendicularToward3, PerpendicularToward3, NOTHING_MORE)
KERNEL(5c911618a79540a2e74df5192a3934cf, AxisDrivenLengthStep, AxisDrivenLengthStep, NOTHING_MORE)
KERNEL(98a442998d5c9fa3def4b7c34e6884f5, EaseOutBounceLerp3, EaseOutBounceLerp3, NOTHING_MORE)
KERNEL(ac8b4cf9148106aaf5217bf17aaee241, EaseOutBounceLerp, EaseOutBounceLerp, NOTHING_MORE)
KERNEL(b700b42bd01569aad6a9bbed238da46e, MultiplyComponents3, MultiplyComponents3, NOTHING_MORE)
KERNEL(85f7960146e9f8ac4446266cd9babc8a, StagedEase, StagedEase, NOTHING_MORE)
KERNEL(cbbcae9b5afdaead3031ec90ce379c76, ChangedAxisRatio3, ChangedAxisRatio3WritingAsItGoes, NOTHING_MORE)
KERNEL(af824c4fd09652aecf78cf94bfb9162c, AnyPerpendicular3, AnyPerpendicular3, NOTHING_MORE)
KERNEL(b5118d24736a64b3b5909549d3f93ab2, Falloff, Falloff, NOTHING_MORE)
KERNEL(4506a2a638e225b8c30d87d363451716, LookRotationOrthoUp, LookRotationOrthoUp, NOTHING_MORE)
KERNEL(30cd4b053d1276ba6e25dda69ba981e0, ShortenAlongDirectionBounded, ShortenAlongDirectionBounded, NOTHING_MORE)
KERNEL(8e6846f7e4ef61c1e84db2157a9f15e7, ConstrainToFrameAxes, ConstrainToFrameAxes, NOTHING_MORE)
KERNEL(8e4a9a898b2d68c6eb815fefaad7e87d, ApproximatelyEqual3, ApproximatelyEqual3, NOTHING_MORE)
KERNEL(a3df4857cfb8f5cacedd86b46a985449, LimitStepLength, LimitStepLength, NOTHING_MORE)
KERNEL(4557d043901cbfd3b2921278812e8f7a, LengthSquaredExceeds3, LengthSquaredExceeds3, NOTHING_MORE)
KERNEL(4a9f2d0909c3d8debf4369f5b66c2c2b, MultiplyComponents3, MultiplyComponents3, NOTHING_MORE)
KERNEL(74d2854ed92bbee0121bb26825a09e03, SampleDirectedCurve, SampleDirectedCurve, WRITE_CHECK)
KERNEL(51d59c1693a2f9e3c15912982b9a930f, StagedApproach3, StagedApproach3, NOTHING_MORE)
KERNEL(fbf8a8bea50a64ea6167190933a8c2ec, AdvanceTransformTransition, AdvanceTransformTransition, NOTHING_MORE)
KERNEL(07649c22bfaae2eb2f0ed36d91f46755, LookRotationOnPlane, LookRotationOnPlane, NOTHING_MORE)
KERNEL(364cf10b37bb57ee780e80ee817d33b4, ProjectOnPlane3, ProjectOnPlane3Into, NOTHING_MORE)
KERNEL(9e282ba915aad7efd55ee273f9e18aa2, PositionUnderAcceleration, PositionUnderAcceleration, NOTHING_MORE)
KERNEL(ee63a6f9ad3fd8f33d228e588b52d7ab, IsWithinDistance3, IsWithinDistance3, NOTHING_MORE)
KERNEL(1e08dab93568e9f4a5078990b82d492b, SteerBallisticVelocity, SteerBallisticVelocity, VECTOR3_SLERP)
KERNEL(26b738f183433ff6f246641cdbfb8374, TransferAxisDistance, TransferAxisDistance, NOTHING_MORE)
KERNEL(0a833071528b4df953c77147f8c69da5, StagedApproachPose, StagedApproachPose, NOTHING_MORE)

#undef KERNEL
