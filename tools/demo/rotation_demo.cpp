/*
 * Prints what the look-rotation, quaternion-angle and offset kernels return for hand-picked
 * vectors and quaternions, written as (x, y, z, w). Each block fills local outputs through
 * pointers and prints inputs beside results. The two Text overloads format quaternions and vectors
 * alike through FloatText.
 */
#include "tools/demo/demo.h"
#include "tools/digest/shared_kernels.h"
#include "tools/float_text.h"

#include <cstdio>
#include <string>

using kinema::Float3;
using kinema::Quat;
using text::FloatText;

namespace
{

std::string Text(const Quat& q)
{
    return "(" + FloatText(q.x) + ", " + FloatText(q.y) + ", " + FloatText(q.z) + ", " + FloatText(q.w) + ")";
}

std::string Text(const Float3& v)
{
    return text::Float3Text(v);
}

} // namespace

KINEMA_DEMO_SECTION(ShowRotation, "Rotations")
{
    const auto orthoUp = recording::Kernel<kinema::exports::LookRotationOrthoUp>();
    const struct
    {
        Float3 forward, up;
    } looks[] = {
        {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 1, 0}}, {{0, 0, 1}, {0, 0, 2}}};
    for (const auto& look : looks)
    {
        Quat out{};
        orthoUp(&look.forward, &look.up, &out);
        std::printf("LookRotationOrthoUp forward %s up %s = %s\n", Text(look.forward).c_str(),
                    Text(look.up).c_str(), Text(out).c_str());
    }
    {
        // forward lies 45 degrees between x and up, so half of it points along up.
        const Float3 forward{0.70710677f, 0.70710677f, 0}, up{0, 1, 0};
        Quat out{};
        recording::Kernel<kinema::exports::LookRotationOnPlane>()(&forward, &up, &out);
        std::printf("LookRotationOnPlane forward %s up %s = %s\n", Text(forward).c_str(), Text(up).c_str(),
                    Text(out).c_str());
    }
    {
        const auto angle = recording::Kernel<kinema::exports::QuatAngleDegrees>();
        // (0, 0, 0, -1) is the identity negated and describes the same rotation, so as rotations
        // the two are zero degrees apart; the quarter turn about y is 90 degrees from identity.
        const Quat identity{0, 0, 0, 1}, quarterTurnY{0, 0.70710677f, 0, 0.70710677f}, negated{0, 0, 0, -1};
        float quarter = 0, same = 0;
        angle(&identity, &quarterTurnY, &quarter);
        angle(&identity, &negated, &same);
        std::printf("QuatAngleDegrees identity to %s = %s; to its negation = %s\n",
                    Text(quarterTurnY).c_str(), FloatText(quarter).c_str(), FloatText(same).c_str());
    }
    {
        const Float3 position{1, 2, 3}, offset{1, 0, 0};
        // (0, 0, 1, 0) is a half turn about z, and from and to differ by a quarter turn about y.
        const Quat rotation{0, 0, 1, 0}, from{0, 0, 0, 1}, to{0, 0.70710677f, 0, 0.70710677f};
        Float3 outPosition{};
        Quat outRotation{};
        recording::Kernel<kinema::exports::OffsetAndRelativeRotation>()(&position, &rotation, &offset, &from,
                                                                        &to, &outPosition, &outRotation);
        std::printf("OffsetAndRelativeRotation position %s + %s turned half about z = %s; rotation %s\n",
                    Text(position).c_str(), Text(offset).c_str(), Text(outPosition).c_str(),
                    Text(outRotation).c_str());
    }
}
