// The plain references of the array kernels, declared inside the namespace of each build
// (see plain_kernels.h). No include guard: included once per namespace, it includes nothing.

float CubicBezierLength(const Float3* p0, const Float3* p1, const Float3* p2, const Float3* p3,
                        std::int32_t count);

// points has room for count elements.
void SampleDirectedCurve(std::int32_t count, float bend, const Float3* start, const Float3* direction,
                         const Float3* end, Float3* points);

bool SampleDirectedCurveTrimmed(std::int32_t count, float bend, const Float3* start, const Float3* direction,
                                const Float3* end, Float3* points, float minLength, float startTrim,
                                float endTrim);

bool SampleQuadraticCurveTrimmed(std::int32_t count, const Float3* start, const Float3* control,
                                 const Float3* end, Float3* points, float minLength, float startTrim,
                                 float endTrim);

// source and blendSource hold at least count elements from index 0; points holds
// pointsLength elements, the first `first` of them already laid.
std::int32_t AppendPolyline(std::int32_t first, std::int32_t count, float maxLength, bool blend,
                            bool limitLength, float weight, const Float3* source, const Float3* blendSource,
                            Float3* points, std::int32_t pointsLength);
