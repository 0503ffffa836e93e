#include "tools/demo/demo.h"
#include "tools/engine/engine.h"
#include "tools/engine/float_text.h"

#include <cstdio>
#include <limits>

using burst::Float3;

BURST_DEMO_SECTION(ShowGeometry, "Vector geometry")
{
    const auto distanceSquared =
        standin::KernelNamed<float (*)(const Float3*, const Float3*)>("DistanceSquared3");
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        Float3 a, b;
    } cases[] = {{{1, 2, 3}, {4, 6, 3}}, {{0.5f, -2, 8}, {0.5f, -2, 8}}, {{inf, 0, 0}, {inf, 0, 0}}};
    for (const auto& c : cases)
        std::printf("DistanceSquared3 %s %s = %s\n", standin::Float3Text(c.a).c_str(),
                    standin::Float3Text(c.b).c_str(),
                    standin::FloatText(distanceSquared(&c.a, &c.b)).c_str());
}
